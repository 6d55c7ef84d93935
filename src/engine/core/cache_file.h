#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>

// Files the caches keep in the user's cache folder (sounds, rooms' walkable data, textures,
// linked programs): each is made again when missing or damaged, so writing one may fail quietly,
// but never leaves half a file under its real name.
namespace engine::cache_file {

// FNV-1a, 64 bits, for the caches' keys and checksums.
uint64_t Fnv(const void* data, size_t size, uint64_t h = 0xcbf29ce484222325ull);

// Writes `file` through a temporary name of its own in the same folder and a rename over it, so
// a reader in another process, or a kill in the middle, sees the old file or the new one. False
// when the stream or the rename failed; the temporary is gone either way.
bool WriteReplacing(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write);

}  // namespace engine::cache_file
