// The mini-map.
#include "app/ui/mini_map.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/collider.h"
#include "scenes/scene_props.h"
#include "shooter/npc_damage.h"
#include "shooter/npc_registry.h"
#include "shooter/npc_state.h"

namespace velmora::app {
namespace {

// Paints a map that turns with the camera so that the way it faces is up. Paint first calls
// Collect, which keeps the City's props as boxes until a different City object turns up, then
// draws the nearby boxes, the living enemies or a rim arrow, and last the player's marker. Blocks,
// dots and the arrow all pass through ToMap with the same player position and yaw, so they stay
// lined up with each other.
constexpr Color kStreet{0.16f, 0.17f, 0.19f, 0.92f};
constexpr Color kBuilding{0.46f, 0.48f, 0.53f, 0.95f};
constexpr Color kWall{0.3f, 0.31f, 0.34f, 0.95f};
constexpr Color kEnemy{0.95f, 0.22f, 0.16f, 1};

float Scale(const PixelRect& r) {
    return std::min(r.size.x, r.size.y) * 0.5f / MiniMap::kRangeMetres;
}

}  // namespace

// Height is ignored, and a point out of range is not clamped, so it lands outside `rect` and the
// caller has to clip. With yaw 90 and a point 10 m along +X, across is 0 and along is 10: straight
// up the map.
Vec2 MiniMap::ToMap(Vec3 world, Vec3 player, float yaw, const PixelRect& rect) {
    const float r = glm::radians(yaw);
    const float dx = world.x - player.x, dz = world.z - player.z;
    // Into the view's frame: across (right of the view) and along (ahead of it).
    const float across = dx * std::cos(r) - dz * std::sin(r);
    const float along = dx * std::sin(r) + dz * std::cos(r);
    // Canvas y grows downward, so along is negated to put what lies ahead at the top.
    return rect.center() + Vec2{across, -along} * Scale(rect);
}

void MiniMap::Collect(Engine& engine) {
    const GameObject* city = engine.Find("City");
    if (city == city_) return;
    // Remembered even when null, so a missing City empties the blocks once and later calls return
    // early.
    city_ = city;
    blocks_.clear();
    if (!city) return;
    for (const Transform* child : city->transform.children()) {
        const GameObject& o = child->gameObject();
        const auto* prop = o.GetComponent<scenes::Prop>();
        const auto* box = o.GetComponent<BoxCollider>();
        // Streets are not drawn as such: they are the background showing between blocks, which a
        // ground box would cover.
        if (!prop || !box || prop->kind == "ground") continue;
        blocks_.push_back({o.transform.position() + box->center(), box->size(), o.transform.rotation(),
                           prop->kind == "building"});
    }
}

void MiniMap::Paint(UiPainter& painter, Engine& engine, const PixelRect& rect, Color background) {
    Collect(engine);
    (void)background;
    painter.RoundRect(rect, 14, kStreet, kStreet);
    if (!painter.list().shapesKept()) return;  // a picture nobody sees needs no map
    GameObject* player = engine.FindWithTag("Player");
    GameObject* camera = engine.FindWithTag("MainCamera");
    if (player && camera) {
        const Vec3 at = player->transform.position();
        const Vec3 forward = camera->transform.forward();
        // atan2(x, z) is 0 along +Z and 90 along +X, the convention ToMap expects.
        const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
        // 90 m, because the corners of a square map lie 60 * 1.414, about 85 m, from its middle,
        // and any world direction can be turned into a corner.
        const float reach = kRangeMetres * 1.5f;
        painter.PushClip(rect);
        for (const Block& b : blocks_) {
            const float half = std::max(b.size.x, b.size.z) * 0.5f;
            if (std::fabs(b.centre.x - at.x) > reach + half || std::fabs(b.centre.z - at.z) > reach + half)
                continue;
            const Vec3 ax = b.rotation * Vec3{b.size.x * 0.5f, 0, 0},
                       az = b.rotation * Vec3{0, 0, b.size.z * 0.5f};
            std::vector<Vec2> corners;
            // The corners go round the outline in order; swapping two would make the shape cross
            // itself.
            for (const Vec3 c :
                 {b.centre - ax - az, b.centre + ax - az, b.centre + ax + az, b.centre - ax + az})
                corners.push_back(painter.view().ToPixels(ToMap(c, at, yaw, rect)));
            painter.list().FillConvex(corners, b.building ? kBuilding : kWall);
        }
        // The living enemies: a dot within range, else an arrow on the rim toward the nearest.
        const NpcState* nearest = nullptr;
        float nearestDistance = 1e9f;
        bool anyInRange = false;
        if (const auto* registry = engine.FindObjectOfType<NpcRegistry>()) {
            for (const auto& ref : registry->Npcs) {
                const NpcState* npc = ref.Get();
                if (!npc || !npc->gameObject().activeInHierarchy()) continue;
                // An enemy without an NpcDamage counts as living.
                if (const auto* body = npc->gameObject().GetComponent<NpcDamage>(); body && body->dead)
                    continue;
                const Vec3 p = npc->transform().position();
                const float d = glm::length(Vec2{p.x - at.x, p.z - at.z});
                if (d <= kRangeMetres) {
                    anyInRange = true;
                    painter.Circle(ToMap(p, at, yaw, rect), 5, kEnemy);
                    painter.Ring(ToMap(p, at, yaw, rect), 5, 1.5f, Color{0, 0, 0, 0.6f});
                }
                // Tracked for far enemies too, since the arrow needs the nearest one when none is
                // in range.
                if (d < nearestDistance) {
                    nearestDistance = d;
                    nearest = npc;
                }
            }
        }
        painter.PopClip();
        if (nearest && !anyInRange) {
            const Vec2 to = ToMap(nearest->transform().position(), at, yaw, rect) - rect.center();
            const Vec2 dir = to / std::max(glm::length(to), 1e-3f);
            // On a 200 by 200 map the tip sits 100 - 6 = 94 units from the middle.
            const Vec2 tip = rect.center() + dir * (std::min(rect.size.x, rect.size.y) * 0.5f - 6);
            const Vec2 side{-dir.y, dir.x};
            painter.list().FillConvex(
                {painter.view().ToPixels(tip), painter.view().ToPixels(tip - dir * 16.0f + side * 9.0f),
                 painter.view().ToPixels(tip - dir * 16.0f - side * 9.0f)},
                kEnemy);
        }
    }
    painter.list().StrokeRoundRect(painter.view().ToPixels(rect), 14 * painter.view().scale,
                                   std::max(1.5f, 2 * painter.view().scale), WithAlpha(theme::kGold, 0.7f));
    // The player in the middle, looking up the map.
    const Vec2 m = rect.center();
    // Drawn last to stay on top, and even when no player or camera was found.
    const float s = std::min(rect.size.x, rect.size.y) * 0.05f;
    painter.list().FillConvex(
        {painter.view().ToPixels(m + Vec2{0, -s * 1.5f}), painter.view().ToPixels(m + Vec2{s, s}),
         painter.view().ToPixels(m + Vec2{-s, s})},
        theme::kGold);
}

}  // namespace velmora::app
