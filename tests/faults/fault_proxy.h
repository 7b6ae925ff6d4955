// A relay on 127.0.0.1 between the game and the earnings server that a test makes fail on purpose:
// it resets or hangs the game's requests, or holds one in flight (before the server has it, half
// sent, or after the server has answered) until the test lets it drop with no reply. It works one
// HTTP message at a time, so a kept-alive connection of the game meets the mode of the moment.
#pragma once

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "faults/fault_sockets.h"

namespace velmora::test {

enum class ProxyMode {
    Forward,           // each request to the server, each reply back
    Reset,             // the connection is reset once a request has arrived
    Hang,              // requests are read and never answered
    HoldBeforeServer,  // the request is held; the server never sees it
    HoldHalfSent,      // the headers and half the body reach the server, then the request is held
    HoldAfterServer,   // the server gets the request and answers; the answer is held
};

class FaultProxy {
  public:
    FaultProxy() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, SOMAXCONN) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the fault proxy cannot listen");
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~FaultProxy() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        acceptor_.join();
        for (auto& connection : connections_) connection.join();
        close(listener_);
    }
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The server's port; requests forwarded while nothing listens there end with no reply.
    void SetTarget(int port) {
        std::lock_guard lock(mutex_);
        target_ = port;
    }
    // Applies to every request that arrives from now on.
    void SetMode(ProxyMode mode) {
        std::lock_guard lock(mutex_);
        mode_ = mode;
    }
    // Waits (real time, at most `limit`) until a request is held; true when one is.
    bool WaitForHeld(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return held_ > 0; });
    }
    // Every held request's connection is closed with no reply.
    void DropHeld() {
        {
            std::lock_guard lock(mutex_);
            ++dropRound_;
            held_ = 0;
        }
        changed_.notify_all();
    }
    // Requests that arrived whole from the game, whatever became of them.
    int Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Requests that arrived with `text` in their first line (a path such as "update").
    int RequestsTo(const std::string& text) const {
        std::lock_guard lock(mutex_);
        int count = 0;
        for (const auto& line : firstLines_) count += line.find(text) != std::string::npos;
        return count;
    }

  private:
    bool Stopping() const {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void AcceptLoop() {
        while (!Stopping()) {
            pollfd readable{listener_, POLLIN, 0};
            if (poll(&readable, 1, 20) <= 0) continue;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            connections_.emplace_back([this, client] { Serve(client); });
        }
    }

    // Holds the request until the test drops it or the proxy ends.
    void Hold() {
        std::unique_lock lock(mutex_);
        const int round = dropRound_;
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return stopping_ || dropRound_ != round; });
    }

    void Serve(int client) {
        const auto giveUp = [this] { return Stopping(); };
        std::string buffer, request;
        while (faultnet::ReadMessage(client, buffer, request, giveUp)) {
            ProxyMode mode;
            int target;
            {
                std::lock_guard lock(mutex_);
                ++requests_;
                firstLines_.push_back(request.substr(0, request.find("\r\n")));
                mode = mode_;
                target = target_;
            }
            if (mode == ProxyMode::Reset) {
                const linger abort{1, 0};  // close with RST rather than FIN
                setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                break;
            }
            if (mode == ProxyMode::Hang) {
                faultnet::DrainUntilClosed(client, giveUp);
                break;
            }
            if (mode == ProxyMode::HoldBeforeServer) {
                Hold();
                break;
            }
            const int server = faultnet::Connect(target);
            if (server < 0) break;
            std::unique_ptr<int, void (*)(int*)> serverGuard(new int(server), [](int* fd) {
                close(*fd);
                delete fd;
            });
            if (mode == ProxyMode::HoldHalfSent) {
                faultnet::MessageShape shape;
                faultnet::Shape(request, shape);
                faultnet::SendAll(
                    server, std::string_view(request).substr(0, shape.headerBytes + shape.bodyBytes / 2));
                Hold();
                break;
            }
            std::string serverBuffer, reply;
            if (!faultnet::SendAll(server, request) ||
                !faultnet::ReadMessage(server, serverBuffer, reply, giveUp))
                break;
            if (mode == ProxyMode::HoldAfterServer) {
                Hold();
                break;
            }
            if (!faultnet::SendAll(client, reply)) break;
        }
        close(client);
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int listener_ = -1;
    int port_ = 0;
    int target_ = 0;
    ProxyMode mode_ = ProxyMode::Forward;
    int held_ = 0;
    int dropRound_ = 0;
    int requests_ = 0;
    std::vector<std::string> firstLines_;
    bool stopping_ = false;
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // touched by the acceptor only, then joined
};

}  // namespace velmora::test
