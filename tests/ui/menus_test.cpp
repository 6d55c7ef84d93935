// The filled menus and the mission board on the real game's screens: every node path the
// fill writes exists in content/gui.json, and the texts, toggles and locks follow the profile.
#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/localized_text.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/game_manager.h"
#include "game_setup.h"
#include "missions/mission_manager.h"
#include "player/game_mechanics.h"
#include "test_support.h"
#include "ui/ui_manager.h"

using namespace quarnel;
using engine::Node;

namespace {

// The fixture has no SetUp: each test calls Boot itself, so that it can first hand over a saved
// profile. Until then app and ui are null, and the helpers below must not be used.
struct RealMenus : ::testing::Test {
  std::unique_ptr<engine::App> app;
  // Borrowed from the booted game, not owned; the app member keeps the game alive until the test
  // ends.
  UIManager* ui = nullptr;

  // Boots the shipped content headless, with a fixed seed and a new temporary profile folder. The
  // optional callback edits the profile as an earlier session would have left it. It returns
  // nothing because the ASSERT macros need a void function.
  void Boot(const std::function<void(engine::Prefs&)>& profile = nullptr) {
    engine::Log::SetEcho(false);
    engine::AppOptions o;
    o.headless = true;
    o.seed = 5;
    o.language = "en";
    o.contentDir = std::string(QUARNEL_SOURCE_DIR) + "/content";
    const auto dir = testing_support::TempDir("menus");
    o.profilePath = (dir / "profile.json").string();
    if (profile) {
      // This separate Prefs writes the same file that the app is pointed at. It must be saved
      // before the app is made, or the app could start from an empty profile.
      engine::Prefs before(dir / "profile.json");
      profile(before);
      before.Save();
    }
    app = std::make_unique<engine::App>(o);
    engine::SetUpEngine(*app);
    SetUpGame(*app);
    ASSERT_EQ(app->Boot(), 0);
    // Read after Boot has returned 0, so the pointer belongs to the game this test has just
    // started.
    ui = UIManager::instance;
    ASSERT_NE(ui, nullptr);
  }
  // The echo switch is static and outlives the fixture, so it is turned back on for the tests that
  // follow in this process.
  void TearDown() override { engine::Log::SetEcho(true); }
  engine::Prefs& prefs() { return app->prefs(); }
  engine::Scene& scene() { return app->scene(); }
  // Paths are given below the GUI root. A missing node fails the test with its path but does not
  // stop it, so callers must be ready for null.
  Node* At(const std::string& path) {
    Node* n = scene().Find("GUI/" + path);
    EXPECT_NE(n, nullptr) << path;
    return n;
  }
  // A missing node or a missing Text component fails the test here and reads as an empty string.
  std::string Text(const std::string& path) {
    Node* n = At(path);
    auto* t = n ? n->GetComponent<engine::Text>() : nullptr;
    EXPECT_NE(t, nullptr) << path;
    return t ? t->text() : "";
  }
  // Gives the localization key, not the translated words. Unlike Text, a missing component adds no
  // failure of its own: it gives an empty string, and the caller's comparison shows it.
  std::string EntryKey(const std::string& path) {
    Node* n = At(path);
    auto* t = n ? n->GetComponent<engine::LocalizedText>() : nullptr;
    return t ? t->entryKey() : "";
  }
  // A missing node reads as not shown, but At has failed the test by then, so a mistyped path
  // cannot slip through an EXPECT_FALSE.
  bool Shown(const std::string& path) {
    Node* n = At(path);
    return n && n->activeSelf();
  }
  bool Pressable(const std::string& path) {
    Node* n = At(path);
    auto* b = n ? n->GetComponent<engine::Button>() : nullptr;
    EXPECT_NE(b, nullptr) << path;
    return b && b->interactable;
  }
  // The row's Image must carry a Toggle, which is used here without a check; a missing row gives
  // false after At has reported it.
  bool On(const std::string& row) {
    Node* n = At("SettingsMenu/Panel/Body Settings/List/Scroll/" + row + "/Image");
    return n && n->GetComponent<engine::Toggle>()->isOn();
  }
  // Today's missions, chosen by hand, on the clock's date so nothing is drawn over them.
  void Day(const char* date, int s1, int s2, int s3, float n1 = 0, float n2 = 0, float n3 = 0) {
    auto when = engine::LocalDateTime::ParseIso(date);
    ASSERT_TRUE(when);
    scene().clock().Set(*when, scene().time().realTime);
    // The stored dates take the FormatDate form, day first, not the ISO form of the argument:
    // 2026-03-03 is saved as 03-03-2026.
    prefs().SetString("Date", when->FormatDate());
    prefs().SetString("Missions Latest Day", when->FormatDate());
    const int s[] = {s1, s2, s3};
    const float n[] = {n1, n2, n3};
    // Keys count from 1 and the arrays from 0. A slot holds a position in the mission list, or -1
    // when it is completed. Progress goes back to 0 here, so a test that wants some must set it
    // after calling Day.
    for (int i = 1; i <= 3; ++i) {
      prefs().SetInt("Missions" + std::to_string(i), s[i - 1]);
      prefs().SetFloat("Missions" + std::to_string(i) + " Needed", n[i - 1]);
      prefs().SetFloat("Missions" + std::to_string(i) + " Current", 0.f);
    }
  }
  // Looks the position up so that the tests do not depend on the order of the catalogue. Slots 1
  // and 2 draw on missions, slot 3 on missions3. A time mission is matched by type alone and its
  // name is ignored.
  int Position(MissionType type, const std::string& name, bool timeMission) {
    const auto& list = timeMission ? MissionManager::instance->missions3 : MissionManager::instance->missions;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].type == type && (timeMission || list[i].stringValue == name)) return static_cast<int>(i);
    ADD_FAILURE() << "no such mission in the catalogue: " << name;
    return 0;
  }
  // A game that has been running for `seconds` of game time.
  void PlayingFor(double seconds) {
    GameManager* gm = GameManager::instance;
    gm->GameStartOrMainMenu(true);
    app->RunFrame();
    // Moving the start back stands in for real waiting. It comes after the frame, so that neither
    // starting the game nor that frame's own time alters the requested span.
    gm->timeGameStart = scene().time().gameTime - seconds;
  }
};

// The rows below this path count from #0, so #0 shows the Missions1 slot and #2 shows Missions3.
const char* kBoard = "MissionMenu/Panel/Body/Parent/";

}  // namespace

TEST_F(RealMenus, AFreshProfile) {
  Boot();
  // The main menu names the selected level and the build.
  EXPECT_EQ(Text("MainMenu/Title/Text Level"), "Level 0");
  EXPECT_EQ(Text("MainMenu/Title/Text Version"), std::string("v ") + QUARNEL_VERSION);
  // The level list: 0.1 and 0.7 covered and not pressable, Run open, every record 0 sec.
  ui->OpenLevelMenu();
  const std::string scroll = "LevelMenu/Panel/Body/List/Scroll/";
  // A locked level shows its cover in place of its header and body. Its record text is still
  // filled, as the check over the four levels below expects.
  for (const char* locked : {"Level 0.1", "Level 0.7"}) {
    EXPECT_TRUE(Shown(scroll + locked + "/Hide")) << locked;
    EXPECT_FALSE(Shown(scroll + locked + "/Header")) << locked;
    EXPECT_FALSE(Shown(scroll + locked + "/Body")) << locked;
    EXPECT_FALSE(Pressable(scroll + locked)) << locked;
  }
  EXPECT_FALSE(Shown(scroll + "Level Run/Hide"));
  EXPECT_TRUE(Shown(scroll + "Level Run/Body"));
  EXPECT_TRUE(Pressable(scroll + "Level Run"));
  EXPECT_TRUE(Pressable(scroll + "Level 0"));
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"})
    EXPECT_EQ(Text(scroll + level + "/Body/Text Time"), "Record: 0 sec") << level;
  // Opening the list twice appends the record once.
  prefs().SetInt("Stats TimeRecord Level Run", 93);
  ui->OpenLevelMenu();
  EXPECT_EQ(Text(scroll + "Level Run/Body/Text Time"), "Record: 93 sec");
  // The day's missions were drawn before the first frame: none still holds 1000.
  for (const char* key : {"Missions1", "Missions2", "Missions3"}) EXPECT_NE(prefs().GetInt(key), 1000) << key;
}

TEST_F(RealMenus, SettingsPagesShowTheSavedProfile) {
  // As a returning player: high quality on and sound off were saved in an earlier session.
  Boot([](engine::Prefs& p) {
    p.SetInt("Settings Quality", 1);
    p.SetInt("Settings Sounds", 0);
    p.SetFloat("Stats Playtime", 119.9f);
    p.SetInt("Stats TimeRecord", 412);
    p.SetInt("Stats FoundSlushies", 17);
  });
  ui->OpenSettingsMenu(1);
  EXPECT_TRUE(On("Setting High Quality"));
  EXPECT_FALSE(On("Setting Sounds"));
  // The saved profile says nothing about ambient sounds, so this checks that a setting without a
  // stored value starts switched on.
  EXPECT_TRUE(On("Setting Ambient Sounds"));
  EXPECT_EQ(prefs().GetInt("Settings Quality"), 1) << "showing a setting stores nothing";
  // The first press changes the setting instead of saving the same value again.
  At("SettingsMenu/Panel/Body Settings/List/Scroll/Setting High Quality/Image")->GetComponent<engine::Toggle>()->OnSubmit();
  EXPECT_EQ(prefs().GetInt("Settings Quality"), 0);
  // The opposite direction: sounds were saved as 0, so the first press must store 1. A toggle that
  // ignored the saved value would show on and store 0 again.
  At("SettingsMenu/Panel/Body Settings/List/Scroll/Setting Sounds/Image")->GetComponent<engine::Toggle>()->OnSubmit();
  EXPECT_EQ(prefs().GetInt("Settings Sounds"), 1);

  struct Page {
    int index;
    bool settings, statistics, credits, exit;
    const char* title;
  } pages[] = {{1, true, false, false, true, "ui_settings_settings"},
               {2, false, true, false, false, "ui_settings_statistics"},
               {3, false, false, true, false, "ui_settings_credits"},
               {0, false, false, false, false, "ui_settings_credits"}};
  // The pages are opened in turn on one screen. Index 0 shows none of the three bodies and expects
  // the same title as the credits row before it, so take care when reordering the rows. Exactly
  // one of Exit and Return is shown each time.
  for (const Page& p : pages) {
    ui->OpenSettingsMenu(p.index);
    EXPECT_EQ(Shown("SettingsMenu/Panel/Body Settings"), p.settings) << p.index;
    EXPECT_EQ(Shown("SettingsMenu/Panel/Body Statistics"), p.statistics) << p.index;
    EXPECT_EQ(Shown("SettingsMenu/Panel/Body Credits"), p.credits) << p.index;
    EXPECT_EQ(Shown("SettingsMenu/Panel/Header/Image Exit"), p.exit) << p.index;
    EXPECT_EQ(Shown("SettingsMenu/Panel/Header/Image Return"), !p.exit) << p.index;
    EXPECT_EQ(EntryKey("SettingsMenu/Panel/Header/Text"), p.title) << p.index;
  }
  ui->OpenSettingsMenu(2);
  // Playtime is cut to whole minutes, not rounded: 119.9 s gives 1, and the 59 s below gives 0.
  EXPECT_EQ(Text("SettingsMenu/Panel/Body Statistics/Playtime/Value"), "1 min");
  EXPECT_EQ(Text("SettingsMenu/Panel/Body Statistics/Time Record/Value"), "412 sec");
  EXPECT_EQ(Text("SettingsMenu/Panel/Body Statistics/Found Slushies/Value"), "17");
  prefs().SetFloat("Stats Playtime", 59.f);
  ui->OpenSettingsMenu(2);
  EXPECT_EQ(Text("SettingsMenu/Panel/Body Statistics/Playtime/Value"), "0 min");
}

TEST_F(RealMenus, UpgradePricesAndPressability) {
  Boot();
  const std::string parent = "UpgradeMenu/Panel/Body/Parent/";
  // The prices fit stamina / 10 - 9 in whole numbers, held at 0 or above: 110 gives 2, 120 gives
  // 3, 99 gives 0, and 50 would give -4 but shows 0. A balance equal to the price is enough to
  // buy.
  struct Case {
    int balance, stamina;
    const char* price;
    bool pressable;
  } cases[] = {{2, 110, "2", true}, {2, 120, "3", false}, {0, 100, "1", false}, {1, 100, "1", true},
               // A hand-edited value below 100 shows what the purchase charges: nothing.
               {0, 50, "0", true}, {0, 99, "0", true}};
  for (const Case& c : cases) {
    prefs().SetInt("Galactic Slushie", c.balance);
    prefs().SetInt("Upgrade Stamina", c.stamina);
    ui->OpenUpgradeMenu();
    EXPECT_EQ(Text(parent + "Stamina/Value/Value"), std::to_string(c.stamina));
    EXPECT_EQ(Text(parent + "Stamina/Button/Value"), c.price) << c.stamina;
    EXPECT_EQ(Pressable(parent + "Stamina/Button"), c.pressable) << c.balance << " at " << c.stamina;
    EXPECT_EQ(Text(parent + "GalacticSlushies/Value/Value"), std::to_string(c.balance));
    // Any greyed upgrade (the others' prices count too) is explained under the list, with the
    // balance it falls short of.
    bool anyGreyed = false;
    // The row under test can be pressable while the hint still shows. With balance 0 and stamina
    // 50, Stamina is free, but Battery costs 1 and is greyed.
    for (const char* row : {"Stamina", "Sanity", "Battery"}) anyGreyed = anyGreyed || !Pressable(parent + row + "/Button");
    if (!c.pressable) {
      EXPECT_TRUE(anyGreyed);
    }
    const std::string hint = Text(parent + "Hint");
    // Compared as two booleans, so a hint left over from an earlier case fails as surely as a
    // missing one.
    EXPECT_EQ(hint.find("greyed upgrade") != std::string::npos, anyGreyed) << hint;
    if (anyGreyed) {
      // The colon closes the number, so a balance of 2 cannot match a text that says 23.
      EXPECT_NE(hint.find("than your " + std::to_string(c.balance) + ":"), std::string::npos) << hint;
    }
  }
  // A purchase refreshes the screen.
  prefs().SetInt("Galactic Slushie", 3);
  prefs().SetInt("Upgrade Sanity", 100);
  // The menu is not reopened, so the new texts must come from the purchase. At 100 the price is 1:
  // the balance goes from 3 to 2, the skill to 110, and the next price is 2.
  GameManager::instance->UpgradeSkill("Upgrade Sanity");
  EXPECT_EQ(Text(parent + "Sanity/Value/Value"), "110");
  EXPECT_EQ(Text(parent + "Sanity/Button/Value"), "2");
  EXPECT_EQ(Text(parent + "GalacticSlushies/Value/Value"), "2");
  EXPECT_EQ(Text(parent + "Battery/Button/Value"), "1");
  // Below 100 the purchase charges what the screen showed, nothing, and pays nothing out.
  prefs().SetInt("Galactic Slushie", 0);
  prefs().SetInt("Upgrade Stamina", 50);
  GameManager::instance->UpgradeSkill("Upgrade Stamina");
  // One step is 10 here too, so 50 becomes 60, which is still under 100 and still free. A negative
  // price would have raised the balance above 0.
  EXPECT_EQ(prefs().GetInt("Upgrade Stamina"), 60);
  EXPECT_EQ(prefs().GetInt("Galactic Slushie"), 0);
  EXPECT_EQ(Text(parent + "Stamina/Button/Value"), "0");
}

TEST_F(RealMenus, TheMissionBoard) {
  Boot();
  const int key = Position(MissionType::findItem, "interactables_item_key", false);
  const int almond = Position(MissionType::findItem, "interactables_item_almond", false);
  const int play = Position(MissionType::playtime, "", true);
  Day("2026-03-03 23:52:30", key, almond, play, 0, 5, 450);
  // Set after Day, which resets the progress of the three slots to 0.
  prefs().SetFloat("Missions2 Current", 2);
  prefs().SetFloat("Missions3 Current", 150);
  prefs().SetInt("Mission Streak", 2);
  ui->OpenMissionMenu();
  // A std::string copy, because a plain character pointer cannot be joined to the literals below
  // with +.
  const std::string b = kBoard;
  // A needed amount of 0 is shown as a goal of one, so finding a single item reads 0/1.
  EXPECT_EQ(Text(b + "#0/Value/Text"), "0/1");
  EXPECT_EQ(Text(b + "#1/Value/Text"), "2/5");
  // Time missions are stored in seconds and shown in minutes. The 150 s done are 2.5 minutes, cut
  // to 2, while the goal of 450 s keeps its fraction as 7.5.
  EXPECT_EQ(Text(b + "#2/Value/Text"), "2/7.5 min");
  EXPECT_EQ(EntryKey(b + "#0/Title/Text"), MissionManager::GetMission(key, false)->tableEntryReference);
  EXPECT_EQ(EntryKey(b + "#2/Title/Text"), MissionManager::GetMission(play, true)->tableEntryReference);
  // With a streak of 2 the reward is 5; the pause test below is paid 3 before its streak rises to
  // 1. Both fit 3 plus the current streak.
  EXPECT_EQ(Text(b + "#0/Reward/Value"), "+ 5");
  EXPECT_EQ(Text(b + "StreakAndTime/Streak/Text"), "2");
  EXPECT_FALSE(Shown(b + "StreakAndTime/Streak/Image 2"));
  // Seven and a half minutes remain at 23:52:30, and the half minute is dropped.
  EXPECT_EQ(Text(b + "StreakAndTime/Time/Value"), "00 h 07 min");
  EXPECT_EQ(EntryKey(b + "StreakAndTime/Time/Text"), "ui_missions_remaining");
  for (const char* part : {"Title", "Reward", "Value"}) EXPECT_TRUE(Shown(b + "#0/" + part)) << part;
  EXPECT_FALSE(Shown(b + "#0/Done"));

  // The key is found: slot 1 keeps its name, with the done mark and "Done" for its reward.
  MissionManager::TriggerFindItem("interactables_item_key");
  ui->OpenMissionMenu();
  EXPECT_FALSE(Shown(b + "#0/Reward"));
  EXPECT_TRUE(Shown(b + "#0/Title"));
  EXPECT_EQ(EntryKey(b + "#0/Title/Text"), MissionManager::GetMission(key, false)->tableEntryReference);
  EXPECT_EQ(Text(b + "#0/Value/Text"), "Done");
  EXPECT_TRUE(Shown(b + "#0/Done"));
  EXPECT_FALSE(Shown(b + "#0/Done/Text")) << "the word stands in the value's place";
  EXPECT_TRUE(Shown(b + "#1/Title"));

  // The time left is kept current while the board is shown.
  ui->OpenUI(ui->missionMenu.get());
  scene().clock().Set(*engine::LocalDateTime::ParseIso("2026-03-03 23:58:10"), scene().time().realTime);
  // The board is not filled again by hand: one frame with it open has to bring the time up to
  // date. At 23:58:10, 1 min 50 s remain, shown as 1 minute.
  app->RunFrame();
  EXPECT_EQ(Text(b + "StreakAndTime/Time/Value"), "00 h 01 min");
  // Midnight passes with the board open: the new day is drawn and shown, not yesterday's rows.
  scene().clock().Set(*engine::LocalDateTime::ParseIso("2026-03-04 00:00:00"), scene().time().realTime);
  app->RunFrame();
  EXPECT_EQ(prefs().GetString("Date"), "04-03-2026");
  // Exactly at midnight the time left reads zero, not 24 hours.
  EXPECT_EQ(Text(b + "StreakAndTime/Time/Value"), "00 h 00 min");
  EXPECT_TRUE(Shown(b + "#0/Title")) << "the new day's slot 1 is open";
  EXPECT_EQ(Text(b + "StreakAndTime/Streak/Text"), "0") << "yesterday was not completed";

  // All three done: the streak mark and the label for new missions.
  Day("2026-03-04 12:00:00", -1, -1, -1);
  ui->OpenMissionMenu();
  EXPECT_TRUE(Shown(b + "StreakAndTime/Streak/Image 2"));
  EXPECT_EQ(EntryKey(b + "StreakAndTime/Time/Text"), "ui_missions_new");
  EXPECT_EQ(Text(b + "StreakAndTime/Time/Value"), "12 h 00 min");
}

TEST_F(RealMenus, PauseAndDeathSummaries) {
  Boot();
  const int key = Position(MissionType::findItem, "interactables_item_key", false);
  const int play = Position(MissionType::playtime, "", true);
  const int survive = Position(MissionType::surviveTime, "", true);
  // Slot 2 is written as completed without ever being played, so no name was kept for it and its
  // row shows the done mark without a title.
  Day("2026-03-03 15:00:00", key, -1, play, 0, 0, 450);
  prefs().SetFloat("Missions3 Current", 150);
  PlayingFor(75.8);
  // PauseGame switches between paused and running, and the summary is filled on pausing. The calls
  // in this test come in pairs, so adding or removing one turns the later checks round.
  GameManager::instance->PauseGame();
  EXPECT_EQ(Text("PauseMenu/Panel/Body/Values/Time/Value"), "1 min 15 s");
  EXPECT_EQ(Text("PauseMenu/Panel/Body/Values/GalacticSlushies/Value"), "+ 0");
  const std::string list = "PauseMenu/Panel/Body Missions/Parent/";
  EXPECT_EQ(Text(list + "#0/Value/Text"), "0/1");
  EXPECT_TRUE(Shown(list + "#1/Done"));
  EXPECT_FALSE(Shown(list + "#1/Title"));
  // 225.8 s in total is 3.76 minutes, cut to 3. Here the goal of 7.5 is cut as well, to 7, unlike
  // on the mission board.
  EXPECT_EQ(Text(list + "#2/Value/Text"), "3/7 min") << "150 s stored and 75 s of this game";
  GameManager::instance->PauseGame();
  GameManager::instance->timeGameStart = scene().time().gameTime - 200;
  GameManager::instance->PauseGame();
  // 150 s stored plus 200 s of this game is 350 s, or 5.83 minutes, still short of the 450 s
  // needed.
  EXPECT_EQ(Text(list + "#2/Value/Text"), "5/7 min");
  EXPECT_EQ(prefs().GetInt("Missions3"), play) << "not reached yet: nothing reported";
  GameManager::instance->PauseGame();

  // A 600 s survive mission, reached while paused at 600 s: reported, completed and shown done.
  Day("2026-03-03 15:10:00", -1, -1, survive, 0, 0, 600);
  GameManager::instance->PauseGame();
  // The name is read while the mission is still open, to compare with the row once it is done. The
  // game stands at 200 s of the 600 needed, so this pause completes nothing.
  const std::string surviveName = Text(list + "#2/Title/Text");
  GameManager::instance->PauseGame();
  const int before = prefs().GetInt("Galactic Slushie");
  // Exactly the needed 600 s, which checks that reaching the goal counts without going past it.
  GameManager::instance->timeGameStart = scene().time().gameTime - 600;
  GameManager::instance->PauseGame();
  EXPECT_EQ(prefs().GetInt("Missions3"), -1);
  EXPECT_TRUE(Shown(list + "#2/Done"));
  // Completed today, it keeps its name beside the done mark, and says "Done" where the count
  // stood; the slot completed in a profile from before names were kept shows the mark alone.
  EXPECT_FALSE(surviveName.empty());
  EXPECT_EQ(Text(list + "#2/Title/Text"), surviveName);
  EXPECT_EQ(Text(list + "#2/Value/Text"), "Done");
  EXPECT_FALSE(Shown(list + "#2/Done/Text"));
  EXPECT_TRUE(Shown(list + "#1/Done/Text"));
  EXPECT_FALSE(Shown(list + "#1/Title"));
  EXPECT_EQ(prefs().GetInt("Galactic Slushie"), before + 3) << "paid once; the streak rises after";
  // The other two slots were already -1, so this mission completes the day and the streak goes
  // from 0 to 1.
  EXPECT_EQ(prefs().GetInt("Mission Streak"), 1);
  GameManager::instance->PauseGame();

  // The death screen: the same summary, its values directly under the body.
  GameMechanics::instance->galacticSlushies = 2;
  GameManager::instance->PlayerDied();
  EXPECT_EQ(Text("DeathScreen/Panel/Body/GalacticSlushies/Value"), "+ 2");
  EXPECT_TRUE(Shown("DeathScreen/Panel/Body Missions/Parent/#2/Done"));
  EXPECT_EQ(Text("DeathScreen/Panel/Body Missions/Parent/#2/Title/Text"), surviveName);
  // The 2 slushies set above appear in the summary, yet the expected balance does not include
  // them: dying leaves it as it was.
  EXPECT_EQ(prefs().GetInt("Galactic Slushie"), before + 3) << "the statistics save pays nothing twice";
}

// The formatters are static, so these checks need neither the fixture nor a running app. One
// second past midnight leaves 23 h 59 min 59 s, shown without the seconds.
TEST(MissionBoardFormats, TimeLeftAndNumbers) {
  struct Clock {
    int h, m, s;
    const char* text;
  } clocks[] = {{23, 52, 30, "00 h 07 min"}, {0, 0, 0, "00 h 00 min"}, {0, 0, 1, "23 h 59 min"}, {12, 30, 0, "11 h 30 min"}};
  for (auto c : clocks) EXPECT_EQ(UIManager::TimeUntilMidnight(c.h, c.m, c.s), c.text) << c.h << ":" << c.m;
  struct Number {
    float value;
    const char* text;
  } numbers[] = {{7.5f, "7.5"}, {2.f, "2"}, {0.f, "0"}, {1.25f, "1.25"}, {600.f, "600"}};
  // Trailing zeros and a bare decimal point are dropped, but real fractions stay: 2 and 600 print
  // whole, 1.25 in full.
  for (auto n : numbers) EXPECT_EQ(UIManager::GeneralNumber(n.value), n.text);
}

// Under a minute only seconds are shown. From 60 s on, minutes come first and the seconds take two
// digits, so 605.5 gives 10 min 05 s. Fractions are cut, so 59.9 stays at 59 s, and a negative
// time reads 0 s.
TEST(PlayTimeText, SaysItsUnit) {
  const std::pair<double, const char*> cases[] = {{0, "0 s"}, {59.9, "59 s"}, {60, "1 min 00 s"}, {605.5, "10 min 05 s"}, {-3, "0 s"}};
  for (auto [seconds, text] : cases) EXPECT_EQ(UIManager::PlayTimeText(seconds), text) << seconds;
}
