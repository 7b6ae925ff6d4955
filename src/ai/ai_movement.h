// The simple chaser: steers the navigation agent on its object at the player, every frame.
#pragma once

#include "platform/core/component.h"
#include "platform/navigation/navmesh_agent.h"

namespace velmora {

// No speed, range, sight or attack of its own: the agent's settings decide how it moves, and it
// never stops short of the player.
class Ai_Movement : public Component {
  public:
    Ref<GameObject> Player;  // the object tagged "Player", found on creation
    Ref<NavMeshAgent> nav;   // the agent on the same object

    void Start() override;
    void Update() override;
};

}  // namespace velmora
