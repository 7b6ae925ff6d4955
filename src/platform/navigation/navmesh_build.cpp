// Building the navigation mesh with Recast, tile by tile on a few threads.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "navmesh.h"
#include "platform/core/log.h"
#include "platform/core/threads.h"

namespace velmora {
namespace {

// Detour's own limit per polygon; it refuses to pack tiles with more.
constexpr int kVertsPerPoly = 6;
constexpr float kMergeRegionArea = 16.0f;  // square metres: regions smaller than this merge into neighbours
constexpr int kMaxTileBits = 14;           // Detour's 32-bit references leave 22 bits for tiles and polygons

// Keeps Recast's first error; timers off.
class BuildContext final : public rcContext {
  public:
    // Passing true switches on both logging and timers. Logging has to stay on, or doLog would not
    // be called and `error` would stay empty.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string error;

  protected:
    // The length is clamped because a negative one would become a huge size_t.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR && error.empty())
            error.assign(msg, static_cast<size_t>(std::max(len, 0)));
    }
};

// Recast's objects must go back through its own free functions. The overloads let one deleter
// serve every type that RecastPtr holds here.
struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastFree>;

// Three outcomes: data set, an error, or neither, which means a tile with nothing to walk on.
// There is no destructor to free `data`, so Build must hand over or free each one.
struct TileData {
    unsigned char* data = nullptr;  // dtAlloc'ed; owned until handed to the mesh
    int size = 0;
    std::string error;
};

// What every tile shares: the geometry, its bounds, and the part of Recast's config that is the same.
struct BuildJob {
    const NavMeshGeometry* geometry = nullptr;
    const NavMeshBuildSettings* settings = nullptr;
    rcConfig base{};
    float bmin[3]{};
    float bmax[3]{};
    std::vector<float> triangleBounds;  // min x, min z, max x, max z per triangle
};

// Runs on several threads at once: it only reads `job` and keeps its context and buffers to
// itself. The triangles near the tile become voxels, then regions, contours, polygons and finally
// Detour's packed tile.
TileData BuildTile(const BuildJob& job, int tx, int ty) {
    TileData out;
    const NavMeshBuildSettings& s = *job.settings;
    rcConfig cfg = job.base;
    const float tileWidth = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The field is wider than the tile by the border on each side, so that erosion and regions at
    // the seam see what lies beyond it. With 128 cells of 0.2 m and a border of 6, tile 1 covers
    // 25.6 to 51.2 m from the origin and its field 24.4 to 52.4 m.
    cfg.bmin[0] = job.bmin[0] + static_cast<float>(tx) * tileWidth - border;
    cfg.bmin[1] = job.bmin[1];
    cfg.bmin[2] = job.bmin[2] + static_cast<float>(ty) * tileWidth - border;
    cfg.bmax[0] = job.bmin[0] + static_cast<float>(tx + 1) * tileWidth + border;
    cfg.bmax[1] = job.bmax[1];
    cfg.bmax[2] = job.bmin[2] + static_cast<float>(ty + 1) * tileWidth + border;

    const NavMeshGeometry& g = *job.geometry;
    std::vector<int> tris;
    for (int t = 0; t < g.TriangleCount(); ++t) {
        const float* b = &job.triangleBounds[static_cast<size_t>(t) * 4];
        // Overlap test in x and z only, as tiles span the full height. Triangles that just touch
        // the field are kept.
        if (b[0] > cfg.bmax[0] || b[2] < cfg.bmin[0] || b[1] > cfg.bmax[2] || b[3] < cfg.bmin[2]) continue;
        tris.insert(tris.end(), g.triangles.begin() + t * 3, g.triangles.begin() + t * 3 + 3);
    }
    if (tris.empty()) return out;
    const int nt = static_cast<int>(tris.size() / 3);

    BuildContext ctx;
    auto failed = [&](const char* step) {
        out.error = std::string(step) + " failed" + (ctx.error.empty() ? "" : ": " + ctx.error);
        return out;
    };
    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return failed("heightfield");
    // Areas start as 0, not walkable, and only triangles within the slope limit are marked.
    // Steeper ones are still rasterised, so they block the way.
    std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), g.VertexCount(), tris.data(), nt,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, g.vertices.data(), g.VertexCount(), tris.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb))
        return failed("rasterising");
    // This filter can make spans walkable again, while the next two only take walkability away.
    // They come after it so that ledges and low ceilings have the last word.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return failed("compact heightfield");
    // The compact field holds what the later steps need. Freeing this one early lowers peak memory
    // while several tiles are being built.
    solid.reset();
    // Shrinks the walkable area by the agent's radius before regions are formed, so paths can
    // treat the agent as a point and still keep it clear of walls.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return failed("eroding");
    // rcBuildRegions grows its regions from this distance field, so it must come first.
    if (!rcBuildDistanceField(&ctx, *chf)) return failed("distance field");
    // Small regions that touch the tile's border are kept whatever their size, since they may
    // continue in the next tile.
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return failed("regions");

    RecastPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return failed("contours");
    if (cset->nconts == 0) return out;  // nothing walkable here
    RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return failed("polygons");
    RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return failed("detail mesh");
    // Vertex indices are 16 bits wide and 0xffff marks an unused one.
    if (pmesh->nverts >= 0xffff) {
        out.error = "a tile has too many vertices: lower tileSize";
        return out;
    }
    if (pmesh->npolys == 0) return out;
    // Recast leaves the flags 0, which Detour's default filter rejects.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // These three are in metres, unlike the fields of the same names in `cfg`, which count cells.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    p.tileX = tx;
    p.tileY = ty;
    p.tileLayer = 0;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    // The tree lets box queries such as findNearestPoly skip most of a tile's polygons.
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
        out.error = "Detour could not pack a tile";
        return out;
    }
    return out;
}

// The smallest number of bits that can number `v` things: 1 gives 0, 5 gives 3, 8 gives 3.
int CeilLog2(int v) {
    int bits = 0;
    while ((1 << bits) < v) ++bits;
    return bits;
}

}  // namespace

std::string NavMeshBuildSettings::Check() const {
    const float values[] = {agentRadius, agentHeight, agentClimb,   agentSlope,
                            cellSize,    cellHeight,  minRegionArea};
    // Comes first because every comparison with NaN is false, so a NaN would slip past the range
    // checks below.
    for (float v : values)
        if (!std::isfinite(v)) return "a setting is not a finite number";
    if (agentRadius < 0) return "agentRadius is below 0";
    if (agentClimb < 0) return "agentClimb is below 0";
    if (agentSlope < 0 || agentSlope > 89) return "agentSlope is outside 0..89 degrees";
    if (cellSize < 0.01f || cellSize > 10) return "cellSize is outside 0.01..10 m";
    if (cellHeight < 0.01f || cellHeight > 10) return "cellHeight is outside 0.01..10 m";
    // Keeps walkableHeight in Build at 3 cells or more, the least Recast accepts. With cellHeight
    // 0.1 the agent must be at least 0.3 m tall.
    if (agentHeight < 3 * cellHeight) return "agentHeight is below three cell heights";
    if (tileSize < 16 || tileSize > 1024) return "tileSize is outside 16..1024 cells";
    if (minRegionArea < 0) return "minRegionArea is below 0";
    if (threads < 0 || threads > 64) return "threads is outside 0..64";
    return {};
}

std::shared_ptr<NavMesh> NavMesh::Build(const NavMeshGeometry& g, const NavMeshBuildSettings& s,
                                        std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::shared_ptr<NavMesh>();
    };
    if (const std::string bad = s.Check(); !bad.empty()) return fail("bad build settings: " + bad);
    if (g.vertices.size() % 3 != 0 || g.triangles.size() % 3 != 0)
        return fail("geometry arrays are not in threes");
    if (g.Empty()) return fail("no geometry to build from");
    for (float v : g.vertices)
        if (!std::isfinite(v)) return fail("geometry has a non-finite vertex");
    for (int i : g.triangles)
        if (i < 0 || i >= g.VertexCount()) return fail("geometry has a triangle index out of range");

    const auto started = std::chrono::steady_clock::now();
    BuildJob job;
    job.geometry = &g;
    job.settings = &s;
    rcCalcBounds(g.vertices.data(), g.VertexCount(), job.bmin, job.bmax);
    int gw = 0, gh = 0;
    rcCalcGridSize(job.bmin, job.bmax, s.cellSize, &gw, &gh);
    const int tw = (gw + s.tileSize - 1) / s.tileSize;
    const int th = (gh + s.tileSize - 1) / s.tileSize;
    const long long tileCount = static_cast<long long>(std::max(tw, 1)) * std::max(th, 1);
    if (tileCount > (1LL << kMaxTileBits))
        return fail("the geometry needs " + std::to_string(tileCount) +
                    " tiles, more than 16384: raise tileSize or cellSize");
    const int tiles = static_cast<int>(tileCount);
    const int tileBits = CeilLog2(tiles);

    rcConfig& c = job.base;
    c.cs = s.cellSize;
    c.ch = s.cellHeight;
    c.walkableSlopeAngle = s.agentSlope;
    c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / c.ch));
    c.walkableClimb = static_cast<int>(std::floor(s.agentClimb / c.ch));
    c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / c.cs));
    c.maxEdgeLen = static_cast<int>(12.0f / c.cs);
    c.maxSimplificationError = 1.3f;
    c.minRegionArea = static_cast<int>(s.minRegionArea / (c.cs * c.cs));
    c.mergeRegionArea = static_cast<int>(kMergeRegionArea / (c.cs * c.cs));
    c.maxVertsPerPoly = kVertsPerPoly;
    c.tileSize = s.tileSize;
    c.borderSize = c.walkableRadius + 3;
    c.width = c.tileSize + c.borderSize * 2;
    c.height = c.tileSize + c.borderSize * 2;
    c.detailSampleDist = c.cs * 6;
    c.detailSampleMaxError = c.ch;

    job.triangleBounds.resize(static_cast<size_t>(g.TriangleCount()) * 4);
    for (int t = 0; t < g.TriangleCount(); ++t) {
        float* b = &job.triangleBounds[static_cast<size_t>(t) * 4];
        b[0] = b[1] = INFINITY;
        b[2] = b[3] = -INFINITY;
        for (int k = 0; k < 3; ++k) {
            const float* v =
                &g.vertices[static_cast<size_t>(g.triangles[static_cast<size_t>(t) * 3 + k]) * 3];
            b[0] = std::min(b[0], v[0]);
            b[1] = std::min(b[1], v[2]);
            b[2] = std::max(b[2], v[0]);
            b[3] = std::max(b[3], v[2]);
        }
    }

    std::vector<TileData> built(static_cast<size_t>(tiles));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i; (i = next.fetch_add(1)) < tiles;) {
            try {
                built[static_cast<size_t>(i)] = BuildTile(job, i % std::max(tw, 1), i / std::max(tw, 1));
            } catch (const std::exception& e) {
                built[static_cast<size_t>(i)].error = e.what();
            }
        }
    };
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threads =
        ThreadsAvailable() ? std::clamp(s.threads > 0 ? s.threads : std::min(hardware, 8), 1, tiles) : 1;
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (auto& t : helpers) t.join();

    dtNavMeshParams params{};
    rcVcopy(params.orig, job.bmin);
    params.tileWidth = static_cast<float>(s.tileSize) * s.cellSize;
    params.tileHeight = params.tileWidth;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (22 - tileBits);
    dtNavMesh* mesh = dtAllocNavMesh();
    std::string problem;
    if (!mesh || dtStatusFailed(mesh->init(&params))) problem = "Detour could not set up the mesh";
    for (TileData& t : built) {
        if (problem.empty() && !t.error.empty()) problem = t.error;
        if (!t.data) continue;
        if (problem.empty() && dtStatusSucceed(mesh->addTile(t.data, t.size, DT_TILE_FREE_DATA, 0, nullptr)))
            continue;
        if (problem.empty()) problem = "Detour refused a tile";
        dtFree(t.data);
    }
    if (!problem.empty()) {
        dtFreeNavMesh(mesh);
        return fail("navigation mesh build failed: " + problem);
    }
    auto built_mesh = std::shared_ptr<NavMesh>(new NavMesh(mesh, s, InputHash(g, s)));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (built_mesh->PolygonCount() == 0) Debug::LogWarning("NavMesh: the geometry has no walkable surface");
    Debug::Log("NavMesh: built " + std::to_string(built_mesh->TileCount()) + " tiles, " +
               std::to_string(built_mesh->PolygonCount()) + " polygons in " +
               std::to_string(static_cast<int>(ms)) + " ms");
    return built_mesh;
}

}  // namespace velmora
