#pragma once
// Procedural textures kept between runs in the user's cache folder, each with its mipmap
// levels: a warm start reads a few hundred kilobytes instead of running the generators and
// filtering the levels. A file is named by a key of what made it (the generator's name, size
// and seed, and a small rendering of the generator, so a changed generator misses), and is
// checked in full when read: a damaged or foreign file is made again, with a warning, and never
// handed to the GPU.
//
//   TextureCache cache(TextureCache::DefaultFolder());
//   TextureLevelsPtr wallpaper = cache.Load("wallpaper", 256, 1);   // read, or made and stored
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

class TextureCache {
 public:
  // Where the warnings about refused files go; the log by default (which is the main thread's:
  // a worker collects them and hands them over).
  using Warn = std::function<void(const std::string&)>;
  // An empty folder turns the disk off: Load only makes.
  explicit TextureCache(std::filesystem::path folder, Warn warn = {})
      : folder_(std::move(folder)), warn_(std::move(warn)) {}
  // $XDG_CACHE_HOME/quarnel/textures (or ~/.cache/...); empty when neither is set.
  static std::filesystem::path DefaultFolder();
  static uint64_t Key(const std::string& name, int size, uint32_t seed);

  // The texture's levels: from the file when it is sound, else generated (and stored). Null
  // for an unknown name.
  TextureLevelsPtr Load(const std::string& name, int size, uint32_t seed) const;
  // Only the file: nothing when it is missing; nothing, with a warning, when it is damaged or
  // does not hold what `key` names.
  std::optional<TextureLevels> Read(uint64_t key, int size) const;
  // Written whole under a temporary name, then renamed. False when it could not be written.
  bool Write(uint64_t key, const TextureLevels& levels) const;
  std::filesystem::path FileFor(uint64_t key) const;

 private:
  std::filesystem::path folder_;
  Warn warn_;
};

}  // namespace engine
