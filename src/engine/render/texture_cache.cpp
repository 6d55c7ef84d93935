/*
 * Load ties the rest together: it turns name, size and seed into a key, tries Read on the file
 * that key names, and on a miss generates the image, filters its levels and hands them to Write. A
 * file is one Header followed by the pixels of each level, largest first. Read derives the level
 * sizes from the requested size and compares the header with them, so Read and Write must agree on
 * layout, level order and checksum.
 */
#include "engine/render/texture_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/core/cache_file.h"
#include "engine/core/log.h"
#include "engine/core/startup_timeline.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'Q', 'T', 'E', 'X', 'L', 'V', 'L', 'S'};
constexpr uint32_t kVersion = 1;
constexpr int kProbeSize = 16;  // the generator's fingerprint in the key

// Written and read as raw memory, so changing a field's order or type changes the file format and
// needs a new kVersion.
struct Header {
  char magic[8];
  uint32_t version;
  uint32_t levelCount;
  uint64_t key;
  uint32_t width, height;  // of the first level
  uint64_t bytes;          // every level's pixels, one after another
  uint64_t checksum;       // of those bytes
};

using cache_file::Fnv;

// Key and Read both clamp, so a size of 5000 yields the key and the expected sizes of 4096.
int ClampSize(int size) { return std::clamp(size, 1, 4096); }

// The sizes a chain from `size` square has, level 0 first.
std::vector<int> LevelSizes(int size) {
  // Halves round down: 256 gives nine levels, 256 to 1, and 100 gives 100, 50, 25, 12, 6, 3, 1.
  std::vector<int> sizes{size};
  while (sizes.back() > 1) sizes.push_back(std::max(1, sizes.back() / 2));
  return sizes;
}

}  // namespace

fs::path TextureCache::DefaultFolder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return fs::path(xdg) / "quarnel" / "textures";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / "quarnel" / "textures";
  return {};
}

uint64_t TextureCache::Key(const std::string& name, int size, uint32_t seed) {
  size = ClampSize(size);
  uint64_t h = Fnv(&kVersion, sizeof kVersion);
  // The length goes in before the characters, so the end of the name can't be confused with the
  // fields hashed after it.
  const uint64_t n = name.size();
  h = Fnv(&n, sizeof n, h);
  h = Fnv(name.data(), name.size(), h);
  h = Fnv(&size, sizeof size, h);
  h = Fnv(&seed, sizeof seed, h);
  // A small rendering of the generator stands for its code: changing how a texture looks
  // changes these pixels too, and with them the key.
  if (BitmapPtr probe = ProceduralTextures::Generate(name, kProbeSize, seed))
    h = Fnv(probe->rgba.data(), probe->rgba.size(), h);
  return h;
}

fs::path TextureCache::FileFor(uint64_t key) const {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.qtex", static_cast<unsigned long long>(key));
  return folder_ / name;
}

std::optional<TextureLevels> TextureCache::Read(uint64_t key, int size) const {
  if (folder_.empty()) return std::nullopt;
  const fs::path file = FileFor(key);
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  StartupTimeline::Span reading("textureCacheRead");
  const auto refuse = [&](const char* why) -> std::optional<TextureLevels> {
    const std::string text = "texture cache: " + file.string() + " " + why + "; the texture is made again";
    if (warn_) warn_(text);
    else Log::Warning(text);
    return std::nullopt;
  };
  size = ClampSize(size);
  const std::vector<int> sizes = LevelSizes(size);
  uint64_t expectedBytes = 0;
  for (int s : sizes) expectedBytes += static_cast<uint64_t>(s) * s * 4;
  Header h{};
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return refuse("is shorter than its header");
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return refuse("is not a texture file");
  if (h.version != kVersion) return refuse("has another format version");
  if (h.key != key) return refuse("holds another texture");
  // These checks come before the buffer is allocated, so its length follows from the requested
  // size: 256 expects 349524 bytes over nine levels.
  if (h.width != static_cast<uint32_t>(size) || h.height != static_cast<uint32_t>(size) ||
      h.levelCount != sizes.size() || h.bytes != expectedBytes)
    return refuse("has sizes that do not match its texture");
  std::vector<uint8_t> bytes(static_cast<size_t>(expectedBytes));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return refuse("is cut short");
  // The read above took exactly the expected bytes, so anything but end of file here is surplus.
  if (in.peek() != std::ifstream::traits_type::eof()) return refuse("is longer than it says");
  if (Fnv(bytes.data(), bytes.size()) != h.checksum) return refuse("fails its checksum");
  TextureLevels out;
  size_t at = 0;
  for (int s : sizes) {
    Bitmap b;
    b.width = b.height = s;
    const size_t n = static_cast<size_t>(s) * s * 4;
    b.rgba.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    out.levels.push_back(std::move(b));
  }
  return out;
}

bool TextureCache::Write(uint64_t key, const TextureLevels& levels) const {
  if (folder_.empty() || levels.levels.empty()) return false;
  const Bitmap& first = levels.levels.front();
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kVersion;
  h.levelCount = static_cast<uint32_t>(levels.levels.size());
  h.key = key;
  h.width = static_cast<uint32_t>(first.width);
  h.height = static_cast<uint32_t>(first.height);
  // Starts from the FNV-1a offset basis and chains through the levels; the result equals Read's
  // single hash over all the bytes only while Fnv's default start is this same value.
  uint64_t checksum = 0xcbf29ce484222325ull;
  for (const Bitmap& b : levels.levels) {
    h.bytes += b.rgba.size();
    checksum = Fnv(b.rgba.data(), b.rgba.size(), checksum);
  }
  h.checksum = checksum;
  // The error code keeps a failed folder creation from throwing; the return value comes from
  // WriteReplacing alone.
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path file = FileFor(key);
  return cache_file::WriteReplacing(file, [&](std::ostream& out) {
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    for (const Bitmap& b : levels.levels)
      out.write(reinterpret_cast<const char*>(b.rgba.data()), static_cast<std::streamsize>(b.rgba.size()));
  });
}

TextureLevelsPtr TextureCache::Load(const std::string& name, int size, uint32_t seed) const {
  if (!ProceduralTextures::Has(name)) return nullptr;
  // With the disk off the key isn't needed, and skipping it saves the probe rendering inside Key.
  const uint64_t key = folder_.empty() ? 0 : Key(name, size, seed);
  if (!folder_.empty())
    if (auto levels = Read(key, size)) return std::make_shared<const TextureLevels>(std::move(*levels));
  BitmapPtr base = ProceduralTextures::Generate(name, size, seed);
  std::shared_ptr<TextureLevels> levels;
  {
    StartupTimeline::Span filtering("textureMipLevels");
    levels = std::make_shared<TextureLevels>(MakeMipLevels(*base));
  }
  // A failed write doesn't fail the load: the levels are already in memory and are returned
  // anyway.
  if (!folder_.empty()) Write(key, *levels);
  return levels;
}

}  // namespace engine
