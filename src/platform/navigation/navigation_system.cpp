// The crowd of navigation agents: placing them on the mesh, planning their paths and moving their
// objects each frame.
#include "navigation_system.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace velmora {
namespace {

// Drives a Detour crowd for the registered agents and writes its results back to their objects.
// PreUpdate first places agents that are new or were moved and refreshes their parameters, then
// steps the crowd once and has Apply copy position, arrival and heading back. crowdIndex_ ties an
// agent to its crowd slot, with -1 for off the mesh; Rebuild hands out new indices, so they must
// be read again after any placement. The crowd belongs to one mesh and has a fixed capacity and
// largest radius, so outgrowing either means making a new one.
constexpr int kInitialCapacity = 64;
// The crowd's corridors hold 256 polygons; a longer plan is cut and re-planned on the way.
constexpr int kMaxCorridor = 250;
// The most corners RemainingDistance takes in, at three floats each on the stack.
constexpr int kMaxStraightPath = 256;
// How near the mesh an agent must stand to be placed on it.
constexpr float kPlaceAcross = 0.5f;
// Measured from the ground; the search box adds Offset(), because the mesh surface lies that much
// above it.
constexpr float kPlaceUpDown = 1.0f;
// How far from the mesh a destination may lie.
constexpr float kTargetAcross = 2.0f;
constexpr float kTargetUpDown = 4.0f;
// An agent nearer its destination than this has arrived (it slows down as it comes in).
constexpr float kArrivalDistance = 0.05f;
// Within this many radii of its destination, an agent that gets no closer for kStallSeconds has
// arrived too: another agent stands there, or the point lies against a wall it keeps clear of.
constexpr float kStallRadii = 2.0f;
// Counted in Apply by adding up frame times, and set back to zero by any progress.
constexpr float kStallSeconds = 0.5f;
constexpr float kStallProgress = 0.01f;  // metres that count as getting closer
// Moving the object farther than this by hand places the agent anew.
constexpr float kMovedByHand = 1e-3f;

// Memory from dtAllocCrowd has to go back through dtFreeCrowd, not delete.
struct CrowdFree {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

// NaN and infinities give the fallback, while finite values are only raised to `lo`: a radius of 0
// becomes 0.01, a NaN radius 0.5.
float Sane(float v, float fallback, float lo) {
    return std::isfinite(v) ? std::max(v, lo) : fallback;
}

// Beyond this distance (metres) from the focus, the point the game is seen and fought from, an
// agent steers with the cheapest avoidance and keeps clear of its nearest neighbours only: no
// one sees it swerve, and most of a large crowd's cost is the sampling of velocities round
// neighbours.
constexpr float kFarFromFocus = 50.0f;
// In a larger crowd only this many agents nearest the focus steer in full (a mission has at most
// 18 enemies, so no mission's crowd is touched): the cost of a crowd of hunters all closing on the
// player then grows with its count, not faster.
constexpr size_t kFullSteering = 24;

// `far`: the agent is beyond kFarFromFocus.
dtCrowdAgentParams ParamsOf(const NavMeshAgent& a, bool far) {
    dtCrowdAgentParams p{};
    p.radius = Sane(a.radius, 0.5f, 0.01f);
    p.height = Sane(a.height, 2.0f, 0.1f);
    p.maxAcceleration = Sane(a.acceleration, 0.0f, 0.0f);
    p.maxSpeed = a.isStopped ? 0.0f : Sane(a.speed, 0.0f, 0.0f);
    p.collisionQueryRange = p.radius * (far ? 6.0f : 12.0f);
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    // An agent held still has nothing to steer: Detour would sample every velocity round zero and
    // take zero, and its separation is scaled down to its speed, zero too.
    if (a.obstacleAvoidanceType != ObstacleAvoidanceType::None && p.maxSpeed > 0) {
        p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.obstacleAvoidanceType =
            far ? 0 : static_cast<unsigned char>(static_cast<int>(a.obstacleAvoidanceType) - 1);
    }
    return p;
}

bool SameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
           a.maxSpeed == b.maxSpeed && a.collisionQueryRange == b.collisionQueryRange &&
           a.pathOptimizationRange == b.pathOptimizationRange && a.separationWeight == b.separationWeight &&
           a.updateFlags == b.updateFlags && a.obstacleAvoidanceType == b.obstacleAvoidanceType &&
           a.queryFilterType == b.queryFilterType && a.userData == b.userData;
}

// Written as a negated <= so that a NaN position counts as moved.
bool Moved(Vec3 a, Vec3 b) {
    return !(glm::length(a - b) <= kMovedByHand);
}

}  // namespace

struct NavigationSystemImpl {
    explicit NavigationSystemImpl(Engine& e) : engine(e) {}

    Engine& engine;
    std::shared_ptr<NavMesh> mesh;
    std::unique_ptr<dtCrowd, CrowdFree> crowd;
    int capacity = kInitialCapacity;
    float maxRadius = 0.5f;
    std::vector<NavMeshAgent*> agents;
    std::optional<Vec3> focus;     // SetFocus's point, when given
    std::vector<float> distances;  // scratch room of FullSteeringRadius

    float Offset() const { return mesh ? mesh->SurfaceOffset() : 0.0f; }
    // Converts a point on Detour's surface to the ground: with an offset of 0.2, a height of 1.2
    // becomes 1.0.
    Vec3 Ground(const float* p) const { return {p[0], p[1] - Offset(), p[2]}; }

    const dtCrowdAgent* CrowdAgent(const NavMeshAgent& a) const {
        return crowd && a.crowdIndex_ >= 0 ? crowd->getAgent(a.crowdIndex_) : nullptr;
    }

    // Leaves `crowd` null without a mesh or when init fails, which the other methods test for. It
    // does not touch the agents' indices, so callers set them to -1 beforehand.
    void MakeCrowd() {
        crowd.reset();
        if (!mesh) return;
        crowd.reset(dtAllocCrowd());
        if (!crowd || !crowd->init(capacity, maxRadius, mesh->detour())) {
            Debug::LogError("NavigationSystem: Detour could not set up the crowd");
            crowd.reset();
            return;
        }
        // Low, medium, good and high quality avoidance, in ObstacleAvoidanceType's order.
        const unsigned char divs[] = {5, 5, 7, 7}, rings[] = {2, 2, 2, 3}, depth[] = {1, 2, 3, 3};
        for (int i = 0; i < 4; ++i) {
            // Starts from the crowd's current set, so the fields not named below keep their
            // values.
            dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(i);
            p.velBias = 0.5f;
            p.adaptiveDivs = divs[i];
            p.adaptiveRings = rings[i];
            p.adaptiveDepth = depth[i];
            crowd->setObstacleAvoidanceParams(i, &p);
        }
    }

    // Finds the mesh point for an agent standing at `position`.
    bool FindPlace(Vec3 position, dtPolyRef& ref, float* nearest) const {
        ref = 0;
        if (!mesh || !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
            return false;
        const float extents[3] = {kPlaceAcross, kPlaceUpDown + Offset(), kPlaceAcross};
        const dtQueryFilter filter;
        // A search that finds nothing still succeeds but leaves `ref` at 0, so both are tested.
        if (dtStatusFailed(mesh->query()->findNearestPoly(&position.x, extents, &filter, &ref, nearest)) ||
            !ref)
            return false;
        const Vec3 ground = Ground(nearest);
        // The box search alone is too generous: a point 0.4 off in both x and z fits the box but
        // lies 0.57 away, beyond kPlaceAcross.
        const float across = std::hypot(ground.x - position.x, ground.z - position.z);
        return across <= kPlaceAcross && std::fabs(ground.y - position.y) <= kPlaceUpDown;
    }

    // The destination is kept, so that Place can plan to it again.
    void TakeOff(NavMeshAgent& a) {
        if (crowd && a.crowdIndex_ >= 0) crowd->removeAgent(a.crowdIndex_);
        a.crowdIndex_ = -1;
    }

    // Puts `a` in the crowd at `position` when that is on the mesh; otherwise leaves it off.
    bool Place(NavMeshAgent& a, Vec3 position) {
        TakeOff(a);
        a.needsPlacement_ = false;
        a.placedAt_ = position;
        dtPolyRef ref = 0;
        float nearest[3];
        if (!crowd || !FindPlace(position, ref, nearest)) {
            if (mesh && !a.warnedOffMesh_)
                Debug::LogWarning("NavMeshAgent on '" + a.gameObject().name +
                                  "' is not close enough to the navigation mesh; it stays where it is");
            a.warnedOffMesh_ = true;
            return false;
        }
        const dtCrowdAgentParams params = ParamsOf(a, false);  // PreUpdate sends the far ones' own
        if (params.radius > maxRadius || OnMeshCount() + 1 > capacity) {
            capacity = std::max(capacity, (OnMeshCount() + 1) * 2);
            maxRadius = std::max(maxRadius, params.radius);
            Rebuild();
        }
        const int index = crowd ? crowd->addAgent(nearest, &params) : -1;
        if (index < 0) return false;
        a.crowdIndex_ = index;
        a.warnedOffMesh_ = false;
        const Vec3 placed = Ground(nearest) + kUp * a.baseOffset;
        a.transform().SetPosition(placed);
        a.placedAt_ = placed;
        if (a.hasDestination_ && !a.arrived_ && !Plan(a, a.destination_)) a.hasDestination_ = false;
        return true;
    }

    // The distance from the focus within which agents steer in full: kFarFromFocus, or less when
    // more than kFullSteering agents are nearer than that.
    float FullSteeringRadius() {
        if (!focus) return kFarFromFocus;
        distances.clear();
        for (const NavMeshAgent* a : agents)
            if (a->crowdIndex_ >= 0) distances.push_back(glm::length(a->transform().position() - *focus));
        if (distances.size() <= kFullSteering) return kFarFromFocus;
        const auto kth = distances.begin() + static_cast<std::ptrdiff_t>(kFullSteering - 1);
        std::nth_element(distances.begin(), kth, distances.end());
        return std::min(kFarFromFocus, *kth);
    }

    int OnMeshCount() const {
        return static_cast<int>(std::count_if(agents.begin(), agents.end(),
                                              [](const NavMeshAgent* a) { return a->crowdIndex_ >= 0; }));
    }

    // A new crowd (more room, wider agents): every agent on the mesh joins it where it stands.
    void Rebuild() {
        std::vector<std::pair<NavMeshAgent*, Vec3>> placed;
        for (NavMeshAgent* a : agents)
            if (const dtCrowdAgent* ca = CrowdAgent(*a))
                placed.emplace_back(a, Vec3{ca->npos[0], ca->npos[1], ca->npos[2]});
        for (NavMeshAgent* a : agents) a->crowdIndex_ = -1;
        MakeCrowd();
        for (auto& [a, p] : placed) {
            const dtCrowdAgentParams params = ParamsOf(*a, false);
            a->crowdIndex_ = crowd ? crowd->addAgent(&p.x, &params) : -1;
            if (a->crowdIndex_ >= 0 && a->hasDestination_ && !a->arrived_ && !Plan(*a, a->destination_))
                a->hasDestination_ = false;
        }
    }

    // Plans the whole path now, so that the agent has a path as soon as SetDestination returns.
    bool Plan(NavMeshAgent& a, Vec3 target) {
        // All the refusals come before the first write to the agent, so a failed Plan leaves its
        // former path and destination in place.
        if (!crowd || a.crowdIndex_ < 0) return false;
        // The editable agent is needed because the path is written straight into it, not requested
        // through the crowd's queue.
        dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex_);
        if (!ag || ag->state == DT_CROWDAGENT_STATE_INVALID) return false;
        if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return false;
        const float extents[3] = {kTargetAcross, kTargetUpDown + Offset(), kTargetAcross};
        const dtQueryFilter* filter = crowd->getFilter(0);
        dtNavMeshQuery* q = mesh->query();
        dtPolyRef targetRef = 0;
        float targetPos[3];
        if (dtStatusFailed(q->findNearestPoly(&target.x, extents, filter, &targetRef, targetPos)) ||
            !targetRef)
            return false;
        dtPolyRef path[kMaxCorridor];
        int count = 0;
        // The search starts at the corridor's first polygon, the one the agent stands on.
        if (dtStatusFailed(q->findPath(ag->corridor.getFirstPoly(), targetRef, ag->npos, targetPos, filter,
                                       path, &count, kMaxCorridor)) ||
            count == 0)
            return false;
        float end[3];
        dtVcopy(end, targetPos);
        // The path ends elsewhere when the target cannot be reached or the plan was cut at
        // kMaxCorridor. The agent then heads for the point of the last polygon nearest the target.
        const bool partial = path[count - 1] != targetRef;
        if (partial && dtStatusFailed(q->closestPointOnPoly(path[count - 1], targetPos, end, nullptr)))
            return false;
        // What the crowd itself does once a planned path arrives.
        ag->corridor.setCorridor(end, path, count);
        // Drops the walls gathered for the old path.
        ag->boundary.reset();
        ag->partial = partial;
        ag->targetRef = targetRef;
        // Keeps the real target even if the corridor stops at `end`, so that the crowd can later
        // replan towards it.
        dtVcopy(ag->targetPos, targetPos);
        ag->targetPathqRef = DT_PATHQ_INVALID;
        ag->targetReplan = false;
        ag->targetReplanTime = 0;
        // Tells the crowd that the path is already there, so it does not queue a search of its
        // own.
        ag->targetState = DT_CROWDAGENT_TARGET_VALID;
        // The destination becomes the point found on the mesh, which may differ from the one asked
        // for.
        a.destination_ = Ground(targetPos);
        a.hasDestination_ = true;
        a.arrived_ = false;
        // Infinity makes the first distance measured near the goal count as progress.
        a.closest_ = std::numeric_limits<float>::infinity();
        a.stalled_ = 0;
        return true;
    }

    // Metres from the agent along its path, through at most the corners the crowd steers by.
    static float CornerDistance(const dtCrowdAgent& ag, bool& reachesEnd) {
        // The crowd keeps only the next few corners, so the sum is the distance to the end only if
        // the last of them carries the end flag. No corners at all counts as being there.
        reachesEnd = ag.ncorners == 0 || (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END);
        float total = 0;
        const float* from = ag.npos;
        for (int i = 0; i < ag.ncorners; ++i) {
            total += dtVdist(from, &ag.cornerVerts[i * 3]);
            from = &ag.cornerVerts[i * 3];
        }
        return total;
    }

    void Apply(NavMeshAgent& a, float dt) {
        const dtCrowdAgent* ag = CrowdAgent(a);
        if (!ag) return;
        if (ag->state == DT_CROWDAGENT_STATE_INVALID) {  // the mesh went from under it
            TakeOff(a);
            return;
        }
        // An agent that has arrived skips this block but still has its position copied below,
        // since others may push it.
        if (a.hasDestination_ && !a.arrived_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            bool reachesEnd = false;
            const float left = CornerDistance(*ag, reachesEnd);
            // A radius of 0.5 starts the stall watch within 1 metre of the end; farther off,
            // standing still never counts as arriving.
            if (reachesEnd && left < kStallRadii * ag->params.radius) {
                // With closest_ at 0.40, a distance of 0.395 is no progress and adds to the stall
                // time, while 0.38 resets it.
                if (left < a.closest_ - kStallProgress) {
                    a.closest_ = left;
                    a.stalled_ = 0;
                } else {
                    a.stalled_ += dt;
                }
            }
            if (reachesEnd &&
                (left <= std::max(a.stoppingDistance, kArrivalDistance) || a.stalled_ >= kStallSeconds)) {
                a.arrived_ = true;
                // Ends the steering but leaves hasDestination_ set, so RemainingDistance and
                // PathStatus still answer for the finished journey.
                crowd->resetMoveTarget(a.crowdIndex_);
            }
        } else if (a.hasDestination_ && !a.arrived_ && ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            a.hasDestination_ = false;
        }
        Transform& t = a.transform();
        const Vec3 p = Ground(ag->npos) + kUp * a.baseOffset;
        const float vx = ag->vel[0], vz = ag->vel[2];
        // Compares squared speeds: below 0.01 metres per second across the ground, the direction
        // is too unsteady to turn to.
        const bool turns = a.updateRotation && vx * vx + vz * vz >= 1e-4f;
        // The heading is read before the move, which leaves it as it was: read after, it would have
        // the world placement worked out once more.
        const Vec3 f = turns ? t.forward() : kForward;
        t.SetPosition(p);
        // Keeps the next PreUpdate from taking this move for one made by hand.
        a.placedAt_ = p;
        if (!turns) return;
        // Taking x before z measures the angle from +z: a forward of (0,0,1) is 0 degrees and
        // (1,0,0) is 90.
        const float current = glm::degrees(std::atan2(f.x, f.z));
        const float wanted = glm::degrees(std::atan2(vx, vz));
        // A negative speed is raised to 0, because clamp needs its lower bound not above its
        // upper. At 120 degrees per second and a dt of 0.05, a turn of 20 degrees is held to 6.
        const float step = std::max(a.angularSpeed, 0.0f) * dt;
        const float turn = std::clamp(Mathf::DeltaAngle(current, wanted), -step, step);
        // Sets a pure turn about the up axis, so any tilt of the object is lost.
        t.SetRotation(AngleAxis(current + turn, kUp));
    }
};

NavigationSystem::NavigationSystem(Engine& engine) : impl_(std::make_unique<NavigationSystemImpl>(engine)) {}

// Agents may outlive the system, so their pointers to it are cleared.
NavigationSystem::~NavigationSystem() {
    for (NavMeshAgent* a : impl_->agents) {
        a->system_ = nullptr;
        a->crowdIndex_ = -1;
    }
    impl_->engine.RemoveSystem(this);
}

std::shared_ptr<NavigationSystem> NavigationSystem::Install(Engine& engine) {
    auto system = std::make_shared<NavigationSystem>(engine);
    engine.Provide<NavigationSystem>(system);
    // The engine is handed a plain pointer here, which the destructor takes out again.
    engine.AddSystem(system.get());
    return system;
}

void NavigationSystem::SetNavMesh(std::shared_ptr<NavMesh> mesh) {
    NavigationSystemImpl& s = *impl_;
    // The old indices mean nothing in the new crowd, and Place would otherwise try to remove them
    // from it.
    for (NavMeshAgent* a : s.agents) a->crowdIndex_ = -1;
    // The crowd goes before the mesh, because it works on the mesh's Detour data.
    s.crowd.reset();
    s.mesh = std::move(mesh);
    // Ten agents get the minimum of 64, forty get 80.
    s.capacity = std::max(kInitialCapacity, static_cast<int>(s.agents.size()) * 2);
    if (s.mesh) s.maxRadius = std::max(s.maxRadius, s.mesh->settings().agentRadius);
    s.MakeCrowd();
    for (NavMeshAgent* a : s.agents) {
        // A new mesh is worth a new warning. Place then also replans unfinished journeys on it.
        a->warnedOffMesh_ = false;
        s.Place(*a, a->transform().position());
    }
}

NavMesh* NavigationSystem::navMesh() const {
    return impl_->mesh.get();
}

int NavigationSystem::AgentCount() const {
    return static_cast<int>(impl_->agents.size());
}

int NavigationSystem::AgentsOnMesh() const {
    return impl_->OnMeshCount();
}

void NavigationSystem::Add(NavMeshAgent& a) {
    if (a.system_ == this) return;
    NavigationSystemImpl& s = *impl_;
    s.agents.push_back(&a);
    a.system_ = this;
    a.crowdIndex_ = -1;
    a.hasDestination_ = false;
    a.arrived_ = false;
    a.warnedOffMesh_ = false;
    // Without a crowd yet, this flag makes PreUpdate place the agent later even if its object has
    // not moved.
    a.needsPlacement_ = true;
    if (s.crowd) s.Place(a, a.transform().position());
}

void NavigationSystem::Remove(NavMeshAgent& a) {
    if (a.system_ != this) return;
    NavigationSystemImpl& s = *impl_;
    s.TakeOff(a);
    s.agents.erase(std::remove(s.agents.begin(), s.agents.end(), &a), s.agents.end());
    a.system_ = nullptr;
    a.hasDestination_ = false;
    a.arrived_ = false;
}

void NavigationSystem::SetFocus(Vec3 point) {
    impl_->focus = point;
}

void NavigationSystem::PreUpdate() {
    NavigationSystemImpl& s = *impl_;
    if (!s.crowd) return;
    const float fullRadius = s.FullSteeringRadius();
    // Index loop: placing an agent may rebuild the crowd, never the list.
    for (size_t i = 0; i < s.agents.size(); ++i) {
        NavMeshAgent& a = *s.agents[i];
        const Vec3 at = a.transform().position();
        if (a.crowdIndex_ < 0) {
            if (a.needsPlacement_ || Moved(at, a.placedAt_)) s.Place(a, at);
        } else if (Moved(at, a.placedAt_)) {
            s.Place(a, at);
        }
        if (a.crowdIndex_ < 0) continue;
        const bool far = s.focus && glm::length(at - *s.focus) > fullRadius;
        const dtCrowdAgentParams params = ParamsOf(a, far);
        if (params.radius > s.maxRadius) {
            s.maxRadius = params.radius;
            s.Rebuild();
        }
        // Sent only when they changed: the crowd keeps what it was given.
        if (const dtCrowdAgent* sent = s.CrowdAgent(a); sent && !SameParams(sent->params, params))
            s.crowd->updateAgentParameters(a.crowdIndex_, &params);
    }
    const float dt = s.engine.time.deltaTime;
    if (!(dt > 0) || s.OnMeshCount() == 0) return;
    s.crowd->update(dt, nullptr);
    for (NavMeshAgent* a : s.agents) s.Apply(*a, dt);
}

bool NavigationSystem::SetDestination(NavMeshAgent& a, Vec3 target) {
    return impl_->Plan(a, target);
}

// The agent keeps its place on the mesh and only loses its goal.
void NavigationSystem::ResetPath(NavMeshAgent& a) {
    if (impl_->CrowdAgent(a)) impl_->crowd->resetMoveTarget(a.crowdIndex_);
    a.hasDestination_ = false;
    a.arrived_ = false;
}

bool NavigationSystem::Warp(NavMeshAgent& a, Vec3 position) {
    NavigationSystemImpl& s = *impl_;
    dtPolyRef ref = 0;
    float nearest[3];
    // Tried out before anything changes, so a refused warp leaves the agent where it was, with its
    // path.
    if (!s.crowd || !s.FindPlace(position, ref, nearest)) return false;
    // Cleared before Place, which would otherwise plan a path to the old destination from the new
    // spot.
    a.hasDestination_ = false;
    a.arrived_ = false;
    return s.Place(a, position);
}

bool NavigationSystem::HasPath(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = impl_->CrowdAgent(a);
    if (!ag || !a.hasDestination_ || a.arrived_) return false;
    // The three waiting states count as having a path. Plan sets VALID directly, so they come up
    // when the crowd itself replans.
    return ag->targetState == DT_CROWDAGENT_TARGET_VALID ||
           ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavigationSystem::PathPending(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = impl_->CrowdAgent(a);
    if (!ag || !a.hasDestination_ || a.arrived_) return false;
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Gives 0 without a destination or off the mesh, and infinity when the path cannot be measured.
float NavigationSystem::RemainingDistance(const NavMeshAgent& a) const {
    const NavigationSystemImpl& s = *impl_;
    const dtCrowdAgent* ag = s.CrowdAgent(a);
    if (!ag || !a.hasDestination_) return 0;
    // The path was dropped on arrival, so this is the straight line left over, for example to a
    // goal another agent occupies.
    if (a.arrived_) return glm::length(s.Ground(ag->npos) - a.destination_);
    const dtPathCorridor& c = ag->corridor;
    if (c.getPathCount() == 0) return std::numeric_limits<float>::infinity();
    float corners[kMaxStraightPath * 3];
    int count = 0;
    // Unlike CornerDistance, this follows the whole corridor. For a partial path that means up to
    // the corridor's end, not up to the destination.
    if (dtStatusFailed(s.mesh->query()->findStraightPath(ag->npos, c.getTarget(), c.getPath(),
                                                         c.getPathCount(), corners, nullptr, nullptr, &count,
                                                         kMaxStraightPath)))
        return std::numeric_limits<float>::infinity();
    float total = 0;
    const float* from = ag->npos;
    for (int i = 0; i < count; ++i) {
        total += dtVdist(from, &corners[i * 3]);
        from = &corners[i * 3];
    }
    return total;
}

Vec3 NavigationSystem::Velocity(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = impl_->CrowdAgent(a);
    return ag ? Vec3{ag->vel[0], ag->vel[1], ag->vel[2]} : Vec3{0, 0, 0};
}

NavMeshPathStatus NavigationSystem::PathStatus(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = impl_->CrowdAgent(a);
    if (!ag || !a.hasDestination_) return NavMeshPathStatus::Invalid;
    // Stays available after arrival, since only hasDestination_ is asked for. Partial means that
    // the path stops short of the target.
    return ag->partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
}

}  // namespace velmora
