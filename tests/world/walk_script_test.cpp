// The walk script command against the real binary: it reaches a neighbouring room and comes
// back by walking, and a walk that cannot arrive fails after its time, naming where it stuck.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

int RunScript(const std::string& script, const std::filesystem::path& dir, std::string& out) {
  const std::string cmd = std::string(QUARNEL_BINARY) + " --headless --seed 3 --lang en --profile " +
                          (dir / "profile.json").string() + " --script " + std::string(QUARNEL_SOURCE_DIR) +
                          "/tests/scripts/" + script + " > " + (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  std::ifstream f(dir / "out.txt");
  std::stringstream s;
  s << f.rdbuf();
  out = s.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(WalkScript, WalksIntoTheNextRoomAndBackOrFailsNamingWhereItStuck) {
  std::string out;
  ASSERT_EQ(RunScript("walk.script", testing_support::TempDir("walk"), out), 0) << out;
  std::vector<nlohmann::json> walks;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("{", 0) == 0 && nlohmann::json::parse(l).contains("walk")) walks.push_back(nlohmann::json::parse(l));
  ASSERT_EQ(walks.size(), 2u) << out;
  EXPECT_EQ(walks[0]["walk"], "node:Rooms/#1/#0/Spawnpoint.position");
  EXPECT_EQ(walks[0]["reached"].size(), 3u);
  EXPECT_GT(walks[1]["seconds"].get<double>(), 1.0) << "walking takes game time";

  ASSERT_EQ(RunScript("walk_stuck.script", testing_support::TempDir("walk"), out), 1) << out;
  EXPECT_NE(out.find("did not reach [0.00, 0.95, 900.00] within 3"), std::string::npos) << out;
  EXPECT_NE(out.find("stuck at ["), std::string::npos) << out;
  EXPECT_NE(out.find(" in Rooms/"), std::string::npos) << out;
}
