// Textures kept between runs: a warm cache hands back exactly what a fresh generation makes, and
// a file that is damaged or holds something else is refused with a warning and made again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "test_support.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kSize = 32;
constexpr uint32_t kSeed = 3;

std::vector<std::vector<uint8_t>> Bytes(const TextureLevels& t) {
  std::vector<std::vector<uint8_t>> out;
  for (const Bitmap& b : t.levels) out.push_back(b.rgba);
  return out;
}

struct Warnings {
  std::vector<std::string> lines;
  int id = Log::AddListener([this](const std::string& text, const std::string&, LogType type) {
    if (type == LogType::Warning) lines.push_back(text);
  });
  ~Warnings() { Log::RemoveListener(id); }
};

std::vector<char> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::vector<char>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(TextureCache, AWarmCacheGivesTheBytesOfAFreshGeneration) {
  const fs::path dir = testing_support::TempDir("texture-cache-warm");
  for (const std::string& name : ProceduralTextures::Names()) {
    SCOPED_TRACE(name);
    TextureLevelsPtr fresh = TextureCache({}).Load(name, kSize, kSeed);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->levels.size(), 6u);  // 32, 16, 8, 4, 2, 1
    EXPECT_EQ(fresh->levels.back().width, 1);
    EXPECT_EQ(fresh->levels[0].rgba, ProceduralTextures::Generate(name, kSize, kSeed)->rgba);

    const TextureCache cache(dir);
    const uint64_t key = TextureCache::Key(name, kSize, kSeed);
    EXPECT_FALSE(cache.Read(key, kSize)) << "nothing stored before the first load";
    ASSERT_TRUE(cache.Load(name, kSize, kSeed));
    // Read alone proves the bytes came from the file, not from another generation.
    const auto warm = TextureCache(dir).Read(key, kSize);
    ASSERT_TRUE(warm);
    EXPECT_EQ(Bytes(*warm), Bytes(*fresh));
    EXPECT_EQ(Bytes(*TextureCache(dir).Load(name, kSize, kSeed)), Bytes(*fresh));
  }
  // What makes a texture is in its key.
  const uint64_t key = TextureCache::Key("wallpaper", kSize, kSeed);
  EXPECT_NE(key, TextureCache::Key("carpet", kSize, kSeed));
  EXPECT_NE(key, TextureCache::Key("wallpaper", kSize * 2, kSeed));
  EXPECT_NE(key, TextureCache::Key("wallpaper", kSize, kSeed + 1));
  EXPECT_EQ(TextureCache({}).Load("marble", kSize, kSeed), nullptr);
}

TEST(TextureCache, DamagedOrForeignFilesAreRefusedAndMadeAgain) {
  const fs::path dir = testing_support::TempDir("texture-cache-damage");
  const TextureCache cache(dir);
  const uint64_t key = TextureCache::Key("concrete", kSize, kSeed);
  const fs::path file = cache.FileFor(key);
  ASSERT_TRUE(cache.Load("grate", kSize, kSeed));
  const std::vector<char> otherTexture = ReadFile(cache.FileFor(TextureCache::Key("grate", kSize, kSeed)));
  const auto fresh = Bytes(*TextureCache({}).Load("concrete", kSize, kSeed));
  constexpr size_t kHeader = 48, kLevelCountAt = 12, kWidthAt = 24;

  struct Damage {
    const char* what;
    std::function<void(std::vector<char>&)> apply;
  } damages[] = {
      {"empty", [](std::vector<char>& f) { f.clear(); }},
      {"cut inside the header", [](std::vector<char>& f) { f.resize(kHeader / 2); }},
      {"cut by one byte", [](std::vector<char>& f) { f.pop_back(); }},
      {"one byte longer", [](std::vector<char>& f) { f.push_back(0); }},
      {"a pixel changed", [](std::vector<char>& f) { f[f.size() / 2] ^= 0x10; }},
      {"the last level's pixel changed", [](std::vector<char>& f) { f.back() ^= 1; }},
      {"another marker", [](std::vector<char>& f) { f[0] = 'X'; }},
      {"another format version", [](std::vector<char>& f) { f[8] += 1; }},
      {"one level fewer in the header", [](std::vector<char>& f) { f[kLevelCountAt] -= 1; }},
      {"another width in the header", [](std::vector<char>& f) { f[kWidthAt] = 16; }},
      {"another texture's file", [&](std::vector<char>& f) { f = otherTexture; }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    fs::remove(file);
    ASSERT_TRUE(cache.Load("concrete", kSize, kSeed));
    std::vector<char> bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), kHeader);
    d.apply(bytes);
    WriteFile(file, bytes);

    Warnings warnings;
    EXPECT_FALSE(cache.Read(key, kSize));
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find(file.filename().string()), std::string::npos) << warnings.lines[0];
    const TextureLevelsPtr again = cache.Load("concrete", kSize, kSeed);
    ASSERT_TRUE(again);
    EXPECT_EQ(Bytes(*again), fresh);
    // Made again and stored again: the next start reads it.
    const auto rebuilt = cache.Read(key, kSize);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(Bytes(*rebuilt), fresh);
  }
}

TEST(TextureCache, SmallerLevelsAverageInLinearLight) {
  // Black and white texels side by side: the level above is the grey of half the light, which
  // sRGB writes as 188, not the 128 of averaging the stored numbers.
  Bitmap base;
  base.width = 2;
  base.height = 2;
  base.rgba = {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0};
  const TextureLevels chain = MakeMipLevels(base);
  ASSERT_EQ(chain.levels.size(), 2u);
  ASSERT_EQ(chain.levels[1].rgba.size(), 4u);
  EXPECT_EQ(chain.levels[1].rgba[0], 188);
  EXPECT_EQ(chain.levels[1].rgba[3], 128);  // alpha is no light: the plain mean
  // Sides that are not a power of two, or already 1 wide, still end at 1x1.
  base.width = 3;
  base.height = 1;
  base.rgba.assign(12, 200);
  const TextureLevels odd = MakeMipLevels(base);
  ASSERT_EQ(odd.levels.size(), 2u);
  EXPECT_EQ(odd.levels[1].width, 1);
  EXPECT_EQ(odd.levels[1].height, 1);
  EXPECT_EQ(odd.levels[1].rgba, std::vector<uint8_t>(4, 200));
}
