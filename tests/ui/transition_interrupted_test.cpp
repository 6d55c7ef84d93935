// A level transition interrupted at each of its moments by each thing that can come between:
// the app going to the background, a return to the main menu from the pause menu, a death and
// its Retry, and quitting. Whatever the moment, the game ends up with one screen shown that
// takes the input, no transition left running, and the level the profile says.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/prefs.h"
#include "test_support.h"

namespace {

using testing_support::RunGameScript;
using testing_support::RunResult;

struct Moment {
  const char* name;
  int frames;  // after the transition starts; at 60 fps its midpoint runs in frame 30, its black wait ends near 150
};
constexpr Moment kMoments[] = {{"Before", 5}, {"AtMidpoint", 30}, {"InWait", 90}, {"FadingBack", 165}};

enum class Interruption { Background, MainMenu, Retry, Quit };
constexpr const char* kInterruptionNames[] = {"Background", "MainMenu", "Retry", "Quit"};

std::string Script(const Moment& m, Interruption what) {
  std::string s =
      "prefs set \"Controls Card Shown\" 1\n"
      "press GUI/MainMenu/Play\n"
      "until UIManager.transitionsRunning == 0 within 30\n"
      "frames 90\n"
      "call UIManager.UILevelTransition \"Level 0.1\" true\n"
      "frames " + std::to_string(m.frames) + "\n";
  switch (what) {
    case Interruption::Background:
      s += "pause\nresume\n"
           "expect UIManager.inputScreen == \"PauseMenu\"\n"
           "press GUI/PauseMenu/Resume\n"
           "until UIManager.transitionsRunning == 0 within 30\n"
           "expect GameManager.currentLevel.levelNumber == \"Level 0.1\"\n";
      break;
    case Interruption::MainMenu:
      s += "pause\nresume\n"
           "press \"GUI/PauseMenu/Main Menu\"\n"
           "until UIManager.transitionsRunning == 0 within 30\n"
           "expect UIManager.inputScreen == \"MainMenu\"\n"
           "expect node:GUI/Transition.color ~= [0, 0, 0, 0]\n"
           "press GUI/MainMenu/Play\n"
           "until UIManager.transitionsRunning == 0 within 30\n"
           "frames 240\n"
           "expect GameManager.currentLevel.levelNumber == \"Level 0\"\n";
      break;
    case Interruption::Retry:
      s += "call GameManager.PlayerDied\n"
           "expect UIManager.inputScreen == \"DeathScreen\"\n"
           "press GUI/DeathScreen/Retry\n"
           "until UIManager.transitionsRunning == 0 within 30\n"
           "frames 240\n"
           "get GameManager.currentLevel.levelNumber\n";
      break;
    case Interruption::Quit:
      s += "quit\n";
      return s;
  }
  s += "expect UIManager.transitionsRunning == 0\n"
       "expect UIManager.inputScreen == \"PlayUI\"\n"
       "expect GameManager.gamePaused == false\n"
       "expect node:GUI/Transition.color ~= [0, 0, 0, 0]\n"
       "quit\n";
  return s;
}

class TransitionInterrupted : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(TransitionInterrupted, EndsInAWorkingGameOrMenu) {
  const Moment& m = kMoments[std::get<0>(GetParam())];
  const auto what = static_cast<Interruption>(std::get<1>(GetParam()));
  const auto dir = testing_support::TempDir("interrupted");
  const auto file = dir / "interrupted.script";
  std::ofstream(file) << Script(m, what);
  const RunResult r = RunGameScript(file.string());
  ASSERT_EQ(r.status, 0) << r.Output();
  engine::Prefs saved(r.profile);
  // The game just played is counted, whichever way it ended, and the level transition never
  // changes the level the menu selected.
  EXPECT_GE(saved.GetFloat("Stats Playtime"), 1.f);
  if (what == Interruption::Retry) {
    // Retry plays the level of death again: the one left before the midpoint, the new one after.
    std::string playing;
    for (const auto& j : r.JsonLines())
      if (j.contains("get")) playing = j["value"].get<std::string>();
    EXPECT_EQ(playing, m.frames < 30 ? "Level 0" : "Level 0.1");
    EXPECT_EQ(saved.GetString("Selected Level"), playing) << "the new game plays the level the profile says";
  } else {
    EXPECT_EQ(saved.GetString("Selected Level"), "Level 0");
  }
}

INSTANTIATE_TEST_SUITE_P(MomentsByInterruptions, TransitionInterrupted,
                         testing::Combine(testing::Range(0, 4), testing::Range(0, 4)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return std::string(kMoments[std::get<0>(info.param)].name) + "_" +
                                  kInterruptionNames[std::get<1>(info.param)];
                         });

}  // namespace
