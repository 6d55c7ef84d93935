#include "test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/core/scene.h"
#include "game_base/layers.h"

namespace testing_support {

namespace {
// Every test sees the game's layer table, as the game binary does from its first line.
[[maybe_unused]] const bool kGameLayers = (quarnel::layers::RegisterGameLayers(), true);

// Tests synthesize into a sound cache of their own in the build tree, shared by the test
// processes of one build and by the game binaries they start, never the user's own cache:
// results must not depend on what the machine played before.
[[maybe_unused]] const bool kOwnSoundCache = (::setenv("XDG_CACHE_HOME", QUARNEL_TEST_CACHE_DIR, 1), true);

// The folders TempDir made, removed when the test process ends.
struct TempDirs {
  std::mutex mutex;
  std::vector<std::filesystem::path> made;
  const pid_t owner = ::getpid();  // a forked child that exits must not take them along
  ~TempDirs() {
    if (::getpid() != owner) return;
    std::error_code ec;
    for (const auto& d : made) std::filesystem::remove_all(d, ec);
  }
};
TempDirs& Made() {
  static TempDirs dirs;
  return dirs;
}
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
}  // namespace

std::filesystem::path TempDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() /
             ("quarnel-" + tag + "-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir);
  std::lock_guard lock(Made().mutex);
  Made().made.push_back(dir);
  return dir;
}

void ExpectSoundScene(const engine::Scene& scene) {
  static const engine::Scene* reported = nullptr;
  if (reported == &scene) return;
  const std::vector<std::string> problems = scene.Validate();
  if (problems.empty()) return;
  reported = &scene;
  std::string text;
  for (const auto& p : problems) text += "\n  " + p;
  ADD_FAILURE() << "the scene is unsound after frame " << scene.time().frameCount << ":" << text;
}

std::vector<nlohmann::json> RunResult::JsonLines() const {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind('{', 0) != 0) continue;
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object()) lines.push_back(std::move(j));
  }
  return lines;
}

RunResult LaunchGame(const std::vector<std::string>& args, std::filesystem::path dir,
                     std::optional<uint64_t> fileSizeLimit) {
  RunResult r;
  r.dir = dir.empty() ? TempDir("game") : dir;
  const std::string outPath = (r.dir / "out.txt").string(), errPath = (r.dir / "err.txt").string();
  const std::string where = r.dir.string();
  // Everything the child needs is made before the fork: between fork and exec only plain
  // system calls run, as another thread of this process may hold a lock.
  std::vector<std::string> words{QUARNEL_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(where.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    if (fileSizeLimit) {
      const struct rlimit limit {static_cast<rlim_t>(*fileSizeLimit), static_cast<rlim_t>(*fileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "could not start " << QUARNEL_BINARY;
    return r;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  if (r.status == 127 || r.status == 126) ADD_FAILURE() << "could not run " << QUARNEL_BINARY << " in " << where;
  return r;
}

RunResult RunGameScript(const std::string& script, const GameScript& options) {
  const std::filesystem::path file = std::filesystem::path(script).is_absolute()
                                         ? std::filesystem::path(script)
                                         : std::filesystem::path(QUARNEL_SOURCE_DIR) / "tests/scripts" / script;
  const std::filesystem::path profile =
      options.profile.empty() ? TempDir(file.stem().string()) / "profile.json" : options.profile;
  std::vector<std::string> args{"--headless", "--seed", std::to_string(options.seed), "--lang", "en"};
  args.insert(args.end(), options.args.begin(), options.args.end());
  args.insert(args.end(), {"--profile", profile.string(), "--script", file.string()});
  // The run's folder is the profile's, unless that is no folder (a test of a save that fails).
  std::error_code ec;
  const std::filesystem::path where =
      std::filesystem::is_directory(profile.parent_path(), ec) ? profile.parent_path() : TempDir("run");
  RunResult r = LaunchGame(args, where, options.fileSizeLimit);
  r.profile = profile;
  return r;
}

RunResult RunAppScript(const AppScript& script) {
  RunResult r;
  r.dir = TempDir("script");
  r.profile = script.profile.empty() ? r.dir / "profile.json" : script.profile;
  std::ofstream(r.dir / "test.script") << script.script;
  engine::AppOptions o;
  o.headless = true;
  o.seed = 1;
  o.language = "en";
  o.contentDir = script.content.empty() ? std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/content/valid"
                                        : script.content.string();
  o.profilePath = r.profile.string();
  o.scriptPath = (r.dir / "test.script").string();
  engine::App app(o);
  if (script.setUp) script.setUp(app);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.status = app.Run();
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  if (script.inspect) script.inspect(app);
  return r;
}

}  // namespace testing_support
