/*
 * Hands out clips for sound recipes at once and fills them later, from a fitting cache file or
 * else by synthesis. Clips queues a task holding the pending clips; a worker, a sliced call or the
 * caller itself then runs Make, which fills them and stores the samples on disk. One mutex guards
 * the queue, the map of clips, the counters and the measured rates, and it is released while a
 * recipe is being made. Warnings that arise during the work are collected under it and logged by
 * the calls that flush them.
 */
#include "engine/audio/sound_library.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include "engine/audio/synthesizer.h"
#include "engine/core/cache_file.h"
#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// ReadCache refuses a file that starts with other bytes, so changing these along with the layout
// retires the files written before.
constexpr char kMagic[8] = {'Q', 'S', 'N', 'D', 'P', 'C', 'M', '1'};

// Written and read as raw memory, so field order and sizes are the file format: 32 bytes, then the
// samples of each variant in turn, then an 8-byte checksum. Two variants of 48000 frames take 32 +
// 2 * 96000 + 8 = 192040 bytes.
struct CacheHeader {
  char magic[8];
  uint64_t hash;
  uint32_t sampleRate;
  uint32_t variants;
  uint64_t frames;  // per variant
};

// Passing an earlier result as h continues the sum over another block, which is how the header and
// the variants end in one checksum. Reader and writer must feed the blocks in the same order.
uint64_t Fnv(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

SoundLibrary::SoundLibrary() : SoundLibrary(Options{}) {}

// Sliced mode wins over any thread count. The workers start in the body, when the members they use
// are constructed, whatever order the class declares them in.
SoundLibrary::SoundLibrary(Options options) : options_(std::move(options)) {
  int threads = options_.threads;
  if (options_.sliced) {
    sliced_ = true;
    threads = 0;
  }
  // hardware_concurrency may return 0 when the count is unknown; the clamp still gives one worker
  // then, and 16 cores give 4.
  if (threads < 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  if (!options_.diskCache.empty()) RemoveStaleTemporaries();
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

int SoundLibrary::RemoveStaleTemporaries(fs::file_time_type::duration olderThan) const {
  std::error_code ec;
  int removed = 0;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(options_.diskCache, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().native().find(".qsnd.tmp") == std::string::npos) continue;
    std::error_code timeError;
    const auto written = fs::last_write_time(it->path(), timeError);
    if (timeError || now - written < olderThan) continue;
    if (fs::remove(it->path(), timeError)) ++removed;
  }
  if (removed) Log::Info("sound cache: removed " + std::to_string(removed) + " temporary file(s) of interrupted writes");
  return removed;
}

// Workers leave their loop only once the queue is empty, so the joins also wait for the recipes
// still queued.
SoundLibrary::~SoundLibrary() {
  if (shared == this) shared = nullptr;
  // Without workers nothing else would ever fill what is still queued.
  if (sliced_) MakeQueued(std::numeric_limits<double>::infinity());
  {
    // Set under the mutex, so a worker that has just tested its condition and is about to sleep
    // cannot miss both the change and the notify.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (auto& w : workers_) w.join();
}

fs::path SoundLibrary::DefaultCacheFolder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return fs::path(xdg) / "quarnel" / "sounds";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / "quarnel" / "sounds";
  return {};
}

// Sixteen digits with leading zeros plus the ending make 21 characters, the shape PruneCache looks
// for.
fs::path SoundLibrary::CacheFile(uint64_t hash) const {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.qsnd", static_cast<unsigned long long>(hash));
  return options_.diskCache / name;
}

// The map entry is made before any sound exists, so a second request gets the same clips even
// while they are pending. With zero threads the recipe is made before the call returns.
std::vector<AudioClipPtr> SoundLibrary::Clips(const SoundRecipe& recipe) {
  FlushWarnings();
  std::unique_lock lock(mutex_);
  if (auto it = made_.find(recipe.hash); it != made_.end()) {
    ++stats_.reused;
    return it->second;
  }
  Task task{recipe, {}};
  std::vector<AudioClipPtr> out;
  // The callbacks keep the hash and look the task up by it, because the task itself moves within
  // the queue and out of it.
  const uint64_t hash = recipe.hash;
  for (int v = 0; v < recipe.variants; ++v) {
    auto clip = AudioClip::Pending(VariantClipName(recipe, v), AudioClip::Format::Int16, recipe.sampleRate, recipe.frames());
    // The library outlives its pending clips: it makes every queued recipe before it goes.
    clip->SetProducer([this, hash] { Want(hash); },
                      sliced_ ? std::function<void()>([this, hash] { MakeNow(hash); }) : std::function<void()>());
    task.clips.push_back(clip);
    out.push_back(clip);
  }
  made_[recipe.hash] = out;
  if (sliced_) {
    queue_.push_back(std::move(task));
    ++requested_;
  } else if (workers_.empty()) {
    // Make and FlushWarnings lock the mutex themselves, and it is not recursive.
    lock.unlock();
    Make(task);
    FlushWarnings();
  } else {
    queue_.push_back(std::move(task));
    lock.unlock();
    work_.notify_one();
  }
  return out;
}

void SoundLibrary::WaitAll() {
  if (sliced_) {
    MakeQueued(std::numeric_limits<double>::infinity());
    return;
  }
  {
    std::unique_lock lock(mutex_);
    // Both tests are needed: a recipe being made has left the queue and shows only in busy_.
    idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
  }
  FlushWarnings();
}

float SoundLibrary::MakeQueued(double budgetSeconds, double longestSeconds) {
  return MakeSliced(budgetSeconds, false, longestSeconds);
}

float SoundLibrary::MakeWanted(double budgetSeconds) {
  return MakeSliced(budgetSeconds, true, std::numeric_limits<double>::infinity());
}

// Multiplies the length of all variants by the slowest rate seen for reading or synthesis. At the
// starting rates two variants of 3 s, 6 s of sound, are expected to take 0.03 s to synthesize or
// 0.0006 s to read.
double SoundLibrary::ExpectedSeconds(const Task& task) const {
  const double clipSeconds = static_cast<double>(task.recipe.frames()) * task.recipe.variants / task.recipe.sampleRate;
  std::error_code ec;
  const bool stored = !options_.diskCache.empty() && fs::exists(CacheFile(task.recipe.hash), ec);
  return clipSeconds * (stored ? readRate_ : synthesisRate_);
}

// Each task is taken under the lock and made without it, so Clips and Want can change the queue
// meanwhile; the search therefore starts at the front again every time.
float SoundLibrary::MakeSliced(double budgetSeconds, bool wantedOnly, double longestSeconds) {
  if (!sliced_) return 1.f;
  const auto start = std::chrono::steady_clock::now();
  bool first = true;
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      // The budget is tested only between recipes, so a call can overrun it by the length of its
      // last one.
      if (!first && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= budgetSeconds)
        break;
      // Wanted recipes stand at the front of the queue and are made whatever they cost.
      auto it = queue_.begin();
      // Recipes too long for this call are passed over but stay queued, so a short one behind them
      // still gets its turn.
      if (!wantedOnly)
        while (it != queue_.end() && !it->wanted && ExpectedSeconds(*it) > longestSeconds) ++it;
      if (it == queue_.end() || (wantedOnly && !it->wanted)) break;
      task = std::move(*it);
      queue_.erase(it);
    }
    first = false;
    Make(task);
  }
  FlushWarnings();
  std::lock_guard lock(mutex_);
  if (wantedOnly) {
    const auto waiting = std::count_if(queue_.begin(), queue_.end(), [](const Task& t) { return t.wanted; });
    if (waiting == 0) return 1.f;
    // wanted_ is not lowered when a recipe is made: three wanted with one still waiting gives 2/3.
    return static_cast<float>(wanted_ - waiting) / static_cast<float>(wanted_);
  }
  if (queue_.empty()) return 1.f;
  return static_cast<float>(requested_ - static_cast<int>(queue_.size())) / static_cast<float>(requested_);
}

// Workers and sliced calls search from the front, so moving a task up is enough to hurry it. In a
// queue of wanted B, then A and C, wanting C gives B, C, A.
void SoundLibrary::Want(uint64_t hash) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(queue_.begin(), queue_.end(), [hash](const Task& t) { return t.recipe.hash == hash; });
  if (it == queue_.end() || it->wanted) return;  // made, being made, or wanted already
  Task task = std::move(*it);
  queue_.erase(it);
  task.wanted = true;
  if (sliced_) ++wanted_;
  // Behind the recipes wanted before it, ahead of the rest.
  auto at = std::find_if(queue_.begin(), queue_.end(), [](const Task& t) { return !t.wanted; });
  queue_.insert(at, std::move(task));
}

// Makes one recipe on the calling thread, ahead of the whole queue. A task no longer queued is
// made or being made, and the call returns at once.
void SoundLibrary::MakeNow(uint64_t hash) {
  Task task;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(queue_.begin(), queue_.end(), [hash](const Task& t) { return t.recipe.hash == hash; });
    if (it == queue_.end()) return;
    task = std::move(*it);
    queue_.erase(it);
  }
  Make(task);
  FlushWarnings();
}

bool SoundLibrary::AllMade() const {
  std::lock_guard lock(mutex_);
  return queue_.empty() && busy_ == 0;
}

// Counts recipes, not clips, and made_ includes the pending ones: 8 requested with 1 queued and 1
// being made gives 0.75.
float SoundLibrary::Progress() const {
  std::lock_guard lock(mutex_);
  if (queue_.empty() && busy_ == 0) return 1.f;
  const size_t total = made_.size();
  const size_t left = queue_.size() + static_cast<size_t>(busy_);
  return total ? static_cast<float>(total - std::min(left, total)) / static_cast<float>(total) : 1.f;
}

// The scan holds the lock because it looks names up in made_; the deleting is done after it.
// Recipes still pending are in made_ too, so their files stay.
int SoundLibrary::PruneCache() const {
  if (options_.diskCache.empty()) return 0;
  std::vector<fs::path> old;
  {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    for (fs::directory_iterator it(options_.diskCache, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // Only the files this library names: <16 hex digits>.qsnd.
      if (name.size() != 21 || name.substr(16) != ".qsnd" || name.find_first_not_of("0123456789abcdef") < 16) continue;
      // Only 16 hex digits get this far, so stoull can neither throw nor overflow.
      const uint64_t hash = std::stoull(name.substr(0, 16), nullptr, 16);
      if (!made_.count(hash)) old.push_back(it->path());
    }
  }
  int removed = 0;
  for (const fs::path& f : old) {
    std::error_code ec;
    if (fs::remove(f, ec)) ++removed;
  }
  if (removed) Log::Info("sound cache: removed " + std::to_string(removed) + " clip file(s) of recipes the content no longer has");
  return removed;
}

SoundLibrary::Stats SoundLibrary::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void SoundLibrary::WorkerLoop() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to make
      task = std::move(queue_.front());
      queue_.pop_front();
      // Raised in the same locked block that pops the task, so WaitAll and AllMade never see it in
      // neither place.
      ++busy_;
    }
    Make(task);
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
    idle_.notify_all();
  }
}

// Must be called without the mutex. The clips are filled before the file is written, so whoever
// waits for the sound does not wait for the disk.
void SoundLibrary::Make(Task& task) {
  const auto started = std::chrono::steady_clock::now();
  const double clipSeconds = static_cast<double>(task.recipe.frames()) * task.recipe.variants / task.recipe.sampleRate;
  // Seconds of work per second of sound: 0.03 s spent on 6 s gives 0.005. The floor keeps a tiny
  // length from blowing up the quotient.
  auto rate = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / std::max(clipSeconds, 1e-3);
  };
  const CacheRead read = ReadCache(task);
  if (read == CacheRead::Read) {
    const double r = rate();
    std::lock_guard lock(mutex_);
    ++stats_.fromDisk;
    // Keeping the maximum makes the estimates cautious: one slow read raises them for the rest of
    // the library's life.
    readRate_ = std::max(readRate_, r);
    return;
  }
  if (read == CacheRead::Refused) {
    std::lock_guard lock(mutex_);
    ++stats_.refused;
    warnings_.push_back("sound cache: " + CacheFile(task.recipe.hash).string() + " is damaged or not this recipe's; the sound " +
                        task.recipe.name + " is made again");
  }
  std::vector<std::vector<int16_t>> pcm;
  for (int v = 0; v < task.recipe.variants; ++v) {
    try {
      pcm.push_back(ToPcm16(SynthesizeVariant(task.recipe, v)));
    } catch (const std::exception& e) {
      // A checked recipe does not throw; running out of memory might. Leave silence.
      std::lock_guard lock(mutex_);
      warnings_.push_back("sound " + task.recipe.name + ": synthesis failed: " + e.what());
      pcm.push_back(std::vector<int16_t>(task.recipe.frames(), 0));
    }
    // Passed without a move, because WriteCache still needs the samples.
    task.clips[static_cast<size_t>(v)]->Fill(pcm.back());
  }
  WriteCache(task, pcm);
  const double r = rate();
  std::lock_guard lock(mutex_);
  ++stats_.synthesized;
  synthesisRate_ = std::max(synthesisRate_, r);
}

SoundLibrary::CacheRead SoundLibrary::ReadCache(const Task& task) {
  if (options_.diskCache.empty()) return CacheRead::Missing;
  std::ifstream in(CacheFile(task.recipe.hash), std::ios::binary);
  if (!in) return CacheRead::Missing;
  constexpr CacheRead kRefused = CacheRead::Refused;
  CacheHeader h{};
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return kRefused;
  const uint64_t frames = task.recipe.frames();
  // Checked before the buffers are allocated, so their sizes match the recipe and a damaged count
  // cannot ask for a huge block.
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.hash != task.recipe.hash ||
      h.sampleRate != static_cast<uint32_t>(task.recipe.sampleRate) ||
      h.variants != static_cast<uint32_t>(task.recipe.variants) || h.frames != frames)
    return kRefused;
  std::vector<std::vector<int16_t>> pcm(h.variants, std::vector<int16_t>(frames));
  uint64_t sum = Fnv(&h, sizeof h);
  for (auto& p : pcm) {
    if (!in.read(reinterpret_cast<char*>(p.data()), static_cast<std::streamsize>(p.size() * 2))) return kRefused;
    sum = Fnv(p.data(), p.size() * 2, sum);
  }
  uint64_t stored = 0;
  if (!in.read(reinterpret_cast<char*>(&stored), sizeof stored) || stored != sum) return kRefused;
  // Anything past the checksum is not a file this library wrote.
  if (in.peek() != std::char_traits<char>::eof()) return kRefused;
  // The clips are touched only after every check has passed, so after a refusal they are still
  // pending and Make can synthesize into them.
  for (size_t v = 0; v < pcm.size(); ++v) task.clips[v]->Fill(std::move(pcm[v]));
  return CacheRead::Read;
}

void SoundLibrary::WriteCache(const Task& task, const std::vector<std::vector<int16_t>>& pcm) {
  if (options_.diskCache.empty()) return;
  std::error_code ec;
  fs::create_directories(options_.diskCache, ec);
  const fs::path file = CacheFile(task.recipe.hash);
  // A unique temporary name, then a rename: readers never see half a file, even across
  // processes sharing the cache.
  CacheHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.hash = task.recipe.hash;
  h.sampleRate = static_cast<uint32_t>(task.recipe.sampleRate);
  h.variants = static_cast<uint32_t>(pcm.size());
  h.frames = task.recipe.frames();
  const bool ok = cache_file::WriteReplacing(file, [&](std::ostream& out) {
    uint64_t sum = Fnv(&h, sizeof h);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    for (const auto& p : pcm) {
      out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size() * 2));
      sum = Fnv(p.data(), p.size() * 2, sum);
    }
    out.write(reinterpret_cast<const char*>(&sum), sizeof sum);
  });
  if (!ok) {
    std::lock_guard lock(mutex_);
    if (!warnedDisk_) warnings_.push_back("sound cache: cannot write " + file.string() + "; sounds are made again at every start");
    warnedDisk_ = true;
  }
}

// Swaps the list out under the lock and logs afterwards, so no logging happens with the mutex
// held.
void SoundLibrary::FlushWarnings() {
  std::vector<std::string> pending;
  {
    std::lock_guard lock(mutex_);
    pending.swap(warnings_);
  }
  for (auto& w : pending) Log::Warning(w);
}

}  // namespace engine
