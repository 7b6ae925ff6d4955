// Queries on the navigation mesh: nearest point, paths and straight walks.
#include "navmesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstring>

namespace velmora {
namespace {

// Size of Detour's search node pool. A search that runs out of nodes ends with the best route
// found so far, which FindPath reports as partial.
constexpr int kQueryNodes = 4096;
// Also caps the polygons in a path and the corners returned. Detour cuts a longer route off at its
// far end, so its last polygon is not the goal and the path counts as partial.
constexpr int kMaxPathPolys = 512;
// How far from the mesh the ends of a path may be: a point this near counts as on the mesh.
constexpr float kPathEndExtents[3] = {2.0f, 4.0f, 2.0f};

// Folds bytes into the running hash `h`, so the order of calls matters. A size of 0 leaves `h`
// unchanged and never reads `data`.
void Fnv(uint64_t& h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}

}  // namespace

float NavMeshPath::Length() const {
    float total = 0;
    for (size_t i = 1; i < corners.size(); ++i) total += glm::length(corners[i] - corners[i - 1]);
    return total;
}

NavMesh::NavMesh(dtNavMesh* mesh, const NavMeshBuildSettings& settings, uint64_t inputHash)
    : mesh_(mesh), query_(dtAllocNavMeshQuery()), settings_(settings), inputHash_(inputHash) {
    query_->init(mesh_, kQueryNodes);
}

NavMesh::~NavMesh() {
    // The query points into the mesh, so it goes first.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

uint64_t NavMesh::InputHash(const NavMeshGeometry& g, const NavMeshBuildSettings& s) {
    uint64_t h = 14695981039346656037ull;
    // The format tag changes whenever the way a mesh is built changes.
    static const char kTag[] = "velmora navmesh build 1";
    Fnv(h, kTag, sizeof kTag);
    // `threads` is left out because it only decides how many tiles are built at once. A new
    // setting that shapes the mesh must be hashed here, or old cache files would still match.
    const float settings[] = {s.agentRadius, s.agentHeight, s.agentClimb,   s.agentSlope,
                              s.cellSize,    s.cellHeight,  s.minRegionArea};
    Fnv(h, settings, sizeof settings);
    Fnv(h, &s.tileSize, sizeof s.tileSize);
    // Hashing the counts keeps the two arrays apart, so bytes moving from the end of one to the
    // start of the other change the digest.
    const uint64_t counts[] = {g.vertices.size(), g.triangles.size()};
    Fnv(h, counts, sizeof counts);
    Fnv(h, g.vertices.data(), g.vertices.size() * sizeof(float));
    Fnv(h, g.triangles.data(), g.triangles.size() * sizeof(int));
    return h;
}

int NavMesh::TileCount() const {
    int n = 0;
    // Through a pointer to const, the call picks Detour's public getTile. Slots without a header
    // hold no tile.
    const dtNavMesh* m = mesh_;
    for (int i = 0; i < m->getMaxTiles(); ++i)
        if (const dtMeshTile* t = m->getTile(i); t && t->header) ++n;
    return n;
}

int NavMesh::PolygonCount() const {
    int n = 0;
    const dtNavMesh* m = mesh_;
    for (int i = 0; i < m->getMaxTiles(); ++i)
        if (const dtMeshTile* t = m->getTile(i); t && t->header) n += t->header->polyCount;
    return n;
}

bool NavMesh::SamplePosition(Vec3 point, float maxDistance, NavMeshHit& hit) const {
    hit = {};
    // Written as a negated test so that a NaN distance is refused too.
    if (!(maxDistance >= 0) || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return false;
    const float d = std::min(maxDistance, 1000.0f);
    // The surface lies up to a cell height above the ground, so the box is taller by that much.
    // With cellHeight 0.1, a point at height 0 and maxDistance 0.05 still reach a surface at 0.1,
    // which is lowered to 0 and gives distance 0.
    const float extents[3] = {d, d + SurfaceOffset(), d};
    const dtQueryFilter filter;
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query_->findNearestPoly(&point.x, extents, &filter, &ref, nearest)) || !ref)
        return false;
    const Vec3 onGround{nearest[0], nearest[1] - SurfaceOffset(), nearest[2]};
    // Detour may answer with a polygon beyond the search box.
    const float distance = glm::length(onGround - point);
    if (distance > maxDistance) return false;
    hit.position = onGround;
    hit.distance = distance;
    hit.hit = true;
    return true;
}

bool NavMesh::FindPath(Vec3 from, Vec3 to, NavMeshPath& path) const {
    path = {};
    const dtQueryFilter filter;
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    if (dtStatusFailed(query_->findNearestPoly(&from.x, kPathEndExtents, &filter, &startRef, start)) ||
        !startRef)
        return false;
    if (dtStatusFailed(query_->findNearestPoly(&to.x, kPathEndExtents, &filter, &endRef, end)) || !endRef)
        return false;
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    if (dtStatusFailed(
            query_->findPath(startRef, endRef, start, end, &filter, polys, &count, kMaxPathPolys)) ||
        count == 0)
        return false;
    // When the goal cannot be reached, the route ends on another polygon. The end point is then
    // pulled onto that polygon, so the last corner lies on the route.
    const bool partial = polys[count - 1] != endRef;
    if (partial) {
        float reachable[3];
        if (dtStatusSucceed(query_->closestPointOnPoly(polys[count - 1], end, reachable, nullptr)))
            std::memcpy(end, reachable, sizeof end);
    }
    float corners[kMaxPathPolys * 3];
    int cornerCount = 0;
    if (dtStatusFailed(query_->findStraightPath(start, end, polys, count, corners, nullptr, nullptr,
                                                &cornerCount, kMaxPathPolys)))
        return false;
    for (int i = 0; i < cornerCount; ++i)
        path.corners.push_back({corners[i * 3], corners[i * 3 + 1] - SurfaceOffset(), corners[i * 3 + 2]});
    path.status = partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
    return true;
}

bool NavMesh::Raycast(Vec3 from, Vec3 to, NavMeshHit& hit) const {
    hit = {};
    const dtQueryFilter filter;
    dtPolyRef startRef = 0;
    float start[3];
    if (dtStatusFailed(query_->findNearestPoly(&from.x, kPathEndExtents, &filter, &startRef, start)) ||
        !startRef)
        return false;
    // `t` is the fraction of the way from start to `to` at which an edge was met.
    float t = 0, normal[3] = {0, 0, 0};
    dtPolyRef visited[kMaxPathPolys];
    int visitedCount = 0;
    if (dtStatusFailed(query_->raycast(startRef, start, &to.x, &filter, &t, normal, visited, &visitedCount,
                                       kMaxPathPolys)))
        return false;
    // Lowered to ground height like every point given out, so that it compares with `to`.
    const Vec3 s{start[0], start[1] - SurfaceOffset(), start[2]};
    // A clear line still fills in position and distance, but `hit.hit` stays false.
    if (t > 1) {  // Detour's "reached the end"
        hit.position = to;
        hit.distance = glm::length(to - s);
        return false;
    }
    // With s at (0,0,0), `to` at (10,0,0) and t 0.25, this gives (2.5,0,0) and distance 2.5. The
    // height is interpolated along the line, not read from the mesh.
    hit.position = s + (to - s) * t;
    hit.normal = {normal[0], normal[1], normal[2]};
    hit.distance = glm::length(hit.position - s);
    hit.hit = true;
    return true;
}

}  // namespace velmora
