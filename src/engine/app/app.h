#pragma once
// The application: command line, content, the scene and its services, the host that drives
// frames, automation, and an orderly quit that flushes the profile.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/host.h"
#include "engine/app/options.h"
#include "engine/content/content_db.h"
#include "engine/core/bindings.h"
#include "engine/core/inspection.h"
#include "engine/core/localization.h"
#include "engine/core/prefs.h"
#include "engine/core/profile_lock.h"
#include "engine/core/scene.h"

namespace engine {

class App {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  static App* current();

  const AppOptions& options() const { return options_; }
  Scene& scene() { return *scene_; }
  Prefs& prefs() { return *prefs_; }
  Localization& strings() { return strings_; }
  ContentDb& content() { return content_; }
  Bindings& bindings() { return bindings_; }
  Inspection& inspection() { return inspection_; }
  Host& host() { return *host_; }
  bool devMode() const { return options_.dev; }
  static std::string Version();

  // ---- set-up, in the order Run() calls them
  // Game code registers component types, asset types and the scene builder before Run().
  using SetupStep = std::function<void(App&)>;
  void AddSubsystem(std::string name, SetupStep install);  // engine services, in order added
  void SetSceneBuilder(SetupStep build);                    // builds the scene from content
  // Platform hosts with a window register a factory; without one, play runs headless.
  using HostFactory = std::function<std::unique_ptr<Host>(App&)>;
  static void SetWindowHostFactory(HostFactory factory);

  // Work the platform may have to do in slices on the main thread (no worker threads): each
  // step does what fits in `budgetSeconds` and returns its progress, 1 when it has nothing
  // left. The loop runs them to the end before the first frame (showing the progress), and
  // with a small budget every frame after.
  using PrepareStep = std::function<float(double budgetSeconds)>;
  void AddPreparation(PrepareStep step);
  // Runs every step once within the budget; returns the mean progress.
  float Prepare(double budgetSeconds);
  // The start-up steps have all reached 1 and frames run.
  bool started() const { return prepared_; }

  // Whole run; returns the process exit status.
  int Run();
  // Only the start of a run: the profile, content, scene, subsystems and the scene's Starts.
  // Returns 0, or the exit status of a failed start. Tests then drive RunFrame themselves.
  int Boot();

  // ---- during the run
  void RunFrame();
  // The app goes to the background (true) or comes back (false): the app-pause hook, and the
  // profile is flushed on the way out.
  void SetBackground(bool background);
  // The app-quit hook runs and the profile is flushed; the loop ends after this frame. When
  // that last save fails, a window run stays open a few seconds more for the save notice
  // (another Quit, a second close, ends it at once), and the exit status is kExitSaveFailed.
  void Quit();
  bool quitting() const { return quitting_; }
  // The exit status of a run whose last save failed: the game just played is not on disk.
  static constexpr int kExitSaveFailed = 3;
  static constexpr double kQuitNoticeSeconds = 4.0;
  bool finalSaveFailed() const { return finalSaveFailed_; }

 private:
  int LoadAndBuild();
  void PrintBenchmark() const;
  int RunLoop();
  void Shutdown();

  AppOptions options_;
  ProfileLock profileLock_;  // before prefs_: released after the last save
  std::unique_ptr<Prefs> prefs_;
  Localization strings_;
  ContentDb content_;
  Bindings bindings_;
  Inspection inspection_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Host> host_;
  std::vector<std::pair<std::string, SetupStep>> subsystems_;
  SetupStep sceneBuilder_;
  std::vector<PrepareStep> preparations_;
  bool prepared_ = false;
  static constexpr double kStartSliceSeconds = 0.012;  // per animation frame before the menu
  static constexpr double kFrameSliceSeconds = 0.002;  // per frame of play
  void SaveSoon();
  void ReportStartup();
  bool startupReported_ = false;
  static constexpr int kSaveSoonSeconds = 1;  // at most one such save a second
  static constexpr int kSaveSoonRetrySeconds = 30;
  std::chrono::steady_clock::time_point nextSaveSoon_{};
  std::vector<double> frameSeconds_;  // wall time of each frame, when benchmarking
  double frameCpuSeconds_ = 0;        // the main thread's CPU time in those frames
  bool quitting_ = false;
  bool shutDown_ = false;
  bool finalSaveFailed_ = false;
  double quitNoticeUntil_ = -1;  // real time the closing notice ends; < 0 while none is up
  void FinishQuit();
};

}  // namespace engine
