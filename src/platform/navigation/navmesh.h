// The navigation mesh: built from a scene's static geometry with Recast, kept in a cache file
// beside the assets, and queried with Detour.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "navmesh_geometry.h"
#include "platform/core/math.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace velmora {

struct NavMeshBuildSettings {
    float agentRadius = 0.5f;    // metres kept free of walls [Limit: >= 0]
    float agentHeight = 2.0f;    // metres of headroom a walkable place needs [Limit: > 0]
    float agentClimb = 0.4f;     // metres of step an agent walks up [Limit: >= 0]
    float agentSlope = 45.0f;    // steepest walkable slope, degrees [Limit: 0..89]
    float cellSize = 0.2f;       // horizontal voxel size, metres [Limit: 0.01..10]
    float cellHeight = 0.1f;     // vertical voxel size, metres [Limit: 0.01..10]
    int tileSize = 128;          // cells along a tile's side [Limit: 16..1024]
    float minRegionArea = 2.0f;  // square metres; smaller islands are dropped
    int threads = 0;             // tiles built at once; 0 means as many as the machine has (up to 8)

    // Empty when usable, else what is wrong.
    std::string Check() const;
};

struct NavMeshHit {
    Vec3 position{0, 0, 0};  // on the mesh, at ground height
    Vec3 normal{0, 0, 0};    // Raycast: the normal of the edge that stopped it
    float distance = 0;      // SamplePosition: from the asked point; Raycast: along the ray
    bool hit = false;
};

enum class NavMeshPathStatus { Complete, Partial, Invalid };

struct NavMeshPath {
    std::vector<Vec3> corners;  // from the start to the end, at ground height
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
    float Length() const;
};

// What LoadOrBuild did.
struct NavMeshCacheReport {
    bool loadedFromCache = false;
    bool saved = false;
    std::string reason;  // why the cache was not used ("no cache file", "stale", "damaged: ...")
    double buildMilliseconds = 0;
};

class NavMesh {
  public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Builds a mesh from `geometry`; null (and `error` says why) for bad settings, empty geometry or a
    // failed build. Touches no engine, so a scene may build on its background loader.
    static std::shared_ptr<NavMesh> Build(const NavMeshGeometry& geometry,
                                          const NavMeshBuildSettings& settings, std::string* error = nullptr);
    // The mesh stored in `cacheFile` when it was made from the same geometry and settings; otherwise
    // builds it and stores it there (a cache that cannot be written is logged, the mesh is still
    // returned). A stale, damaged or foreign cache file is rebuilt, never trusted.
    static std::shared_ptr<NavMesh> LoadOrBuild(const NavMeshGeometry& geometry,
                                                const NavMeshBuildSettings& settings,
                                                const std::filesystem::path& cacheFile,
                                                NavMeshCacheReport* report = nullptr);
    // Reads a cache file; null (and `why`) unless it is whole and was made from input `expectedHash`.
    static std::shared_ptr<NavMesh> Load(const std::filesystem::path& file, uint64_t expectedHash,
                                         std::string* why = nullptr);
    // Writes the mesh to `file` (through a temporary file, so a crash never leaves half a cache).
    bool Save(const std::filesystem::path& file, std::string* error = nullptr) const;
    // A digest of the geometry and settings: the key a cache file is checked against.
    static uint64_t InputHash(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings);

    // The nearest point of the mesh within `maxDistance` metres of `point`.
    bool SamplePosition(Vec3 point, float maxDistance, NavMeshHit& hit) const;
    // A walkable path between two points near the mesh; Partial when `to` cannot be reached (the
    // path then ends at the nearest reachable point), false when either end is off the mesh.
    bool FindPath(Vec3 from, Vec3 to, NavMeshPath& path) const;
    // Walks a straight line over the mesh from `from` towards `to`: true when an edge of the mesh stops
    // it (hit.position is where), false when the line is clear.
    bool Raycast(Vec3 from, Vec3 to, NavMeshHit& hit) const;

    const NavMeshBuildSettings& settings() const { return settings_; }
    uint64_t inputHash() const { return inputHash_; }
    int TileCount() const;
    int PolygonCount() const;
    // The built surface lies up to a cell height above the geometry; points given out are lowered by it.
    float SurfaceOffset() const { return settings_.cellHeight; }

    // Detour's objects, for the navigation system. The query is not thread-safe: main thread only.
    dtNavMesh* detour() const { return mesh_; }
    dtNavMeshQuery* query() const { return query_; }

  private:
    NavMesh(dtNavMesh* mesh, const NavMeshBuildSettings& settings, uint64_t inputHash);

    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    NavMeshBuildSettings settings_;
    uint64_t inputHash_ = 0;
};

}  // namespace velmora
