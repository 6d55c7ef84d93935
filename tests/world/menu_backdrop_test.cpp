// The main menu's backdrop is the selected level's, rebuilt when a game returns to the menu: one
// backdrop behind the menu camera, never two.
#include <gtest/gtest.h>

#include "game/real_game.h"
#include "world/world_generator.h"
#include "ui/ui_manager.h"

using namespace quarnel;
using engine::Node;

TEST(MenuBackdrop, ReturningToTheMenuRebuildsTheSelectedLevelsBackdrop) {
  testing_support::RealGame game;
  ASSERT_TRUE(game.Start("Level 0", 3));
  Node* parent = game.scene().Find("Main Menu/Parent");
  ASSERT_TRUE(parent);
  ASSERT_EQ(parent->childCount(), 2u) << "the menu camera and the backdrop";
  engine::NodeRef before = parent->child(1)->ref();
  for (const char* level : {"Level 0.7", "Level 0.7", "Level Run"}) {
    SCOPED_TRACE(level);
    game.app->prefs().SetString("Selected Level", level);
    UIManager* ui = UIManager::instance;
    ui->StartRoutine(ui->UITransition(false));
    for (int i = 0; i < 600 && (ui->transitionsRunning() > 0); ++i) game.Frames(1);
    game.Frames(1);  // the old backdrop leaves at the end of the frame
    ASSERT_EQ(ui->transitionsRunning(), 0);
    EXPECT_FALSE(before) << "the previous backdrop is gone";
    ASSERT_EQ(parent->childCount(), 2u);
    const auto& bg = GameManager::instance->currentLevel.mainMenuBackgroundLevel;
    ASSERT_TRUE(bg.level);
    EXPECT_EQ(GameManager::instance->currentLevel.levelNumber, level);
    EXPECT_EQ(parent->child(1)->name(), bg.level->name());
    EXPECT_TRUE(parent->activeInHierarchy()) << "the menu shows it";
    before = parent->child(1)->ref();
    // Into a game again, for the next return.
    ui->StartRoutine(ui->UITransition(true));
    for (int i = 0; i < 600 && (ui->transitionsRunning() > 0); ++i) game.Frames(1);
  }
}
