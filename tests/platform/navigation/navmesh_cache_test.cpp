// The navigation mesh cache: used when it matches, rebuilt when stale or damaged, never trusted blindly.
#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nav_fixture.h"
#include "platform/navigation/navmesh.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using testing::YardGeometry;

// Drives NavMesh::LoadOrBuild against a file in a temporary folder and judges it by the report it
// fills in: whether the mesh came from the cache, whether it was saved, and the reason for a
// rebuild. The usual course is a first call that builds and writes, a change to the geometry, the
// settings or the bytes, then another call whose reason is checked. The damage cases edit the raw
// file at fixed offsets, so these constants and the Detour tile layout must match what the writer
// produces.
constexpr size_t kFileHeader = 40;  // magic, format, byte order, hash, size, digest
// The 8-byte digest closes the header: 32 + 8 = 40, where the payload starts.
constexpr size_t kDigestAt = 32;
// 40 + 64 + 16 = 120, the byte where the first tile's dtMeshHeader begins.
constexpr size_t kFirstTileData = kFileHeader + 64 + 16;  // mesh parameters and settings, one tile record

std::vector<unsigned char> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Stream buffer iterators copy raw bytes without skipping whitespace; a file that can't be
    // opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& p, const std::vector<unsigned char>& bytes) {
    // Truncating matters when the damaged bytes are fewer than the original, or the old tail would
    // survive. The folder must already exist, as a stream creates none.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Re-signs the payload, as someone who knew the format would after editing it.
void Resign(std::vector<unsigned char>& bytes) {
    uint64_t h = 14695981039346656037ull;
    // The digest covers only what follows the header, so an edit to the header, such as the format
    // byte, needs no new signature.
    for (size_t i = kFileHeader; i < bytes.size(); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    std::memcpy(bytes.data() + kDigestAt, &h, sizeof h);
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to compare reliably.
    std::sort(names.begin(), names.end());
    return names;
}

class NavMeshCacheTest : public ::testing::Test {
  protected:
    NavMeshCacheTest() { Debug::SetConsoleEnabled(false); }
    ~NavMeshCacheTest() override { Debug::SetConsoleEnabled(true); }

    std::shared_ptr<NavMesh> LoadOrBuild(NavMeshCacheReport& report, const NavMeshBuildSettings& s = {}) {
        // Geometry and file are read from the fixture at each call, so a test can change either
        // between two loads.
        return NavMesh::LoadOrBuild(geometry, s, file, &report);
    }

    test::TempDir dir;
    // Built from dir, so it must be declared after it. Nothing here creates the assets folder; the
    // first save has to.
    std::filesystem::path file = dir / "assets" / "city.navmesh";
    NavMeshGeometry geometry = YardGeometry();
};

TEST_F(NavMeshCacheTest, TheFirstLoadBuildsAndCachesTheNextReadsTheCache) {
    NavMeshCacheReport first;
    const auto built = LoadOrBuild(first);
    ASSERT_TRUE(built);
    EXPECT_FALSE(first.loadedFromCache);
    EXPECT_TRUE(first.saved);
    EXPECT_EQ(first.reason, "no cache file");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(FilesIn(file.parent_path()),
              std::vector<std::string>{"city.navmesh"});  // no temporary file left

    NavMeshCacheReport second;
    const auto loaded = LoadOrBuild(second);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(second.loadedFromCache);
    EXPECT_FALSE(second.saved);
    // The same mesh: same shape, same answers, same surface height.
    EXPECT_EQ(loaded->PolygonCount(), built->PolygonCount());
    EXPECT_EQ(loaded->TileCount(), built->TileCount());
    EXPECT_EQ(loaded->inputHash(), built->inputHash());
    EXPECT_FLOAT_EQ(loaded->SurfaceOffset(), built->SurfaceOffset());
    // The straight line between these points crosses the yard's wall, so equal lengths and corners
    // show that the links between polygons survived the file, not just their counts.
    NavMeshPath a, b;
    ASSERT_TRUE(built->FindPath({-5, 0, 0}, {5, 0, 0}, a));
    ASSERT_TRUE(loaded->FindPath({-5, 0, 0}, {5, 0, 0}, b));
    EXPECT_FLOAT_EQ(a.Length(), b.Length());
    EXPECT_EQ(a.corners.size(), b.corners.size());
}

TEST_F(NavMeshCacheTest, OtherGeometryOrSettingsMakeTheCacheStale) {
    NavMeshCacheReport report;
    ASSERT_TRUE(LoadOrBuild(report));
    // The file on disk stays as it was; only the input differs from what it was made from.
    geometry.AddBox({5, 1, 5}, {2, 2, 2});  // a building more
    ASSERT_TRUE(LoadOrBuild(report));
    EXPECT_FALSE(report.loadedFromCache);
    EXPECT_EQ(report.reason, "stale: made from other geometry or settings");
    EXPECT_TRUE(report.saved);

    NavMeshBuildSettings wider;
    wider.agentRadius = 0.8f;
    // One path holds one build: this call replaces the cache made with the default radius, and the
    // next one reads the replacement.
    ASSERT_TRUE(LoadOrBuild(report, wider));
    EXPECT_FALSE(report.loadedFromCache);
    ASSERT_TRUE(LoadOrBuild(report, wider));
    EXPECT_TRUE(report.loadedFromCache);
    // The number of build threads does not change the mesh.
    wider.threads = 1;
    ASSERT_TRUE(LoadOrBuild(report, wider));
    EXPECT_TRUE(report.loadedFromCache);
}

// Two loaders writing the same cache at once (two game processes on one data folder) each write
// their own temporary file: the cache left behind is whole.
TEST_F(NavMeshCacheTest, WritersAtOnceLeaveAWholeCache) {
    NavMeshCacheReport report;
    const auto mesh = LoadOrBuild(report);
    ASSERT_TRUE(mesh);
    std::vector<std::thread> writers;
    std::atomic<int> saved{0};
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([&] {
            for (int n = 0; n < 5; ++n)
                if (mesh->Save(file)) ++saved;
        });
    // The threads use mesh, saved and the fixture by reference, so they must finish before the
    // count is read or the test ends.
    for (auto& w : writers) w.join();
    // 4 threads times 5 saves: a save that loses a race to another writer must still report
    // success.
    EXPECT_EQ(saved.load(), 20);
    EXPECT_EQ(FilesIn(file.parent_path()), std::vector<std::string>{"city.navmesh"});
    ASSERT_TRUE(LoadOrBuild(report));
    EXPECT_TRUE(report.loadedFromCache) << report.reason;
}

// One way to spoil a good cache: apply edits the file's bytes in place, and reason is the start of
// the message the next load must report.
struct Damage {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> apply;
    const char* reason;
};

// The base fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NavMeshDamagedCacheTest : public NavMeshCacheTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(NavMeshDamagedCacheTest, IsRebuiltAndReplaced) {
    NavMeshCacheReport report;
    const auto original = LoadOrBuild(report);
    ASSERT_TRUE(original);
    std::vector<unsigned char> bytes = ReadAll(file);
    GetParam().apply(bytes);
    WriteAll(file, bytes);

    const auto rebuilt = LoadOrBuild(report);
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(report.loadedFromCache);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the message may go on with details.
    EXPECT_EQ(report.reason.rfind(GetParam().reason, 0), 0u) << report.reason;
    EXPECT_TRUE(report.saved);
    EXPECT_EQ(rebuilt->PolygonCount(), original->PolygonCount());
    // The file is whole again.
    ASSERT_TRUE(LoadOrBuild(report));
    EXPECT_TRUE(report.loadedFromCache);
}

dtMeshHeader FirstTileHeader(const std::vector<unsigned char>& bytes) {
    dtMeshHeader h;
    // Copied out rather than cast, since a byte buffer promises no alignment for the struct. The
    // buffer must reach past byte 120 by a whole header.
    std::memcpy(&h, bytes.data() + kFirstTileData, sizeof h);
    return h;
}

size_t Align4(size_t v) {
    // Rounds up to a multiple of 4, as Detour pads the sections of a tile: 5 becomes 8, and 8
    // stays 8.
    return (v + 3) & ~size_t{3};
}

INSTANTIATE_TEST_SUITE_P(
    NavMeshDamages, NavMeshDamagedCacheTest,
    ::testing::Values(
        Damage{"Empty", [](auto& b) { b.clear(); }, "damaged: impossible size"},
        Damage{"CutShort", [](auto& b) { b.resize(b.size() / 2); }, "damaged: truncated"},
        Damage{"Padded", [](auto& b) { b.insert(b.end(), 16, 0); }, "damaged: truncated"},
        Damage{"AFlippedByte", [](auto& b) { b[b.size() - 10] ^= 0xFF; }, "damaged: digest mismatch"},
        Damage{"SomeOtherFile", [](auto& b) { b.assign(200, 'x'); }, "damaged: not a cache file"},
        Damage{"AnotherFormat", [](auto& b) { b[8] = 99; }, "stale: another format"},
        Damage{"ATileCountBeyondTheMesh",
               [](auto& b) {
                   const int32_t tiles = 1 << 20;
                   // The tile count is the last 4 bytes of the 64-byte block: 40 + 60 = 100, up to
                   // 104.
                   std::memcpy(b.data() + kFileHeader + 60, &tiles, sizeof tiles);
                   // Without a fresh digest the load would stop at the mismatch and never reach
                   // the check this case is for. The later cases re-sign for the same reason.
                   Resign(b);
               },
               "damaged: impossible parameters"},
        Damage{"ATileSizeThatDisagreesWithItsTables",
               [](auto& b) {
                   dtMeshHeader h = FirstTileHeader(b);
                   // One more vertex makes the tables need 12 bytes more than the tile's stored
                   // size, which is left alone.
                   h.vertCount += 1;
                   std::memcpy(b.data() + kFirstTileData, &h, sizeof h);
                   Resign(b);
               },
               "damaged: a tile's size does not match"},
        Damage{"APolygonWithAVertexOutsideItsTile",
               [](auto& b) {
                   const dtMeshHeader h = FirstTileHeader(b);
                   // Polygons come after the header and the vertices, each padded; a vertex is
                   // three floats, so 10 of them take 120 bytes.
                   const size_t polys = kFirstTileData + Align4(sizeof(dtMeshHeader)) +
                                        Align4(sizeof(float) * 3 * static_cast<size_t>(h.vertCount));
                   dtPoly p;
                   std::memcpy(&p, b.data() + polys, sizeof p);
                   p.verts[0] = 0xFFFF;
                   std::memcpy(b.data() + polys, &p, sizeof p);
                   Resign(b);
               },
               "damaged: a polygon names a vertex outside its tile"},
        Damage{"ANonFiniteVertex",
               [](auto& b) {
                   const float nan = std::nanf("");
                   // The vertices follow the padded header, so this overwrites the x of the first
                   // one.
                   std::memcpy(b.data() + kFirstTileData + Align4(sizeof(dtMeshHeader)), &nan, sizeof nan);
                   Resign(b);
               },
               "damaged: a tile has a non-finite vertex"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavMeshCacheTest, AMeshThatCannotBeCachedIsStillUsed) {
    std::filesystem::create_directories(dir.path());
    // With an ordinary file named blocker, no folder of that name can be made and the save must
    // fail.
    WriteAll(dir / "blocker", {1, 2, 3});
    file = dir / "blocker" / "city.navmesh";  // a folder that is a file
    // Capturing has to begin before the load, which is what logs the message.
    Debug::LogCapture log;
    NavMeshCacheReport report;
    const auto mesh = LoadOrBuild(report);
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(report.saved);
    EXPECT_TRUE(log.Contains("built but not cached"));
}

TEST_F(NavMeshCacheTest, ALoadAgainstAnotherHashIsRefused) {
    NavMeshCacheReport report;
    const auto mesh = LoadOrBuild(report);
    ASSERT_TRUE(mesh);
    std::string why;
    EXPECT_TRUE(NavMesh::Load(file, mesh->inputHash(), &why)) << why;
    // The file is untouched and loaded a line earlier; a hash off by one is enough to refuse it.
    EXPECT_FALSE(NavMesh::Load(file, mesh->inputHash() + 1, &why));
    EXPECT_EQ(why, "stale: made from other geometry or settings");
    EXPECT_FALSE(NavMesh::Load(dir / "missing.navmesh", mesh->inputHash(), &why));
    EXPECT_EQ(why, "no cache file");
}

}  // namespace
}  // namespace velmora
