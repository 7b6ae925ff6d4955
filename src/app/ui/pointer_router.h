// Taps and drags of the mouse and of fingers, sent to the topmost region of the frame on screen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_rect.h"

namespace velmora::app {

enum class PointerPhase { Down, Move, Up, Cancel };

// Positions are in pixels of the 1280x720 reference canvas.
struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    int64_t pointer = 0;  // kMousePointer, or a finger
    Vec2 position{0, 0};
    Vec2 delta{0, 0};     // since the pointer's previous event
    Vec2 start{0, 0};     // where it went down
    bool inside = false;  // the point lies in the region that took the pointer
    Vec2 local{0, 0};     // the point in that region's rectangle, 0..1 each way (not clamped)
};

using PointerHandler = std::function<void(const PointerEvent&)>;

// Something on screen a pointer can land on. A region without a handler still stops the pointer
// (a panel over the widgets under it).
struct HitRegion {
    PixelRect rect;
    uint64_t key = 0;  // the same widget has the same key from frame to frame
    std::string name;  // of the widget's object, for tests and logs
    PointerHandler handler;
    bool interactable = true;  // false for a widget that ignores taps now (or for no widget at all)
    // A wide area under the controls (the look area, the stick's zone): a pointer landing where
    // it covers a control that takes taps goes to that control, wherever it lies in the order.
    bool yieldsToControls = false;
    bool Contains(Vec2 p) const { return rect.Contains(p); }
};

inline constexpr int64_t kMousePointer = -1;

// Handlers for the usual widgets.
// A button: runs `onTap` when the pointer goes up inside the region it went down on.
PointerHandler TapHandler(std::function<void()> onTap);
// A slider: `onDrag` with the horizontal place 0..1 while held; `onRelease` when let go.
PointerHandler DragHandler(std::function<void(float)> onDrag, std::function<void()> onRelease = {});
// A held control: `onHold(true)` when it goes down, `onHold(false)` when it is let go.
PointerHandler HoldHandler(std::function<void(bool)> onHold);

uint64_t KeyOf(std::string_view overlayName);
uint64_t KeyOf(const void* widget);

class PointerRouter {
  public:
    // The regions of the frame now on screen, from the bottom up.
    void SetRegions(std::vector<HitRegion> regions) { regions_ = std::move(regions); }
    const std::vector<HitRegion>& regions() const { return regions_; }

    // A pointer went down: the topmost region under it takes it until it goes up.
    void Down(int64_t pointer, Vec2 position);
    void Move(int64_t pointer, Vec2 position);
    void Up(int64_t pointer, Vec2 position);
    // Every held pointer is let go without a tap (the window lost focus, the scene changed).
    void CancelAll();
    // The mouse's place when no button is held, for hover looks; nothing when it left the window.
    void SetHover(std::optional<Vec2> position) { hover_ = position; }

    // What a pointer landing at `position` reaches: the topmost region there, except that an
    // area that yields to controls passes it on to the topmost control under it.
    const HitRegion* TopmostAt(Vec2 position) const;
    const HitRegion* Find(std::string_view name) const;
    bool IsHovered(uint64_t key) const;
    // A pointer that went down on the widget is held and still over it.
    bool IsPressed(uint64_t key) const;
    bool IsHeld(uint64_t key) const;
    bool AnyHeld() const { return !captures_.empty(); }
    // The pointer is down on some region; where it was last.
    bool Holds(int64_t pointer) const { return captures_.count(pointer) > 0; }
    Vec2 PositionOf(int64_t pointer) const;
    // Lets go of the pointers held by the regions `which` picks, without a tap (the controls
    // they are on went off the screen).
    void CancelWhere(const std::function<bool(const HitRegion&)>& which);

    // Told of every pointer that goes down, with the key of the region it lands on (0 for none),
    // before that region's handler: the front end ends text editing on a tap elsewhere.
    std::function<void(uint64_t)> onAnyDown;

  private:
    struct Capture {
        HitRegion region;
        Vec2 start{0, 0};
        Vec2 last{0, 0};
    };
    PointerEvent EventFor(PointerPhase phase, int64_t pointer, const Capture& c, Vec2 position) const;

    std::vector<HitRegion> regions_;
    std::map<int64_t, Capture> captures_;
    std::optional<Vec2> hover_;
};

}  // namespace velmora::app
