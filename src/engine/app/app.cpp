#include "engine/app/app.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <time.h>

#include "engine/app/script_runner.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/metrics.h"
#include "engine/core/scene_events.h"
#include "engine/core/startup_timeline.h"
#include "engine/platform/platform.h"

namespace engine {

namespace {
App* gApp = nullptr;
App::HostFactory& WindowFactory() {
  static App::HostFactory factory;
  return factory;
}
volatile std::sig_atomic_t gSignalled = 0;
// The main thread's own CPU time: on a shared machine wall time swings with the others' load,
// this far less. Zero where the platform has no such clock.
double ThreadCpuSeconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(__EMSCRIPTEN__)
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
#else
  return 0;
#endif
}
void OnSignal(int) { gSignalled = 1; }
}  // namespace

App* App::current() { return gApp; }

std::string App::Version() { return QUARNEL_VERSION; }

App::App(AppOptions options) : options_(std::move(options)), prefs_(std::make_unique<Prefs>()) {
  gApp = this;
}

App::~App() {
  // Runs while the scene, the host and the profile still exist, because quitting notifies the
  // first and saves the last.
  Shutdown();
  // The scene goes before the services its components may still use while being destroyed.
  scene_.reset();
  host_.reset();
  // Cleared only if it still points here; a newer App may have taken its place.
  if (gApp == this) gApp = nullptr;
}

void App::AddSubsystem(std::string name, SetupStep install) {
  subsystems_.emplace_back(std::move(name), std::move(install));
}

void App::SetSceneBuilder(SetupStep build) { sceneBuilder_ = std::move(build); }

void App::SetWindowHostFactory(HostFactory factory) { WindowFactory() = std::move(factory); }

int App::LoadAndBuild() {
  // The profile first: a damaged one recovers inside Prefs and never stops start-up. Another
  // game running on it does: one of the two would lose its progress to the other's saves.
  const std::filesystem::path profile = Prefs::ResolveLinks(
      options_.profilePath.empty() ? Prefs::DefaultPath() : std::filesystem::path(options_.profilePath));
  std::string lockError;
  if (!profileLock_.Acquire(profile, &lockError)) {
    std::cerr << "quarnel: " << lockError << "; this one exits without touching it\n";
    return 1;
  }
  prefs_ = std::make_unique<Prefs>(profile);
  prefs_->RemoveStaleTemporaries();
  try {
    content_.Open(options_.contentDir);
    content_.LoadAll();
  } catch (const ContentError& e) {
    std::cerr << "quarnel: content error: " << e.what() << "\n";
    return 1;
  }
  std::string error;
  const auto strings = std::filesystem::path(options_.contentDir) / "strings";
  if (std::filesystem::exists(strings) && !strings_.LoadFolder(strings, &error)) {
    std::cerr << "quarnel: content error: " << error << "\n";
    return 1;
  }
  strings_.SetLanguage(options_.language.empty() ? Localization::SystemLanguage() : options_.language);
  StartupTimeline::Mark("contentLoaded");

  scene_ = std::make_unique<Scene>();
  scene_->random().Seed(options_.seed ? *options_.seed : static_cast<uint64_t>(std::time(nullptr)));
  if (options_.startDate)
    if (auto when = LocalDateTime::ParseIso(*options_.startDate)) scene_->clock().Set(*when, scene_->time().realTime);
  scene_->SetService<App>(this);
  scene_->UsePrefs(prefs_.get());
  scene_->UseLocalization(&strings_);
  scene_->SetService<ContentDb>(&content_);
  scene_->UseBindings(&bindings_);
  scene_->UseInspection(&inspection_);

  // The host before the subsystems: a window brings the GL context the renderer needs.
  if (!options_.headless && WindowFactory()) {
    host_ = WindowFactory()(*this);
    std::string hostError;
    if (host_ && !host_->Open(*this, &hostError)) {
      std::cerr << "quarnel: cannot open a window (" << hostError << ")\n";
      host_.reset();
    }
  }
  if (!host_) {
    if (!options_.headless)
      std::cerr << "quarnel: running the headless loop in real time instead (Ctrl+C quits)\n";
    const bool pace = !options_.headless && options_.scriptPath.empty();
    host_ = std::make_unique<HeadlessHost>(options_.fps, pace);
    host_->Open(*this, &error);
  }
  StartupTimeline::Mark("hostOpen");
  for (auto& [name, install] : subsystems_) {
    try {
      install(*this);
    } catch (const ContentError& e) {
      std::cerr << "quarnel: content error: " << e.what() << "\n";
      return 1;
    } catch (const std::exception& e) {
      std::cerr << "quarnel: cannot start " << name << ": " << e.what() << "\n";
      return 1;
    }
  }
  StartupTimeline::Mark("subsystemsInstalled");
  if (sceneBuilder_) {
    try {
      sceneBuilder_(*this);
    } catch (const ContentError& e) {
      std::cerr << "quarnel: content error: " << e.what() << "\n";
      return 1;
    }
  }
  StartupTimeline::Mark("sceneBuilt");
  return 0;
}

int App::Boot() {
  if (options_.benchmarkSteps) Metrics::SetRecording(true);
  if (int status = LoadAndBuild(); status != 0) return status;
  SceneEvents::RaiseSceneLoaded(*scene_);  // templates holding baked light merge their maps again
  scene_->RunPendingStarts();
  StartupTimeline::Mark("booted");
  return 0;
}

int App::Run() {
  // Past a file-size limit (ulimit -f) a write fails with EFBIG, which the save reports like a
  // full disk, instead of the signal ending the game on the spot.
  std::signal(SIGXFSZ, SIG_IGN);
  if (int status = Boot(); status != 0) return status;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  int status = 0;
  if (!options_.scriptPath.empty()) {
    ScriptRunner runner(*this, std::cout, std::cerr);
    status = runner.RunFile(options_.scriptPath);
  } else {
    status = RunLoop();
  }
  if (options_.benchmarkSteps) PrintBenchmark();
  Shutdown();
  if (finalSaveFailed_ && status == 0) status = kExitSaveFailed;
  return status;
}

void App::PrintBenchmark() const {
  if (frameSeconds_.empty()) return;
  std::vector<double> sorted = frameSeconds_;
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * sorted.size()))] * 1e3; };
  double total = 0;
  for (double s : sorted) total += s;
  const Time& t = scene_->time();
  nlohmann::json j = {{"frames", sorted.size()},
                      {"steps", t.stepCount},
                      {"frameMsMean", total * 1e3 / sorted.size()},
                      {"frameMsP50", at(0.5)},
                      {"frameMsP99", at(0.99)},
                      {"frameMsMax", sorted.back() * 1e3},
                      {"stepMsMean", t.stepCount ? total * 1e3 / t.stepCount : 0.0},
                      {"fasterThanRealTime", total > 0 ? t.realTime / total : 0.0},
                      {"cpuFasterThanRealTime", frameCpuSeconds_ > 0 ? t.realTime / frameCpuSeconds_ : 0.0}};
  // What the game timed itself, such as each room change.
  for (const auto& [name, samples] : Metrics::All()) {
    if (samples.empty()) continue;
    std::vector<double> m = samples;
    std::sort(m.begin(), m.end());
    auto q = [&](double f) { return m[std::min(m.size() - 1, static_cast<size_t>(f * m.size()))] * 1e3; };
    j[name] = {{"count", m.size()}, {"msP50", q(0.5)}, {"msP99", q(0.99)}, {"msMax", m.back() * 1e3}};
  }
  std::cout << nlohmann::json{{"benchmark", j}}.dump() << "\n";
}

int App::RunLoop() {
  uint64_t frames = 0;
  platform::RunMainLoop([this, &frames] {
    if (quitting_) return false;
    if (options_.frames && frames >= *options_.frames) return false;
    if (options_.benchmarkSteps && scene_->time().stepCount >= *options_.benchmarkSteps) return false;
    if (!prepared_) {
      // Start-up work that could not run on threads, in slices that keep the page responsive.
      const float progress = Prepare(kStartSliceSeconds);
      platform::ShowStartProgress(progress);
      if (progress < 1.f) return true;
      prepared_ = true;
      StartupTimeline::Mark("prepared");
    }
    RunFrame();
    ++frames;
    if (quitting_ && platform::kBrowser) Shutdown();  // the page's loop never returns here
    return true;
  });
  if (!options_.screenshotPath.empty()) {
    std::string error;
    if (!host_->Screenshot(options_.screenshotPath, &error)) {
      std::cerr << "quarnel: screenshot failed: " << (error.empty() ? "no window" : error) << "\n";
      return 1;
    }
  }
  return 0;
}

void App::AddPreparation(PrepareStep step) { preparations_.push_back(std::move(step)); }

// Shares one time budget among the steps in order and returns their mean progress: two steps at 1
// and 0.5 give 0.75. A step reached after the budget is spent is still called with 0, because its
// progress is needed for the mean.
float App::Prepare(double budgetSeconds) {
  if (preparations_.empty()) return 1.f;
  const auto start = std::chrono::steady_clock::now();
  float total = 0;
  for (auto& step : preparations_) {
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += std::clamp(step(std::max(budgetSeconds - spent, 0.0)), 0.f, 1.f);
  }
  return total / static_cast<float>(preparations_.size());
}

namespace {

// Debug and sanitizer builds check the scene's bookkeeping after every frame of the game, not
// only in the tests' fixtures: a broken link between nodes, components and handles stops at the
// frame that broke it, naming what is wrong.
void CheckSceneAfterFrame([[maybe_unused]] const Scene& scene) {
#if defined(QUARNEL_CHECKS)
  const std::vector<std::string> problems = scene.Validate();
  if (problems.empty()) return;
  std::string all = "the scene's bookkeeping is broken after a frame:";
  for (const std::string& p : problems) all += "\n  " + p;
  AssertFailed("scene.Validate().empty()", all.c_str(), __FILE__, __LINE__);
#endif
}

}  // namespace

void App::RunFrame() {
  if (quitting_) return;
  const double dt = host_->BeginFrame();
  if (!preparations_.empty()) Prepare(kFrameSliceSeconds);  // work asked for after start-up
  if (options_.benchmarkSteps) {
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpuSeconds();
    scene_->Frame(dt);
    frameSeconds_.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    frameCpuSeconds_ += ThreadCpuSeconds() - cpu0;
    if (scene_->time().stepCount >= *options_.benchmarkSteps && !options_.scriptPath.empty()) Quit();
  } else {
    scene_->Frame(dt);
  }
  CheckSceneAfterFrame(*scene_);
  host_->EndFrame();
  if (options_.startupTimes && !startupReported_ && (!host_->hasWindow() || StartupTimeline::Marked("fullPictureShown")))
    ReportStartup();
  if (quitNoticeUntil_ >= 0 && (scene_->time().realTime >= quitNoticeUntil_ || gSignalled)) FinishQuit();
  else if (gSignalled || scene_->quitRequested()) Quit();
  if constexpr (platform::kBrowser) SaveSoon();
}

void App::ReportStartup() {
  startupReported_ = true;
  StartupTimeline::Mark("reported");
  std::cout << nlohmann::json{{"startup", StartupTimeline::Report()}}.dump() << "\n" << std::flush;
  Quit();
}

void App::SaveSoon() {
  // A browser may end a page without a word (a phone discarding a background tab, a reload
  // that outruns the store), so a changed profile is written within a moment, not only when
  // the page hides or closes.
  if (quitting_ || !prefs_->dirty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextSaveSoon_) return;
  // A save that failed (the store full, say) is tried again less often; its notice is up already.
  const bool saved = prefs_->Save();
  // The wait counts from the start of this attempt, whether or not it succeeded, so a failing
  // store is not hit every frame.
  nextSaveSoon_ = now + std::chrono::seconds(saved ? kSaveSoonSeconds : kSaveSoonRetrySeconds);
}

void App::SetBackground(bool background) {
  if (!scene_) return;
  // Notifies first, so that whatever components write to the profile in response is included in
  // the save.
  scene_->NotifyApplicationPause(background);
  if (background && prefs_->dirty()) prefs_->Save();
}

void App::Quit() {
  if (quitting_ || !scene_) return;
  if (quitNoticeUntil_ >= 0) {  // closed again while the notice is up
    FinishQuit();
    return;
  }
  scene_->NotifyApplicationQuit();
  if (!prefs_->dirty() || prefs_->Save()) {
    quitting_ = true;
    return;
  }
  // The game just played is only in memory. The player is told before the app closes where
  // there is a screen to tell it on (the save notice is up already); a run without one says
  // so on stderr and in its exit status.
  finalSaveFailed_ = true;
  std::cerr << "quarnel: the profile " << prefs_->file().string() << " could not be saved as the game closed ("
            << prefs_->saveStatus().lastError << "); what was played since the last good save is lost\n";
  if (!options_.headless && !platform::kBrowser && host_ && !shutDown_) {
    scene_->time().timeScale = 0.f;
    quitNoticeUntil_ = scene_->time().realTime + kQuitNoticeSeconds;
    return;
  }
  quitting_ = true;
}

void App::FinishQuit() {
  // One more try at the end of the notice: the disk may have room again.
  if (prefs_->dirty() && prefs_->Save()) finalSaveFailed_ = false;
  quitNoticeUntil_ = -1;
  quitting_ = true;
}

void App::Shutdown() {
  // Both Run and the destructor call this, so the second call has to do nothing.
  if (shutDown_) return;
  shutDown_ = true;
  // Quits only if nothing has done so yet, and before the host closes, so components get their
  // notification while the host is still open.
  if (scene_ && !quitting_) Quit();
  if (host_) host_->Close();
}

}  // namespace engine
