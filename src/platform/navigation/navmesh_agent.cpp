// Navigation agents: joining the engine's navigation system and asking it about their path.
#include "navmesh_agent.h"

#include "navigation_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace velmora {

// Without a system the agent stays enabled but joins nothing, and the calls below fall back on
// their null checks of `system_`.
void NavMeshAgent::OnEnable() {
    if (auto* system = GetEngine().Get<NavigationSystem>())
        system->Add(*this);
    else
        Debug::LogWarning("NavMeshAgent on '" + gameObject().name +
                          "' has no navigation system: install NavigationSystem before the scene is built");
}

void NavMeshAgent::OnDisable() {
    if (system_) system_->Remove(*this);
}

// Warns only when the agent is off the mesh. A target refused while the agent is on the mesh just
// returns false.
bool NavMeshAgent::SetDestination(Vec3 target) {
    if (system_ && system_->SetDestination(*this, target)) return true;
    if (!isOnNavMesh())
        Debug::LogWarning("NavMeshAgent on '" + gameObject().name +
                          "': SetDestination needs an enabled agent placed on the navigation mesh");
    return false;
}

Vec3 NavMeshAgent::destination() const {
    return hasDestination_ ? destination_ : transform().position();
}

void NavMeshAgent::ResetPath() {
    if (system_) system_->ResetPath(*this);
}

bool NavMeshAgent::Warp(Vec3 position) {
    return system_ && system_->Warp(*this, position);
}

// Index 0 is a valid place in the crowd; a negative one means the agent is not on the mesh.
bool NavMeshAgent::isOnNavMesh() const {
    return system_ && crowdIndex_ >= 0;
}

bool NavMeshAgent::hasPath() const {
    return system_ && system_->HasPath(*this);
}

bool NavMeshAgent::pathPending() const {
    return system_ && system_->PathPending(*this);
}

// Also 0 when there is no system, so 0 alone does not prove arrival; hasPath() and pathStatus()
// help tell the cases apart.
float NavMeshAgent::remainingDistance() const {
    return system_ ? system_->RemainingDistance(*this) : 0.0f;
}

Vec3 NavMeshAgent::velocity() const {
    return system_ ? system_->Velocity(*this) : Vec3{0, 0, 0};
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
    return system_ ? system_->PathStatus(*this) : NavMeshPathStatus::Invalid;
}

}  // namespace velmora
