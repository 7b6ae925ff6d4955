// Routing pointers to regions: capture on the way down, release on the way up.
#include "app/ui/pointer_router.h"

namespace velmora::app {

// Gives each pointer to the region it went down on until it goes up or is cancelled, and builds
// handlers for buttons, sliders and held controls. Down copies the region TopmostAt finds into
// captures_, and Move, Up and the cancels call the handler in that copy, so new regions can be set
// in the middle of a press. EventFor looks for the captured key in the current regions to set
// `inside`, so a widget must keep its key between frames. A tap needs an Up with `inside` set;
// sliding off or a cancel runs nothing.
PointerHandler TapHandler(std::function<void()> onTap) {
    return [onTap = std::move(onTap)](const PointerEvent& e) {
        if (e.phase == PointerPhase::Up && e.inside && onTap) onTap();
    };
}

// Down reports a place too, so a touch on the track moves the slider at once. Places past the ends
// are clamped, 1.3 to 1, and a cancel counts as a release.
PointerHandler DragHandler(std::function<void(float)> onDrag, std::function<void()> onRelease) {
    return [onDrag = std::move(onDrag), onRelease = std::move(onRelease)](const PointerEvent& e) {
        if (e.phase == PointerPhase::Down || e.phase == PointerPhase::Move) {
            if (onDrag) onDrag(e.local.x < 0 ? 0.0f : e.local.x > 1 ? 1.0f : e.local.x);
        } else if (onRelease) {
            onRelease();
        }
    };
}

// Cancel sends false as Up does, otherwise the control would stay held after the window loses
// focus.
PointerHandler HoldHandler(std::function<void(bool)> onHold) {
    return [onHold = std::move(onHold)](const PointerEvent& e) {
        if (!onHold) return;
        if (e.phase == PointerPhase::Down) onHold(true);
        if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel) onHold(false);
    };
}

// Equal names give equal keys, so regions sharing a name count as one widget.
uint64_t KeyOf(std::string_view overlayName) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (char c : overlayName) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h | (1ull << 63);  // never the address of a widget
}

// Clearing the top bit keeps these keys apart from the name keys, which have it set.
uint64_t KeyOf(const void* widget) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(widget)) & ~(1ull << 63);
}

// Walks from the top down. With a look area over a FIRE button the button is returned; if the
// button is disabled, the area is. The result points into regions_, so it lasts only until the
// next SetRegions.
const HitRegion* PointerRouter::TopmostAt(Vec2 position) const {
    const HitRegion* area = nullptr;
    for (auto it = regions_.rbegin(); it != regions_.rend(); ++it) {
        if (!it->Contains(position)) continue;
        if (it->yieldsToControls) {
            if (!area) area = &*it;
            continue;
        }
        // Under an area, only a control that takes taps now stands out of it.
        if (area && !(it->handler && it->interactable)) continue;
        return &*it;
    }
    return area;
}

const HitRegion* PointerRouter::Find(std::string_view name) const {
    for (auto it = regions_.rbegin(); it != regions_.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

// Key 0 stands for no region, so it never counts as hovered.
bool PointerRouter::IsHovered(uint64_t key) const {
    if (!hover_ || key == 0) return false;
    const HitRegion* top = TopmostAt(*hover_);
    return top && top->key == key;
}

bool PointerRouter::IsHeld(uint64_t key) const {
    for (const auto& [pointer, c] : captures_)
        if (c.region.key == key) return true;
    return false;
}

bool PointerRouter::IsPressed(uint64_t key) const {
    for (const auto& [pointer, c] : captures_) {
        if (c.region.key != key) continue;
        const HitRegion* now = TopmostAt(c.last);
        if (now && now->key == key) return true;
    }
    return false;
}

PointerEvent PointerRouter::EventFor(PointerPhase phase, int64_t pointer, const Capture& c,
                                     Vec2 position) const {
    PointerEvent e;
    e.phase = phase;
    e.pointer = pointer;
    e.position = position;
    // Measured from the capture's last place, so callers update `last` only after building the
    // event.
    e.delta = position - c.last;
    e.start = c.start;
    // "Inside" asks whether the widget that took the pointer is still the one under it, as laid
    // out in the frame now on screen (it may have moved or been covered since).
    const HitRegion* top = TopmostAt(position);
    e.inside = top && top->key == c.region.key;
    const PixelRect& r = c.region.rect;
    for (int axis = 0; axis < 2; ++axis)
        e.local[axis] = r.size[axis] > 0 ? (position[axis] - r.min[axis]) / r.size[axis] : 0.0f;
    return e;
}

void PointerRouter::Down(int64_t pointer, Vec2 position) {
    // A pointer already down is first let go here, so it never holds two regions.
    if (captures_.count(pointer)) Up(pointer, position);
    const HitRegion* top = TopmostAt(position);
    if (onAnyDown) onAnyDown(top ? top->key : 0);
    if (!top) return;
    Capture c{*top, position, position};
    auto [it, added] = captures_.emplace(pointer, std::move(c));
    if (it->second.region.handler)
        it->second.region.handler(EventFor(PointerPhase::Down, pointer, it->second, position));
}

void PointerRouter::Move(int64_t pointer, Vec2 position) {
    auto it = captures_.find(pointer);
    if (it == captures_.end()) return;
    if (it->second.region.handler)
        it->second.region.handler(EventFor(PointerPhase::Move, pointer, it->second, position));
    it->second.last = position;
}

void PointerRouter::Up(int64_t pointer, Vec2 position) {
    auto it = captures_.find(pointer);
    if (it == captures_.end()) return;
    // Taken out before the handler runs, so the handler sees the pointer as no longer held.
    Capture c = std::move(it->second);
    captures_.erase(it);
    if (c.region.handler) c.region.handler(EventFor(PointerPhase::Up, pointer, c, position));
}

// An unheld pointer gives (0, 0), which is also a real place; ask Holds first.
Vec2 PointerRouter::PositionOf(int64_t pointer) const {
    auto it = captures_.find(pointer);
    return it == captures_.end() ? Vec2{0, 0} : it->second.last;
}

void PointerRouter::CancelWhere(const std::function<bool(const HitRegion&)>& which) {
    for (auto it = captures_.begin(); it != captures_.end();) {
        if (!which(it->second.region)) {
            ++it;
            continue;
        }
        Capture c = std::move(it->second);
        const int64_t pointer = it->first;
        it = captures_.erase(it);
        if (c.region.handler) c.region.handler(EventFor(PointerPhase::Cancel, pointer, c, c.last));
    }
}

void PointerRouter::CancelAll() {
    // Moved aside first, so handlers that ask the router find nothing held.
    auto captures = std::move(captures_);
    captures_.clear();
    for (auto& [pointer, c] : captures)
        if (c.region.handler) c.region.handler(EventFor(PointerPhase::Cancel, pointer, c, c.last));
}

}  // namespace velmora::app
