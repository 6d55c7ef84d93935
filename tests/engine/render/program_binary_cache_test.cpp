// The program binary cache's files: what one run writes the next reads back, and anything else
// (another key, a damaged or cut file, a changed source or driver) reads as nothing, so the
// program is linked from source again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/render/program_binary_cache.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The process id keeps test runs side by side apart. The folder is cleared but not created, so the
// cache's first Write has to make it. Two of these alive at once would share one path.
struct TempFolder {
  fs::path path = fs::temp_directory_path() / ("quarnel-progcache-" + std::to_string(::getpid()));
  TempFolder() { fs::remove_all(path); }
  ~TempFolder() { fs::remove_all(path); }
};

ProgramBinaryCache::Blob SomeBlob() {
  ProgramBinaryCache::Blob b;
  b.format = 0x8741;
  // The values wrap at 256 (i = 37 gives 259, stored as 3), and 300 of them cover every byte
  // value, zero included. The same blob comes out on each call, so tests can call it again to
  // compare.
  for (int i = 0; i < 300; ++i) b.bytes.push_back(static_cast<uint8_t>(i * 7));
  return b;
}

}  // namespace

TEST(ProgramBinaryCache, WhatOneRunWritesTheNextReadsBack) {
  TempFolder dir;
  const ProgramBinaryCache cache(dir.path);
  const uint64_t key = ProgramBinaryCache::Key("Mesa llvmpipe 4.5", "void main(){}", "out vec4 c; void main(){c=vec4(1);}");
  EXPECT_FALSE(cache.Read(key)) << "nothing before the first write";
  ASSERT_TRUE(cache.Write(key, SomeBlob()));
  // A second cache object on the same folder stands for the next run: the blob must come from the
  // file, not from the first object.
  const auto back = ProgramBinaryCache(dir.path).Read(key);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->format, SomeBlob().format);
  EXPECT_EQ(back->bytes, SomeBlob().bytes);
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_EQ(e.path().extension(), ".qprog") << "no temporary file is left behind";

  EXPECT_FALSE(ProgramBinaryCache({}).Write(key, SomeBlob())) << "an empty folder is no cache";
  EXPECT_FALSE(ProgramBinaryCache({}).Read(key));
}

TEST(ProgramBinaryCache, AnotherSourceDriverOrADamagedFileReadsAsNothing) {
  const uint64_t key = ProgramBinaryCache::Key("driver", "vs", "fs");
  EXPECT_NE(key, ProgramBinaryCache::Key("driver 2", "vs", "fs"));
  EXPECT_NE(key, ProgramBinaryCache::Key("driver", "vs2", "fs"));
  EXPECT_NE(key, ProgramBinaryCache::Key("driver", "vs", "fs2"));
  // Both pairs join to "vsfs", so the key must also depend on where one source ends.
  EXPECT_NE(key, ProgramBinaryCache::Key("driver", "vsf", "s")) << "text moved between the sources";

  struct Case {
    const char* what;
    void (*damage)(const fs::path& file);
  } cases[] = {
      {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 10); }},
      {"a byte of the program flipped", [](const fs::path& f) {
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         // Overwrites one byte near the end and leaves the size alone, so a length check can't
         // notice it.
         io.seekp(static_cast<std::streamoff>(fs::file_size(f) - 5));
         io.put('\x55');
       }},
      {"longer than its header says", [](const fs::path& f) { std::ofstream(f, std::ios::app | std::ios::binary) << "xx"; }},
      {"empty", [](const fs::path& f) { std::ofstream(f, std::ios::trunc); }},
  };
  for (const Case& c : cases) {
    // Each case gets an empty folder, gone again before the next case begins.
    TempFolder dir;
    const ProgramBinaryCache cache(dir.path);
    ASSERT_TRUE(cache.Write(key, SomeBlob()));
    c.damage(cache.FileFor(key));
    EXPECT_FALSE(cache.Read(key)) << c.what;
    ASSERT_TRUE(cache.Write(key, SomeBlob())) << c.what << ": written again over the damage";
    EXPECT_TRUE(cache.Read(key)) << c.what;
  }
  // A file renamed to another key's name is not that key's program.
  TempFolder dir;
  const ProgramBinaryCache cache(dir.path);
  ASSERT_TRUE(cache.Write(key, SomeBlob()));
  const uint64_t other = ProgramBinaryCache::Key("driver", "vs", "other");
  // The contents stay whole and only the name is wrong, so the read must compare something stored
  // inside the file with the key asked for.
  fs::rename(cache.FileFor(key), cache.FileFor(other));
  EXPECT_FALSE(cache.Read(other));
}
