/*
 * Stores each linked program as a fixed header followed by the driver's bytes, in a file named by
 * its key. Write records key, format, size and checksum; Read checks the magic, key, size and
 * checksum and returns nothing on a mismatch, so the caller can link from source.
 */
#include "engine/render/program_binary_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/core/cache_file.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'Q', 'P', 'R', 'O', 'G', 'B', 'I', '1'};
constexpr uint64_t kMaxBytes = 64ull << 20;  // no program is this big: a bigger header is damage

// Written to disk as raw memory. The reserved field fills the gap that alignment would otherwise
// leave before size, so the 40 bytes hold no padding.
struct Header {
  char magic[8];
  uint64_t key;
  uint32_t format;
  uint32_t reserved;
  uint64_t size;
  uint64_t checksum;  // of the bytes
};

using cache_file::Fnv;

}  // namespace

fs::path ProgramBinaryCache::DefaultFolder() {
  // An empty variable counts as unset; otherwise the path would be relative to the working
  // directory.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return fs::path(xdg) / "quarnel" / "shaders";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / "quarnel" / "shaders";
  return {};
}

uint64_t ProgramBinaryCache::Key(std::string_view driver, std::string_view vs, std::string_view fs) {
  // Lengths between the parts, so moving text from one part into the next changes the key.
  uint64_t h = 0xcbf29ce484222325ull;
  for (std::string_view part : {driver, vs, fs}) {
    const uint64_t n = part.size();
    h = Fnv(&n, sizeof n, h);
    h = Fnv(part.data(), part.size(), h);
  }
  return h;
}

fs::path ProgramBinaryCache::FileFor(uint64_t key) const {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.qprog", static_cast<unsigned long long>(key));
  return folder_ / name;
}

std::optional<ProgramBinaryCache::Blob> ProgramBinaryCache::Read(uint64_t key) const {
  if (folder_.empty()) return std::nullopt;
  std::ifstream in(FileFor(key), std::ios::binary);
  Header h{};
  if (!in || !in.read(reinterpret_cast<char*>(&h), sizeof h)) return std::nullopt;
  // The size limit must be tested before the resize below, or a damaged header could ask for an
  // enormous allocation.
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.key != key || h.size == 0 || h.size > kMaxBytes)
    return std::nullopt;
  Blob blob;
  blob.format = h.format;
  blob.bytes.resize(static_cast<size_t>(h.size));
  if (!in.read(reinterpret_cast<char*>(blob.bytes.data()), static_cast<std::streamsize>(h.size))) return std::nullopt;
  // Reading exactly h.size bytes does not reach the end-of-file state, so trailing bytes have to
  // be looked for.
  if (in.peek() != std::ifstream::traits_type::eof()) return std::nullopt;  // longer than it says
  if (Fnv(blob.bytes.data(), blob.bytes.size()) != h.checksum) return std::nullopt;
  return blob;
}

bool ProgramBinaryCache::Write(uint64_t key, const Blob& blob) const {
  if (folder_.empty() || blob.bytes.empty() || blob.bytes.size() > kMaxBytes) return false;
  std::error_code ec;
  // The error_code overload reports a failure without throwing.
  fs::create_directories(folder_, ec);
  const fs::path file = FileFor(key);
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.key = key;
  h.format = blob.format;
  h.size = blob.bytes.size();
  h.checksum = Fnv(blob.bytes.data(), blob.bytes.size());
  return cache_file::WriteReplacing(file, [&](std::ostream& out) {
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(blob.bytes.data()), static_cast<std::streamsize>(blob.bytes.size()));
  });
}

}  // namespace engine
