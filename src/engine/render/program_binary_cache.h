#pragma once
// Linked shader programs kept between runs, for drivers that hand them out as binaries: a cold
// start links every program from source at its first frame, a warm one loads what the last run
// linked. One file per program, named by a key of its sources and the driver that built it, so
// a changed shader or a new driver links again. Generic over programs: the caller supplies the
// sources and the driver's blob.
//
//   ProgramBinaryCache cache(ProgramBinaryCache::DefaultFolder());
//   const uint64_t key = ProgramBinaryCache::Key(driver, vertexSource, fragmentSource);
//   if (auto blob = cache.Read(key)) ... else { link; cache.Write(key, format, bytes); }
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

class ProgramBinaryCache {
 public:
  struct Blob {
    uint32_t format = 0;  // the driver's binary format enum
    std::vector<uint8_t> bytes;
  };
  // An empty folder turns the cache off.
  explicit ProgramBinaryCache(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // $XDG_CACHE_HOME/quarnel/shaders (or ~/.cache/...); empty when neither is set.
  static std::filesystem::path DefaultFolder();
  static uint64_t Key(std::string_view driver, std::string_view vertexSource, std::string_view fragmentSource);

  // The stored blob, or nothing when the file is missing, of another key, or damaged.
  std::optional<Blob> Read(uint64_t key) const;
  // Written whole under a temporary name, then renamed: a reader never sees half a file. False
  // when it could not be written (the next run links from source again; nothing else breaks).
  bool Write(uint64_t key, const Blob& blob) const;
  std::filesystem::path FileFor(uint64_t key) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace engine
