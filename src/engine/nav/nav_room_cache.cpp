#include "engine/nav/nav_room_cache.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/core/cache_file.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'Q', 'N', 'A', 'V', 'R', 'O', 'O', 'M'};
// Nothing a room prepares comes near these; a larger count is a damaged file, not a big room.
constexpr uint32_t kMaxTileBytes = 64u << 20;
constexpr uint32_t kMaxCount = 1u << 20;

struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Mix(const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  template <class T>
  void Add(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Mix(&v, sizeof v);
  }
  void Add(const Bounds& b) {
    Mix(&b.min.x, 3 * sizeof(float));
    Mix(&b.max.x, 3 * sizeof(float));
  }
};

class Writer {
 public:
  std::vector<unsigned char> out;
  template <class T>
  void Put(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    out.insert(out.end(), p, p + sizeof v);
  }
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    out.insert(out.end(), p, p + n);
  }
};

class Reader {
 public:
  Reader(const std::vector<unsigned char>& in, size_t end) : in_(in), end_(end) {}
  template <class T>
  bool Get(T& v) {
    if (end_ - at_ < sizeof v) return false;
    std::memcpy(&v, in_.data() + at_, sizeof v);
    at_ += sizeof v;
    return true;
  }
  bool Bytes(void* data, size_t n) {
    if (end_ - at_ < n) return false;
    if (n) std::memcpy(data, in_.data() + at_, n);
    at_ += n;
    return true;
  }
  bool done() const { return at_ == end_; }

 private:
  const std::vector<unsigned char>& in_;
  size_t end_;
  size_t at_ = 0;
};

// A Detour tile whose header is Detour's own, whose parts add up to its size, and whose polygons
// name only its own vertices: what addTile relies on before it reads the data.
bool ValidTile(const std::vector<unsigned char>& tile, int polyCount, std::string& why) {
  if (tile.empty()) {
    if (polyCount != 0) why = "polygons without a tile";
    return polyCount == 0;
  }
  if (tile.size() < sizeof(dtMeshHeader)) {
    why = "a tile shorter than its header";
    return false;
  }
  dtMeshHeader h;
  std::memcpy(&h, tile.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
    why = "not a Detour tile of this version";
    return false;
  }
  const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                        h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
  for (int c : counts)
    if (c < 0 || c > static_cast<int>(kMaxCount)) {
      why = "a tile count out of range";
      return false;
    }
  if (h.polyCount != polyCount) {
    why = "the tile's polygon count differs";
    return false;
  }
  const uint64_t size = dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 3 * h.vertCount) +
                        dtAlign4(sizeof(dtPoly) * h.polyCount) + dtAlign4(sizeof(dtLink) * h.maxLinkCount) +
                        dtAlign4(sizeof(dtPolyDetail) * h.detailMeshCount) +
                        dtAlign4(sizeof(float) * 3 * h.detailVertCount) + dtAlign4(4 * h.detailTriCount) +
                        dtAlign4(sizeof(dtBVNode) * h.bvNodeCount) +
                        dtAlign4(sizeof(dtOffMeshConnection) * h.offMeshConCount);
  if (size != tile.size()) {
    why = "the tile's parts do not add up to its size";
    return false;
  }
  const unsigned char* polys = tile.data() + dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 3 * h.vertCount);
  for (int i = 0; i < h.polyCount; ++i) {
    dtPoly p;
    std::memcpy(&p, polys + sizeof(dtPoly) * i, sizeof p);
    if (p.vertCount > DT_VERTS_PER_POLYGON) {
      why = "a polygon with too many corners";
      return false;
    }
    for (int v = 0; v < p.vertCount; ++v)
      if (p.verts[v] >= h.vertCount) {
        why = "a polygon names a vertex the tile lacks";
        return false;
      }
  }
  return true;
}

}  // namespace

uint64_t NavRoomKey(const NavMeshSettings& s, const NavRoomPlan& plan) {
  Fnv f;
  f.Add(kNavRoomFormat);
  f.Add(static_cast<int>(DT_NAVMESH_VERSION));
  f.Add(static_cast<uint32_t>(sizeof(dtPoly)));
  // Every setting a room's build reads (the partition is always watershed there; the rest,
  // threads and budgets, shape only when tiles are built, not what they hold).
  f.Add(s.agentRadius), f.Add(s.agentHeight), f.Add(s.agentMaxClimb), f.Add(s.agentMaxSlope);
  f.Add(s.cellSize), f.Add(s.cellHeight), f.Add(s.tileSizeCells), f.Add(s.maxPolysPerTile);
  f.Add(s.filterLedges), f.Add(s.regionMinCells), f.Add(s.regionMergeCells), f.Add(s.edgeMaxLength);
  f.Add(s.edgeMaxError), f.Add(s.detailSampleDistance), f.Add(s.detailSampleMaxError);
  f.Add(s.walkableLayers), f.Add(s.obstacleLayers);
  f.Add(static_cast<uint64_t>(plan.pieces.size()));
  for (const auto& p : plan.pieces) {
    f.Add(p->hash);
    f.Add(p->axisAlignedBox);
    f.Add(p->bounds);
    f.Add(p->box);
    f.Add(p->boxTopArea);
  }
  f.Add(plan.floor);
  f.Add(static_cast<uint64_t>(plan.slots.size()));
  for (const NavRoomSlot& slot : plan.slots) {
    f.Mix(&slot.position.x, 3 * sizeof(float));
    const float q[4] = {slot.rotation.w, slot.rotation.x, slot.rotation.y, slot.rotation.z};
    f.Mix(q, sizeof q);
    f.Add(static_cast<uint64_t>(slot.looks.size()));
    for (const Bounds& b : slot.looks) f.Add(b);
  }
  return f.h;
}

std::vector<unsigned char> SerializeNavRoom(const NavRoomData& d, uint64_t key) {
  Writer w;
  w.Bytes(kMagic, sizeof kMagic);
  w.Put(kNavRoomFormat);
  w.Put(key);
  w.Put(static_cast<uint32_t>(d.tile.size()));
  w.Put(static_cast<int32_t>(d.polyCount));
  w.Put(static_cast<uint32_t>(d.polyCover.size()));
  w.Put(static_cast<uint32_t>(d.covers.size()));
  w.Put(static_cast<uint32_t>(d.error.size()));
  w.Bytes(&d.bounds.min.x, 3 * sizeof(float));
  w.Bytes(&d.bounds.max.x, 3 * sizeof(float));
  w.Bytes(d.tile.data(), d.tile.size());
  w.Bytes(d.polyCover.data(), d.polyCover.size() * sizeof(int16_t));
  for (const auto& cover : d.covers) {
    w.Put(static_cast<uint32_t>(cover.size()));
    for (auto [slot, looks] : cover) w.Put(slot), w.Put(looks);
  }
  w.Bytes(d.error.data(), d.error.size());
  Fnv f;
  f.Mix(w.out.data(), w.out.size());
  w.Put(f.h);
  return std::move(w.out);
}

std::shared_ptr<const NavRoomData> ParseNavRoom(const std::vector<unsigned char>& bytes, uint64_t key, size_t slotCount,
                                                std::string& why) {
  uint64_t stored = 0;
  if (bytes.size() < sizeof kMagic + sizeof stored) {
    why = "shorter than a header";
    return nullptr;
  }
  const size_t body = bytes.size() - sizeof stored;
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    why = "not a room navigation file";
    return nullptr;
  }
  std::memcpy(&stored, bytes.data() + body, sizeof stored);
  Fnv f;
  f.Mix(bytes.data(), body);
  Reader r(bytes, body);
  char magic[8];
  uint32_t format = 0, tileSize = 0, polyCovers = 0, coverCount = 0, errorSize = 0;
  uint64_t fileKey = 0;
  int32_t polyCount = 0;
  r.Bytes(magic, sizeof magic);
  if (!r.Get(format) || format != kNavRoomFormat) {
    why = "another format version";
    return nullptr;
  }
  if (f.h != stored) {
    why = "its checksum does not match (damaged or cut short)";
    return nullptr;
  }
  auto d = std::make_shared<NavRoomData>();
  if (!r.Get(fileKey) || fileKey != key) {
    why = "written for other content";
    return nullptr;
  }
  if (!r.Get(tileSize) || !r.Get(polyCount) || !r.Get(polyCovers) || !r.Get(coverCount) || !r.Get(errorSize) ||
      tileSize > kMaxTileBytes || polyCount < 0 || static_cast<uint32_t>(polyCount) > kMaxCount ||
      polyCovers != static_cast<uint32_t>(polyCount) || coverCount > kMaxCount || errorSize > 4096 ||
      !r.Bytes(&d->bounds.min.x, 3 * sizeof(float)) || !r.Bytes(&d->bounds.max.x, 3 * sizeof(float))) {
    why = "sizes out of range";
    return nullptr;
  }
  d->polyCount = polyCount;
  d->tile.resize(tileSize);
  d->polyCover.resize(polyCovers);
  if (!r.Bytes(d->tile.data(), tileSize) || !r.Bytes(d->polyCover.data(), polyCovers * sizeof(int16_t))) {
    why = "cut short";
    return nullptr;
  }
  d->covers.resize(coverCount);
  for (auto& cover : d->covers) {
    uint32_t n = 0;
    if (!r.Get(n) || n > slotCount) {
      why = "a cover out of range";
      return nullptr;
    }
    cover.resize(n);
    for (auto& [slot, looks] : cover)
      if (!r.Get(slot) || !r.Get(looks) || slot < 0 || static_cast<size_t>(slot) >= slotCount) {
        why = "a cover names a slot the room lacks";
        return nullptr;
      }
  }
  d->error.resize(errorSize);
  if (!r.Bytes(d->error.data(), errorSize) || !r.done()) {
    why = "its parts do not add up to its size";
    return nullptr;
  }
  for (int16_t c : d->polyCover)
    if (c < -1 || c >= static_cast<int>(coverCount)) {
      why = "a polygon names a cover the room lacks";
      return nullptr;
    }
  if (!ValidTile(d->tile, d->polyCount, why)) return nullptr;
  return d;
}

fs::path NavRoomCache::DefaultFolder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return fs::path(xdg) / "quarnel" / "nav";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / "quarnel" / "nav";
  return {};
}

fs::path NavRoomCache::FileOf(uint64_t key) const {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.qnav", static_cast<unsigned long long>(key));
  return folder_ / name;
}

bool NavRoomCache::Has(const NavMeshSettings& settings, const NavRoomPlan& plan) const {
  if (folder_.empty()) return false;
  std::error_code ec;
  return fs::exists(FileOf(NavRoomKey(settings, plan)), ec);
}

std::vector<std::shared_ptr<const NavRoomData>> NavRoomCache::PrepareAll(const NavMeshSettings& settings,
                                                                         const std::vector<const NavRoomPlan*>& plans) {
  std::vector<std::shared_ptr<const NavRoomData>> out(plans.size());
  std::vector<uint64_t> keys(plans.size());
  std::vector<size_t> missing;
  for (size_t i = 0; i < plans.size(); ++i) {
    keys[i] = NavRoomKey(settings, *plans[i]);
    if (folder_.empty()) {
      missing.push_back(i);
      continue;
    }
    const fs::path file = FileOf(keys[i]);
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string why;
      out[i] = ParseNavRoom(bytes, keys[i], plans[i]->slots.size(), why);
      if (out[i]) {
        ++stats_.read;
        continue;
      }
      ++stats_.rejected;
      Log::Warning("navigation cache: " + file.string() + " ignored (" + why + "); the room is prepared again");
    }
    missing.push_back(i);
  }
  if (missing.empty()) return out;

  // Rooms are independent: the builders take them one by one, the caller too.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < missing.size();) out[missing[k]] = PrepareNavRoom(settings, *plans[missing[k]]);
  };
  std::vector<std::thread> helpers;
  const size_t threads = std::min(static_cast<size_t>(std::max(settings.workerThreads, 0)), missing.size() - 1);
  for (size_t t = 0; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (auto& t : helpers) t.join();
  stats_.prepared += static_cast<int>(missing.size());

  if (folder_.empty()) return out;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  bool wrote = false;
  for (size_t i : missing) {
    const fs::path file = FileOf(keys[i]);
    const std::vector<unsigned char> bytes = SerializeNavRoom(*out[i], keys[i]);
    const bool ok = cache_file::WriteReplacing(file, [&](std::ostream& o) {
      o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    });
    if (!ok) {
      if (!warnedWrite_) Log::Warning("navigation cache: cannot write " + file.string() + "; rooms are prepared at every start");
      warnedWrite_ = true;
    } else {
      wrote = true;
    }
  }
  if (wrote) platform::StoreCache();
  return out;
}

}  // namespace engine
