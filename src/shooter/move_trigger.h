// A zone that, when the player walks into it, sends chosen NPCs (and the player's followers) to
// a goal, or turns them towards a point.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "shooter/npc_state.h"

namespace velmora {

// On an object with a trigger collider.
class MoveTrigger : public Component {
  public:
    std::vector<Ref<NpcState>> npcsToMove;
    Ref<GameObject> goal;  // where they go; when empty they only turn to lookAt
    bool runToGoal = true;
    bool moveFollowers = false;  // the NPCs that follow the player go too
    Ref<GameObject> lookAt;      // turned towards when there is no goal
    float rotationSpeed = 10;
    float turnTimer = 2;  // seconds the turn may take
    bool triggerOnce = true;
    bool triggered = false;

    void OnTriggerEnter(Collider& other) override;
    // What the player's entry does; callable from a script too.
    void Activate();
};

}  // namespace velmora
