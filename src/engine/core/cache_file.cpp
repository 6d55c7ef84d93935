/*
 * Hashes bytes and replaces files whole. Passing one hash as the start of the next call continues
 * it over further data, and a file is renamed into place only if its stream was still good after
 * writing.
 */
#include "engine/core/cache_file.h"

#include <fstream>
#include <random>
#include <string>

namespace engine::cache_file {

uint64_t Fnv(const void* data, size_t size, uint64_t h) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

bool WriteReplacing(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write) {
  // Several processes (two game windows, a test run beside a game) may write the same file.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  const std::filesystem::path tmp = file.string() + ".tmp" + std::to_string(rng());
  bool ok = false;
  {
    // The inner scope closes the stream before the file is renamed or removed.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) {
      write(out);
      ok = static_cast<bool>(out);
    }
  }
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, file, ec);
  if (ok && !ec) return true;
  std::filesystem::remove(tmp, ec);
  return false;
}

}  // namespace engine::cache_file
