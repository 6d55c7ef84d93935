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
// How often the watching builder looks for jobs nobody woke it for: a tile waits at most this
// long before its build starts, against the 16.7 ms of a frame.
constexpr auto kWatchInterval = std::chrono::milliseconds(2);
}  // namespace

TileBuildQueue::TileBuildQueue(const NavMeshSettings& settings, int workers) : settings_(settings) {
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this, i] { Work(i == 0); });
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

void TileBuildQueue::Submit(std::vector<Job>& jobs, bool wake) {
  if (jobs.empty()) return;
  const size_t n = jobs.size();
  {
    std::lock_guard lock(mutex_);
    for (Job& job : jobs) jobs_[std::clamp<int>(job.rank, 0, kRanks - 1)].push_back(std::move(job));
    waiting_ += n;
  }
  jobs.clear();
  // Waking a sleeping builder from here stalled the game's thread for 2 to 4 ms in one change of
  // room in seven on a virtual machine, inside the wake-up call, with almost none of that time
  // on the thread's clock: the host ran the woken processor in the waker's place. The watching
  // builder finds the jobs on its own within kWatchInterval, and each builder that takes a job
  // wakes the next (see Work), so that cost falls on builders. Only a caller about to wait for
  // the builds wakes one itself.
  if (wake) jobReady_.notify_one();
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

void TileBuildQueue::Work(bool watching) {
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
      auto ready = [this] { return stopping_ || waiting_ > 0; };
      if (watching)
        while (!ready()) jobReady_.wait_for(lock, kWatchInterval);
      else
        jobReady_.wait(lock, ready);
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
