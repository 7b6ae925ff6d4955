// A patrol route: an ordered list of waypoint objects that NPCs walk back and forth.
#pragma once

#include <vector>

#include "platform/core/component.h"

namespace velmora {

class WaypointGroup : public Component {
  public:
    // The waypoints in walking order. An entry may be empty (a waypoint left out in the scene).
    // Left empty altogether, it is filled with this object's children on creation.
    std::vector<Ref<GameObject>> wayPoints;

    void Awake() override;

    int Count() const { return static_cast<int>(wayPoints.size()); }
    // The waypoint at 0-based `index`, or null for an empty entry or an index outside the list.
    GameObject* At(int index) const;
    // The 0-based index of `waypoint` in the list, or -1.
    int IndexOf(const GameObject* waypoint) const;
};

}  // namespace velmora
