// The routine scheduler and the awaitables.
#include "routine_scheduler.h"

#include <algorithm>
#include <limits>

#include "assertion.h"
#include "component.h"
#include "guard.h"

namespace velmora {

// Runs coroutines on behalf of components. Awaitables record in the promise what a routine waits
// for, and ResumeDue steps the routines whose wait is over. Awaiting a routine runs it at once
// through RunChild, and its end resumes the parent. Kill destroys a coroutine and unlists its id
// but leaves an empty slot in entries_, so positions hold during a pass; Compact removes those
// slots later and keeps notBefore_ aligned.
bool Routine::await_suspend(Handle parent) {
    RoutineScheduler* scheduler = parent.promise().scheduler;
    return scheduler->RunChild(parent, Release());
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    // The deadline is absolute, fixed when the routine suspends: 2 seconds awaited at time 10
    // gives 12.
    p.wait = RoutineWait{RoutineWait::Kind::GameTime, p.scheduler->time().time + seconds, {}, 0};
}

void WaitForRealSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait =
        RoutineWait{RoutineWait::Kind::RealTime, p.scheduler->time().realtimeSinceStartup + seconds, {}, 0};
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = RoutineWait{};
}

void WaitUntil::await_suspend(Routine::Handle h) {
    h.promise().wait = RoutineWait{RoutineWait::Kind::Until, 0, std::move(condition), 0};
}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
}

RoutineScheduler::Entry& RoutineScheduler::Add(Routine::Handle handle, Component* owner) {
    auto entry = std::make_unique<Entry>();
    entry->handle = handle;
    entry->owner = owner;
    entry->id = nextId_++;
    handle.promise().scheduler = this;
    handle.promise().id = entry->id;
    // The entry lives on the heap, so this reference and the pointer in byId_ survive growth of
    // entries_.
    Entry& e = *entry;
    byId_[e.id] = &e;
    byOwner_[owner].push_back(e.id);
    entries_.push_back(std::move(entry));
    notBefore_.push_back(-std::numeric_limits<double>::infinity());
    return e;
}

uint64_t RoutineScheduler::Start(Routine routine, Component* owner) {
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    return Add(h, owner).id;
}

// Runs the child up to its first suspension. Returning false lets the parent go on without
// suspending; true leaves it waiting.
bool RoutineScheduler::RunChild(Routine::Handle parent, Routine::Handle child) {
    if (!child) return false;
    auto parentIt = byId_.find(parent.promise().id);
    Component* owner = parentIt != byId_.end() ? parentIt->second->owner : nullptr;
    Entry& e = Add(child, owner);
    e.started = true;
    const uint64_t childId = e.id;
    // While this is set, Kill only marks the entry, since a coroutine must not be destroyed while
    // it is executing.
    e.running = true;
    child.resume();
    e.running = false;
    if (e.stopRequested || child.done()) {
        if (child.done() && child.promise().error) {
            RunGuardedAt(
                [&] { return "a routine of " + (owner ? TypeName(typeid(*owner)) : std::string("?")); },
                [&] { std::rethrow_exception(child.promise().error); });
        }
        const bool finished = child.done() && !e.stopRequested;
        Kill(e);
        if (finished) return false;
    }
    // A child stopped during its first run also gets here. Its id is already gone from byId_, so
    // IsDue will find the parent due at its next check.
    parent.promise().wait = RoutineWait{RoutineWait::Kind::Child, 0, {}, childId};
    if (auto it = byId_.find(childId); it != byId_.end()) it->second->waitingParent = parent.promise().id;
    return true;
}

bool RoutineScheduler::IsDue(const Entry& e) const {
    if (!e.started) return true;
    const RoutineWait& w = e.handle.promise().wait;
    switch (w.kind) {
        case RoutineWait::Kind::NextFrame:
            return true;
        case RoutineWait::Kind::GameTime:
            return time_.time >= w.deadline - GameTime::kWaitEpsilon;
        case RoutineWait::Kind::RealTime:
            return time_.realtimeSinceStartup >= w.deadline - GameTime::kWaitEpsilon;
        case RoutineWait::Kind::Until: {
            bool ready = false;
            // A condition that throws is logged and leaves ready false, so it is asked again at
            // the next check. An empty condition is ready.
            RunGuarded("a routine's wait condition", [&] { ready = !w.condition || w.condition(); });
            return ready;
        }
        case RoutineWait::Kind::Child:
            return byId_.count(w.child) == 0;
    }
    return true;
}

void RoutineScheduler::Step(Entry& e) {
    VELMORA_ASSERT(!e.handle.done(), "a finished routine was scheduled again");
    e.started = true;
    e.running = true;
    e.handle.resume();
    e.running = false;
    // A stopped routine does not resume its parent directly; the parent becomes due once the id is
    // gone.
    if (e.stopRequested) {
        Kill(e);
        return;
    }
    if (!e.handle.done()) return;
    // This must precede Kill, which destroys the promise holding the exception. The parent still
    // goes on after the error is logged.
    if (e.handle.promise().error) {
        RunGuardedAt(
            [&] { return "a routine of " + (e.owner ? TypeName(typeid(*e.owner)) : std::string("?")); },
            [&] { std::rethrow_exception(e.handle.promise().error); });
    }
    const uint64_t parentId = e.waitingParent;
    Kill(e);
    // The awaiting routine goes on in the same phase, as if the child's end were its own next line.
    if (auto it = byId_.find(parentId); it != byId_.end() && !it->second->running) Step(*it->second);
}

void RoutineScheduler::Kill(Entry& e) {
    if (!e.handle) return;
    if (e.running) {
        e.stopRequested = true;
        return;
    }
    // The child's id is copied out first because w refers into the promise that destroy() frees.
    const RoutineWait& w = e.handle.promise().wait;
    const uint64_t child = (e.started && w.kind == RoutineWait::Kind::Child) ? w.child : 0;
    e.handle.destroy();
    e.handle = {};
    byId_.erase(e.id);
    if (auto it = byOwner_.find(e.owner); it != byOwner_.end()) {
        auto& ids = it->second;
        ids.erase(std::remove(ids.begin(), ids.end(), e.id), ids.end());
        if (ids.empty()) byOwner_.erase(it);
    }
    ++killed_;
    // Stopping a routine also stops the one it awaits, and so on down the chain.
    if (child)
        if (auto it = byId_.find(child); it != byId_.end()) Kill(*it->second);
}

void RoutineScheduler::Stop(uint64_t id) {
    if (auto it = byId_.find(id); it != byId_.end()) Kill(*it->second);
}

void RoutineScheduler::StopOwner(const Component* owner) {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) return;
    const std::vector<uint64_t> ids = it->second;  // Kill edits the list
    // Going by id is harmless when an earlier Kill in this loop has already taken a later routine
    // with it.
    for (uint64_t id : ids) Stop(id);
}

void RoutineScheduler::StopAll() {
    for (auto& e : entries_)
        if (e->handle) Kill(*e);
    // A routine that is running now was only marked, so its slot keeps its handle and survives
    // this.
    Compact();
}

int RoutineScheduler::CountOwnedBy(const Component* owner) const {
    auto it = byOwner_.find(owner);
    return it == byOwner_.end() ? 0 : static_cast<int>(it->second.size());
}

// Gives the earliest time worth checking the entry, so ResumeDue can skip sleeping routines
// without touching them. Other waits get minus infinity and are checked on every pass.
double RoutineScheduler::NotBefore(const Entry& e) {
    if (e.handle && e.started && e.handle.promise().wait.kind == RoutineWait::Kind::GameTime)
        return e.handle.promise().wait.deadline - GameTime::kWaitEpsilon;
    return -std::numeric_limits<double>::infinity();
}

void RoutineScheduler::ResumeDue() {
    const size_t n = entries_.size();  // routines started during this phase wait for the next
    const double now = time_.time;
    for (size_t i = 0; i < n; ++i) {
        // Only a routine resumed here can be waiting for game time (one resumed elsewhere was
        // waiting for a child), so the bound set after its last step still holds.
        if (notBefore_[i] > now) continue;
        Entry& e = *entries_[i];
        if (!e.handle || e.running) continue;
        if (!IsDue(e)) continue;
        Step(e);
        notBefore_[i] = NotBefore(e);
    }
    // Compacting shifts positions, so it waits until the loop is over. With 10 entries, the sixth
    // empty slot triggers it.
    if (killed_ > entries_.size() / 2 || killed_ > 256) Compact();
}

void RoutineScheduler::Compact() {
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i]->handle) continue;
        // Survivors keep their order, and so the order in which they are resumed. Before the first
        // empty slot this moves an entry onto itself, which unique_ptr allows.
        entries_[kept] = std::move(entries_[i]);
        notBefore_[kept] = notBefore_[i];
        ++kept;
    }
    entries_.resize(kept);
    notBefore_.resize(kept);
    killed_ = 0;
}

}  // namespace velmora
