// Patrol routes.
#include "shooter/waypoint_group.h"

#include "platform/core/game_object.h"

namespace velmora {

// Holds a route's waypoints, taking the object's children when the list was left empty, and
// answers lookups by index or by object.
void WaypointGroup::Awake() {
    if (!wayPoints.empty()) return;
    for (Transform* child : transform().children()) wayPoints.emplace_back(&child->gameObject());
}

GameObject* WaypointGroup::At(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return wayPoints[static_cast<size_t>(index)].Get();
}

int WaypointGroup::IndexOf(const GameObject* waypoint) const {
    if (!waypoint) return -1;
    // An object listed twice is reported at its first place.
    for (int i = 0; i < Count(); ++i)
        if (wayPoints[static_cast<size_t>(i)].Get() == waypoint) return i;
    return -1;
}

}  // namespace velmora
