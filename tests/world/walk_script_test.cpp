// The walk script command against the real binary: it reaches a neighbouring room and comes
// back by walking, and a walk that cannot arrive fails after its time, naming where it stuck.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

TEST(WalkScript, WalksIntoTheNextRoomAndBackOrFailsNamingWhereItStuck) {
  testing_support::RunResult r = testing_support::RunGameScript("walk.script");
  ASSERT_EQ(r.status, 0) << r.Output();
  std::vector<nlohmann::json> walks;
  for (const auto& l : r.JsonLines())
    if (l.contains("walk")) walks.push_back(l);
  ASSERT_EQ(walks.size(), 2u) << r.Output();
  EXPECT_EQ(walks[0]["walk"], "node:Rooms/#1/#0/Spawnpoint.position");
  EXPECT_EQ(walks[0]["reached"].size(), 3u);
  EXPECT_GT(walks[1]["seconds"].get<double>(), 1.0) << "walking takes game time";

  r = testing_support::RunGameScript("walk_stuck.script");
  ASSERT_EQ(r.status, 1) << r.Output();
  const std::string out = r.Output();
  EXPECT_NE(out.find("did not reach [0.00, 0.95, 900.00] within 3"), std::string::npos) << out;
  EXPECT_NE(out.find("stuck at ["), std::string::npos) << out;
  EXPECT_NE(out.find(" in Rooms/"), std::string::npos) << out;
}
