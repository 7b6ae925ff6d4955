// A navigation agent: walks its object over the navigation mesh to a destination.
#pragma once

#include "navmesh.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace velmora {

class NavigationSystem;
struct NavigationSystemImpl;

// How hard the agent works to steer round other agents (costlier from None to High).
enum class ObstacleAvoidanceType { None, Low, Medium, Good, High };

// Joins the engine's NavigationSystem while enabled: it is placed on the mesh when it is no farther
// than half a metre across (and a metre up or down) from it, and otherwise stays where it is, off the
// mesh, never moving, until it is moved near the mesh or switched off and on. While on the mesh the
// system moves its object every frame by game time (standing still at time scale 0): its position,
// and its yaw towards its heading when `updateRotation` is set. Moving the object by hand
// places the agent there anew.
class NavMeshAgent final : public Component {
  public:
    float speed = 3.5f;             // m/s at most [Limit: >= 0]
    float acceleration = 8.0f;      // m/s^2 for speeding up and braking [Limit: >= 0]
    float angularSpeed = 120.0f;    // degrees/s the object turns towards its heading
    float stoppingDistance = 0.0f;  // metres short of the destination at which it has arrived
    float radius = 0.5f;            // metres, for keeping clear of other agents
    float height = 2.0f;            // metres
    float baseOffset = 0.0f;        // metres the object stands above the mesh surface
    bool updateRotation = true;
    // Stopped: keeps its path and brakes to a halt; set back to false, it walks on.
    bool isStopped = false;
    ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::Medium;

    // Plans a path to the mesh point nearest `target` (within 2 m across, 4 m up or down) and starts
    // along it; false, and nothing changes, when the agent is off the mesh or no such point exists.
    // A target that cannot be reached gives a partial path to the nearest reachable point.
    bool SetDestination(Vec3 target);
    // The point the agent heads for (on the mesh); its own position when it has none.
    Vec3 destination() const;
    void Stop() { isStopped = true; }
    void Resume() { isStopped = false; }
    // Forgets the destination; the agent brakes to a halt.
    void ResetPath();
    // Moves the agent (and its object) to the mesh point at `position`, dropping its path; false when
    // `position` is off the mesh.
    bool Warp(Vec3 position);

    bool isOnNavMesh() const;
    // Following a path: from SetDestination until it arrives (within stoppingDistance, or as near as
    // it gets: no nearer for half a second within two radii), its path is reset or planning fails.
    bool hasPath() const;
    // A path is being planned again (the way ahead changed or ran out) while the agent walks on.
    bool pathPending() const;
    // Metres along the path to the destination; 0 with no destination.
    float remainingDistance() const;
    Vec3 velocity() const;
    NavMeshPathStatus pathStatus() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class NavigationSystem;
    friend struct NavigationSystemImpl;
    NavigationSystem* system_ = nullptr;
    int crowdIndex_ = -1;
    Vec3 destination_{0, 0, 0};
    bool hasDestination_ = false;
    bool arrived_ = false;
    bool needsPlacement_ = true;
    bool warnedOffMesh_ = false;
    Vec3 placedAt_{0, 0, 0};  // where the system last put (or tried to put) the object
    float closest_ = 0;       // nearest it has come to its destination, metres
    float stalled_ = 0;       // seconds without coming nearer, close to its destination
};

}  // namespace velmora
