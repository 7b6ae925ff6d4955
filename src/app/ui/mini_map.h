// The heads-up display's mini-map: the city's streets and buildings around the player, turned so
// that the view looks up the map, a dot for each living enemy within its range, and an arrow on
// its rim toward the nearest enemy when none is in range.
#pragma once

#include <vector>

#include "app/ui/ui_painter.h"
#include "platform/core/engine.h"

namespace velmora::app {

class MiniMap {
  public:
    static constexpr float kRangeMetres = 60;  // from the player to the map's rim

    void Paint(UiPainter& painter, Engine& engine, const PixelRect& rect, Color background);

    // Where a world point lands on a map of `rect` centred on `player`, the view heading `yaw`
    // degrees (0 along +Z, turning toward +X): ahead is up.
    static Vec2 ToMap(Vec3 world, Vec3 player, float yaw, const PixelRect& rect);

  private:
    struct Block {
        Vec3 centre, size;
        Quat rotation;
        bool building;
    };
    void Collect(Engine& engine);

    std::vector<Block> blocks_;
    const GameObject* city_ = nullptr;  // whose blocks are collected
};

}  // namespace velmora::app
