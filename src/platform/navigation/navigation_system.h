// The engine's navigation: the loaded navigation mesh and the crowd that moves the agents on it.
#pragma once

#include <memory>

#include "navmesh.h"
#include "navmesh_agent.h"
#include "platform/core/engine.h"

namespace velmora {

struct NavigationSystemImpl;

// Reached as engine.Get<NavigationSystem>() (Install provides it); agents join it when enabled, so it
// is installed before scenes are built. Each frame, after the fixed steps and before Update, it
// moves the agents by the frame's game time. Must not outlive its engine.
class NavigationSystem final : public EngineSystem {
  public:
    explicit NavigationSystem(Engine& engine);
    ~NavigationSystem() override;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    // Makes a system, provides it to the engine as a service and adds it to the frame.
    static std::shared_ptr<NavigationSystem> Install(Engine& engine);

    // The mesh agents walk on; enabled agents are placed on the new one at once (keeping their
    // destinations). Null leaves every agent off the mesh.
    void SetNavMesh(std::shared_ptr<NavMesh> mesh);
    NavMesh* navMesh() const;

    void PreUpdate() override;

    // The point the game is seen and fought from (the player). Agents farther than 50 m from it,
    // and in a crowd of more than 24 all but the 24 nearest, steer with the cheapest avoidance and
    // mind their nearest neighbours only; without a focus every agent steers in full.
    void SetFocus(Vec3 point);

    int AgentCount() const;    // enabled agents
    int AgentsOnMesh() const;  // of those, the ones on the mesh

    // For NavMeshAgent.
    void Add(NavMeshAgent& agent);
    void Remove(NavMeshAgent& agent);
    bool SetDestination(NavMeshAgent& agent, Vec3 target);
    void ResetPath(NavMeshAgent& agent);
    bool Warp(NavMeshAgent& agent, Vec3 position);
    bool HasPath(const NavMeshAgent& agent) const;
    bool PathPending(const NavMeshAgent& agent) const;
    float RemainingDistance(const NavMeshAgent& agent) const;
    Vec3 Velocity(const NavMeshAgent& agent) const;
    NavMeshPathStatus PathStatus(const NavMeshAgent& agent) const;

  private:
    std::unique_ptr<NavigationSystemImpl> impl_;
};

}  // namespace velmora
