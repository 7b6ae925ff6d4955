// The navigation mesh cache file: written in the player's data folder, read back only when it is
// whole and was made from the same geometry and settings.
//
// Layout (little-endian, as the devices are):
//   "VLMNAVMS"  u32 format  u32 0x01020304  u64 input hash  u64 payload size  u64 payload digest
//   payload:    f32 origin[3]  f32 tile width  f32 tile height  i32 max tiles  i32 max polygons
//               f32 agent radius, height, climb, slope, cell size, cell height, min region area
//               i32 tile size  i32 tile count, then per tile: i32 x  i32 y  i32 layer  i32 size  and its
//               Detour data
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "navmesh.h"
#include "platform/core/log.h"

namespace velmora {
namespace {

// Serialises a built Detour mesh to disk and restores it, so that LoadOrBuild rebuilds only when
// Load gives a reason not to use the file. Save and Load mirror each other: Save fills a payload
// with Put, then computes the header from it, and Load takes the same values off with Reader in
// the same order. Load checks the file size, header, digest and settings first, then passes each
// tile through CheckTile before Detour gets it. A change to the order or width of the fields has
// to be made on both sides, with a new kFormat so that files already written are turned down as
// stale.
constexpr char kMagic[8] = {'V', 'L', 'M', 'N', 'A', 'V', 'M', 'S'};
constexpr uint32_t kFormat = 1;
constexpr uint32_t kByteOrder = 0x01020304;
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 8 + 8;
// 512 MiB; ReadFile compares against it before sizing its buffer, so a bogus file cannot demand a
// huge allocation.
constexpr uint64_t kMaxFileSize = 512ull << 20;

// 64-bit FNV-1a: each byte is xored in before the multiply, so the order of the bytes counts as
// well as their values. Save and Load must both use it unchanged, or every existing cache fails
// its digest check.
uint64_t Digest(const unsigned char* data, size_t size) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Appends the value's bytes as they lie in memory, so the type of the argument fixes the width in
// the file. That is why callers cast to int32_t or uint64_t first. T has to be a plain value
// without pointers or padding.
template <class T>
void Put(std::vector<unsigned char>& out, const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

// Reads values off a byte range, refusing to read past its end.
class Reader {
  public:
    Reader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
    template <class T>
    bool Get(T& value) {
        // at_ never passes size_, so the subtraction cannot wrap, whereas at_ + n could for a huge
        // n. A refused read leaves both the position and the value as they were.
        if (size_ - at_ < sizeof(T)) return false;
        std::memcpy(&value, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    // Gives a pointer into the caller's buffer, not a copy, so it is good only while that buffer
    // lives.
    const unsigned char* Take(size_t n) {
        if (size_ - at_ < n) return nullptr;
        const unsigned char* p = data_ + at_;
        at_ += n;
        return p;
    }
    bool AtEnd() const { return at_ == size_; }

  private:
    const unsigned char* data_;
    size_t size_;
    size_t at_ = 0;
};

// Rounds up to a multiple of 4, the padding Detour puts after each table of a tile: 5 becomes 8,
// and 8 stays 8.
constexpr uint64_t Align4(uint64_t v) {
    return (v + 3) & ~uint64_t{3};
}

// Checks a tile's own header and tables against its size, so that Detour never reads outside it.
std::string CheckTile(const unsigned char* data, int size, int x, int y, int layer) {
    // The cast keeps the comparison signed; against a plain sizeof, a negative size would turn
    // into a huge unsigned one and pass.
    if (size < static_cast<int>(sizeof(dtMeshHeader))) return "a tile is shorter than its header";
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
        return "a tile is not Detour data of this version";
    if (h.x != x || h.y != y || h.layer != layer) return "a tile's place does not match its record";
    const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    // The cap of 2^24 keeps later int products such as vertCount * 3 (about 50 million at most)
    // from overflowing, and the negative test makes the casts to uint64_t below sound.
    for (int c : counts)
        if (c < 0 || c > (1 << 24)) return "a tile has an impossible count";
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.detailMeshCount != h.polyCount)
        return "a tile has tables this game never writes";
    // Walks the tables in the order Detour lays them out in a tile, noting where each one needed
    // later begins. The links are only stepped over. Ten vertices, for instance, take 10 * 3 * 4 =
    // 120 bytes.
    uint64_t at = Align4(sizeof(dtMeshHeader));
    const uint64_t verts = at;
    at += Align4(sizeof(float) * 3ull * static_cast<uint64_t>(h.vertCount));
    const uint64_t polys = at;
    at += Align4(sizeof(dtPoly) * static_cast<uint64_t>(h.polyCount));
    at += Align4(sizeof(dtLink) * static_cast<uint64_t>(h.maxLinkCount));
    const uint64_t details = at;
    at += Align4(sizeof(dtPolyDetail) * static_cast<uint64_t>(h.detailMeshCount));
    const uint64_t detailVerts = at;
    at += Align4(sizeof(float) * 3ull * static_cast<uint64_t>(h.detailVertCount));
    const uint64_t detailTris = at;
    at += Align4(4ull * static_cast<uint64_t>(h.detailTriCount));
    const uint64_t nodes = at;
    at += Align4(sizeof(dtBVNode) * static_cast<uint64_t>(h.bvNodeCount));
    // An exact match means every table lies inside the data, so the loops below can index by the
    // counts without further bounds checks.
    if (at != static_cast<uint64_t>(size)) return "a tile's size does not match its tables";

    for (int i = 0; i < h.vertCount * 3; ++i) {
        float v;
        std::memcpy(&v, data + verts + static_cast<uint64_t>(i) * sizeof(float), sizeof v);
        if (!std::isfinite(v)) return "a tile has a non-finite vertex";
    }
    for (int i = 0; i < h.polyCount; ++i) {
        dtPoly p;
        std::memcpy(&p, data + polys + static_cast<uint64_t>(i) * sizeof(dtPoly), sizeof p);
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.getType() != DT_POLYTYPE_GROUND)
            return "a tile has a malformed polygon";
        for (int k = 0; k < p.vertCount; ++k) {
            if (p.verts[k] >= h.vertCount) return "a polygon names a vertex outside its tile";
            // Detour stores a neighbour as its polygon index plus one, with 0 for a border edge;
            // DT_EXT_LINK marks an edge on the tile's side, which names no polygon here. In a tile
            // of 4 polygons, 4 means the last one and 5 is refused.
            const unsigned short n = p.neis[k];
            if (!(n & DT_EXT_LINK) && n != 0 && n - 1 >= h.polyCount)
                return "a polygon names a missing neighbour";
        }
        dtPolyDetail d;
        std::memcpy(&d, data + details + static_cast<uint64_t>(i) * sizeof(dtPolyDetail), sizeof d);
        // Added in 64 bits because the bases are 32-bit: a base of 0xFFFFFFFF plus a count of 1
        // would wrap to 0 and pass.
        if (static_cast<uint64_t>(d.vertBase) + d.vertCount > static_cast<uint64_t>(h.detailVertCount) ||
            static_cast<uint64_t>(d.triBase) + d.triCount > static_cast<uint64_t>(h.detailTriCount))
            return "a detail mesh reaches outside its tile";
        for (int t = 0; t < d.triCount; ++t) {
            // Four bytes per triangle: three corners, then edge flags, which is why only the first
            // three are compared.
            const unsigned char* tri = data + detailTris + (static_cast<uint64_t>(d.triBase) + t) * 4;
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= p.vertCount + d.vertCount) return "a detail triangle names a missing vertex";
        }
    }
    for (int i = 0; i < h.detailVertCount * 3; ++i) {
        float v;
        std::memcpy(&v, data + detailVerts + static_cast<uint64_t>(i) * sizeof(float), sizeof v);
        if (!std::isfinite(v)) return "a tile has a non-finite detail vertex";
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode n;
        std::memcpy(&n, data + nodes + static_cast<uint64_t>(i) * sizeof(dtBVNode), sizeof n);
        // A leaf holds a polygon index; an inner node holds minus the number of nodes to skip when
        // its box is missed. Node 2 with -3 jumps to 5, which is allowed as the end of a 5-node
        // tree but refused in a 4-node one. Widening to long long keeps the subtraction from
        // overflowing.
        if (n.i >= 0 ? n.i >= h.polyCount : static_cast<long long>(i) - n.i > h.bvNodeCount)
            return "a tile's bounding tree points outside it";
    }
    return {};
}

// Reads the whole file into bytes, or sets why and returns false. On success bytes holds at least
// kHeaderSize bytes, which Load relies on.
bool ReadFile(const std::filesystem::path& file, std::vector<unsigned char>& bytes, std::string& why) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        // LoadOrBuild compares against this exact text to stay quiet when there is no file yet, so
        // change both together. Any failure to get the size ends up here.
        why = "no cache file";
        return false;
    }
    if (size > kMaxFileSize || size < kHeaderSize) {
        why = "damaged: impossible size";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    bytes.resize(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        why = "unreadable";
        return false;
    }
    return true;
}

}  // namespace

bool NavMesh::Save(const std::filesystem::path& file, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::vector<unsigned char> payload;
    const dtNavMeshParams* p = mesh_->getParams();
    for (float v : {p->orig[0], p->orig[1], p->orig[2], p->tileWidth, p->tileHeight}) Put(payload, v);
    Put(payload, static_cast<int32_t>(p->maxTiles));
    Put(payload, static_cast<int32_t>(p->maxPolys));
    const NavMeshBuildSettings& s = settings_;
    for (float v : {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight,
                    s.minRegionArea})
        Put(payload, v);
    Put(payload, static_cast<int32_t>(s.tileSize));
    Put(payload, static_cast<int32_t>(TileCount()));
    const dtNavMesh* mesh = mesh_;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* t = mesh->getTile(i);
        if (!t || !t->header || !t->data) continue;
        for (int v : {t->header->x, t->header->y, t->header->layer, t->dataSize})
            Put(payload, static_cast<int32_t>(v));
        payload.insert(payload.end(), t->data, t->data + t->dataSize);
    }
    // Made whole from the magic and reserved to its final size, rather than grown from empty: one
    // allocation, and GCC 12 at -O2 no longer reads the first insert as a write into no room.
    std::vector<unsigned char> out(std::begin(kMagic), std::end(kMagic));
    out.reserve(kHeaderSize + payload.size());
    Put(out, kFormat);
    Put(out, kByteOrder);
    Put(out, inputHash_);
    Put(out, static_cast<uint64_t>(payload.size()));
    Put(out, Digest(payload.data(), payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());

    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // A name no other writer uses (another process, or another loader of this one), so that two
    // writers never mix their bytes; whichever renames last leaves a whole cache.
    static std::atomic<unsigned> writes{0};
    std::filesystem::path temp = file;
    temp += "." + std::to_string(getpid()) + "-" + std::to_string(writes++) + ".part";
    {
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        if (!o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size())) ||
            !o.flush()) {
            o.close();
            std::filesystem::remove(temp, ec);  // half a file would hold on to a full disk's last blocks
            return fail("cannot write " + temp.string());
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return fail("cannot replace " + file.string());
    }
    return true;
}

// Returns the mesh, or null with the reason in why. Reasons beginning with "stale" mean a file
// made for something else, and "damaged" one that cannot be used as it is.
std::shared_ptr<NavMesh> NavMesh::Load(const std::filesystem::path& file, uint64_t expectedHash,
                                       std::string* why) {
    std::string reason;
    auto fail = [&](const std::string& r) {
        if (why) *why = r;
        return std::shared_ptr<NavMesh>();
    };
    std::vector<unsigned char> bytes;
    if (!ReadFile(file, bytes, reason)) return fail(reason);
    // ReadFile guarantees these bytes are there, so the results of the header reads need no check.
    Reader head(bytes.data(), kHeaderSize);
    char magic[8];
    uint32_t format = 0, order = 0;
    uint64_t hash = 0, payloadSize = 0, digest = 0;
    for (char& c : magic) head.Get(c);
    head.Get(format);
    head.Get(order);
    head.Get(hash);
    head.Get(payloadSize);
    head.Get(digest);
    // A file written with the opposite byte order would show 0x04030201 here.
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0 || order != kByteOrder)
        return fail("damaged: not a cache file");
    if (format != kFormat) return fail("stale: another format");
    if (hash != expectedHash) return fail("stale: made from other geometry or settings");
    // Checked before the digest, which runs over payloadSize bytes and would otherwise read past
    // the buffer.
    if (payloadSize != bytes.size() - kHeaderSize) return fail("damaged: truncated or padded");
    const unsigned char* payload = bytes.data() + kHeaderSize;
    if (Digest(payload, static_cast<size_t>(payloadSize)) != digest) return fail("damaged: digest mismatch");

    Reader r(payload, static_cast<size_t>(payloadSize));
    dtNavMeshParams params{};
    int32_t maxTiles = 0, maxPolys = 0, tileSize = 0, tileCount = 0;
    NavMeshBuildSettings settings;
    if (!r.Get(params.orig[0]) || !r.Get(params.orig[1]) || !r.Get(params.orig[2]) ||
        !r.Get(params.tileWidth) || !r.Get(params.tileHeight) || !r.Get(maxTiles) || !r.Get(maxPolys) ||
        !r.Get(settings.agentRadius) || !r.Get(settings.agentHeight) || !r.Get(settings.agentClimb) ||
        !r.Get(settings.agentSlope) || !r.Get(settings.cellSize) || !r.Get(settings.cellHeight) ||
        !r.Get(settings.minRegionArea) || !r.Get(tileSize) || !r.Get(tileCount))
        return fail("damaged: short parameters");
    settings.tileSize = tileSize;
    if (!settings.Check().empty()) return fail("damaged: impossible settings");
    params.maxTiles = maxTiles;
    params.maxPolys = maxPolys;
    // Written as !(x > 0) so that NaN is refused as well, since every comparison with it is false.
    if (maxTiles <= 0 || maxPolys <= 0 || tileCount < 0 || tileCount > maxTiles || !(params.tileWidth > 0) ||
        !(params.tileHeight > 0))
        return fail("damaged: impossible parameters");
    dtNavMesh* mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        dtFreeNavMesh(mesh);
        return fail("damaged: parameters Detour refuses");
    }
    for (int i = 0; i < tileCount; ++i) {
        int32_t x = 0, y = 0, layer = 0, size = 0;
        const unsigned char* data = nullptr;
        std::string problem;
        // The sign is tested before the cast to size_t, which would turn -1 into an enormous
        // length.
        if (!r.Get(x) || !r.Get(y) || !r.Get(layer) || !r.Get(size) || size <= 0 ||
            !(data = r.Take(static_cast<size_t>(size))))
            problem = "a tile record is cut short";
        else
            problem = CheckTile(data, size, x, y, layer);
        // The mesh needs its own copy: bytes goes away when Load returns, and DT_TILE_FREE_DATA
        // makes Detour release the tile with dtFree, so it has to come from dtAlloc.
        unsigned char* owned =
            problem.empty() ? static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM)) : nullptr;
        if (owned) {
            std::memcpy(owned, data, static_cast<size_t>(size));
            // Detour takes ownership only when addTile succeeds; after a refusal the copy is still
            // ours to free.
            if (dtStatusFailed(mesh->addTile(owned, size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(owned);
                problem = "Detour refused a tile";
            }
        } else if (problem.empty()) {
            problem = "out of memory";
        }
        if (!problem.empty()) {
            // Also frees the tiles added so far, as they were handed over with DT_TILE_FREE_DATA.
            dtFreeNavMesh(mesh);
            return fail("damaged: " + problem);
        }
    }
    if (!r.AtEnd()) {
        dtFreeNavMesh(mesh);
        return fail("damaged: trailing data");
    }
    return std::shared_ptr<NavMesh>(new NavMesh(mesh, settings, hash));
}

// Tries the cache first, then builds and saves. Returns null only when the build fails; a cache
// that cannot be read or written costs time, not the mesh.
std::shared_ptr<NavMesh> NavMesh::LoadOrBuild(const NavMeshGeometry& geometry,
                                              const NavMeshBuildSettings& settings,
                                              const std::filesystem::path& cacheFile,
                                              NavMeshCacheReport* report) {
    NavMeshCacheReport local;
    NavMeshCacheReport& rep = report ? *report : local;
    // Cleared first, so a report used before carries nothing over from the earlier call.
    rep = {};
    const uint64_t hash = InputHash(geometry, settings);
    std::string why;
    if (auto cached = Load(cacheFile, hash, &why)) {
        // The thread count is not stored in the file, so it is taken from the caller.
        cached->settings_.threads = settings.threads;
        rep.loadedFromCache = true;
        return cached;
    }
    rep.reason = why;
    if (why != "no cache file")
        Debug::LogWarning("NavMesh: cache '" + cacheFile.string() + "' not used (" + why + "); rebuilding");
    const auto started = std::chrono::steady_clock::now();
    std::string error;
    auto built = Build(geometry, settings, &error);
    rep.buildMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (!built) {
        Debug::LogError("NavMesh: " + error);
        return nullptr;
    }
    if (built->Save(cacheFile, &error))
        rep.saved = true;
    else
        Debug::LogWarning("NavMesh: the mesh was built but not cached: " + error);
    return built;
}

}  // namespace velmora
