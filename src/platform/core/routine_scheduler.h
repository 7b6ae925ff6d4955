// Runs the routines of one engine: started, resumed once per frame when due, stopped with their owner.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "routine.h"
#include "time.h"

namespace velmora {

class Component;

class RoutineScheduler {
  public:
    explicit RoutineScheduler(const GameTime& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Queues a routine; it first runs in the next routine phase. Returns its id (0 for an empty one).
    uint64_t Start(Routine routine, Component* owner);
    // Stops a routine (and the routine it awaits). A routine that is running stops when it next waits.
    void Stop(uint64_t id);
    void StopOwner(const Component* owner);
    void StopAll();

    // The routine phase of a frame: resumes, in start order, each routine whose wait is over.
    void ResumeDue();

    int Count() const { return static_cast<int>(byId_.size()); }
    int CountOwnedBy(const Component* owner) const;
    bool IsRunning(uint64_t id) const { return byId_.count(id) != 0; }
    const GameTime& time() const { return time_; }

    // Awaiting a routine: starts `child` at once as a child of `parent`. Returns true when the
    // parent must wait (the child has not finished), false when it can go on.
    bool RunChild(Routine::Handle parent, Routine::Handle child);

  private:
    struct Entry {
        Routine::Handle handle;
        Component* owner = nullptr;
        uint64_t id = 0;
        uint64_t waitingParent = 0;  // a routine that awaits this one
        bool started = false;
        bool running = false;
        bool stopRequested = false;
    };

    Entry& Add(Routine::Handle handle, Component* owner);
    bool IsDue(const Entry& e) const;
    // The game time before which `e` cannot be due: the end of its wait for game time, or no
    // bound at all for the other waits.
    static double NotBefore(const Entry& e);
    // Resumes once; finishes the routine when it has ended, then resumes a parent waiting for it.
    void Step(Entry& e);
    void Kill(Entry& e);
    void Compact();

    const GameTime& time_;
    std::vector<std::unique_ptr<Entry>> entries_;  // start order; killed ones have no handle
    // NotBefore of each entry, beside it: a frame passes over routines still waiting for their
    // time without reaching into them.
    std::vector<double> notBefore_;
    std::unordered_map<uint64_t, Entry*> byId_;
    std::unordered_map<const Component*, std::vector<uint64_t>> byOwner_;
    uint64_t nextId_ = 1;
    size_t killed_ = 0;
};

}  // namespace velmora
