#include "engine/nav/tile_build_queue.h"

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace engine {

namespace {
constexpr int kBuilderNiceness = 5;  // a third of the main thread's share when they compete
}  // namespace

TileBuildQueue::TileBuildQueue(const NavMeshSettings& settings, int workers) : settings_(settings) {
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

TileBuildQueue::~TileBuildQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& q : jobs_) q.clear();
    waiting_ = 0;
  }
  jobReady_.notify_all();
  for (auto& t : threads_) t.join();
}

void TileBuildQueue::Submit(std::vector<Job>& jobs) {
  if (jobs.empty()) return;
  const size_t n = jobs.size();
  {
    std::lock_guard lock(mutex_);
    for (Job& job : jobs) jobs_[std::clamp<int>(job.rank, 0, kRanks - 1)].push_back(std::move(job));
    waiting_ += n;
  }
  jobs.clear();
  // One builder is woken here and each wakes the next while work is left (see Work). Waking
  // them all at once (up to twelve sleeping threads, after a change of room) stalled the main
  // thread for about 3 ms in one change of a hundred on a virtual machine: its thread lost the
  // processor with no switch the kernel counted, right after the wake-ups.
  jobReady_.notify_one();
}

void TileBuildQueue::TakeFinished(std::vector<Result>& out, bool wait) {
  std::unique_lock lock(mutex_);
  if (wait) resultReady_.wait(lock, [this] { return !results_.empty() || (waiting_ == 0 && building_ == 0); });
  for (auto& r : results_) out.push_back(std::move(r));
  results_.clear();
}

void TileBuildQueue::TakeAll(std::vector<Result>& out) {
  std::unique_lock lock(mutex_);
  resultReady_.wait(lock, [this] { return waiting_ == 0 && building_ == 0; });
  for (auto& r : results_) out.push_back(std::move(r));
  results_.clear();
}

size_t TileBuildQueue::busy() const {
  std::lock_guard lock(mutex_);
  return waiting_ + building_ + results_.size();
}

void TileBuildQueue::Work() {
#if defined(__linux__)
  // Builders yield to the game: on a machine with every core busy, a builder at the game's
  // priority took the main thread's core for whole frames after a change of room. Niceness is
  // per thread on Linux and Android.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kBuilderNiceness);
#endif
  for (;;) {
    Job job;
    bool more = false;
    {
      std::unique_lock lock(mutex_);
      jobReady_.wait(lock, [this] { return stopping_ || waiting_ > 0; });
      if (stopping_) return;
      auto& q = *std::find_if(std::begin(jobs_), std::end(jobs_), [](const auto& d) { return !d.empty(); });
      job = std::move(q.front());
      q.pop_front();
      --waiting_;
      ++building_;
      more = waiting_ > 0;
    }
    if (more) jobReady_.notify_one();  // the next builder, woken from here and not by the game
    const auto start = std::chrono::steady_clock::now();
    Result r;
    r.key = job.key;
    r.generation = job.generation;
    r.tile = BuildNavTile(settings_, job.input);
    r.input = std::move(job.input);
    r.buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
      std::lock_guard lock(mutex_);
      results_.push_back(std::move(r));
      --building_;
    }
    resultReady_.notify_all();
  }
}

}  // namespace engine
