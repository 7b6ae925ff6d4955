// A bounded pool of database connections shared by the server's worker threads: a connection is
// opened when first needed, lent to one thread at a time, and dropped when it turned out broken.
// Every wait has a deadline, so a stuck database fails requests in time instead of queueing them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "server/sql.h"

namespace velmora::server::sql {

template <class Connection>
class ConnectionPool {
  public:
    // Opens a connection, giving up at the deadline.
    using Opener = std::function<std::unique_ptr<Connection>(Deadline)>;

    ConnectionPool(std::size_t capacity, Opener opener)
        : capacity_(capacity ? capacity : 1), opener_(std::move(opener)) {}

    class Lease {
      public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : pool_(&pool), connection_(std::move(connection)) {}
        Lease(Lease&& other) noexcept : pool_(other.pool_), connection_(std::move(other.connection_)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (connection_) pool_->Return(std::move(connection_));
        }

        Connection& operator*() const { return *connection_; }
        Connection* operator->() const { return connection_.get(); }
        // Closes the connection instead of returning it; the pool opens a fresh one when needed.
        void Discard() {
            connection_.reset();
            pool_->Forget();
        }

      private:
        ConnectionPool* pool_;
        std::unique_ptr<Connection> connection_;
    };

    // Waits while every connection is lent out, until the deadline (then throws Error). Throws
    // whatever the opener throws.
    Lease Acquire(Deadline deadline) {
        std::unique_lock lock(mutex_);
        if (!available_.wait_until(lock, deadline, [&] { return !idle_.empty() || open_ < capacity_; })) {
            throw Error("no database connection came free in time");
        }
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
        ++open_;
        lock.unlock();
        try {
            return Lease(*this, opener_(deadline));
        } catch (...) {
            Forget();
            throw;
        }
    }

  private:
    void Return(std::unique_ptr<Connection> connection) {
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(std::move(connection));
        }
        available_.notify_one();
    }
    void Forget() {
        {
            std::lock_guard lock(mutex_);
            --open_;
        }
        available_.notify_one();
    }

    const std::size_t capacity_;
    Opener opener_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t open_ = 0;
};

}  // namespace velmora::server::sql
