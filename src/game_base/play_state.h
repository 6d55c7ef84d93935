#pragma once
// What the game's flow tells the managers below it about the game in play: whether it is
// paused, when it began, which level it is in, and what the level's own rules dictate. The
// game controller holds it (GameManager derives from it) and is the one that changes it; the
// managers read it here, so none of them includes the flow.
#include "engine/core/scene.h"
#include "records/content_model.h"

namespace quarnel {

class PlayState {
 public:
  bool gamePaused = false;   // true in the main menu, the pause menu and on the death screen
  double timeGameStart = 0;  // game time at which the current game started, seconds
  Level currentLevel;        // the level played, or in the main menu the selected one

  // The state of the game controller alive now; null in a bare test world without one.
  static PlayState* current() { return current_; }
  // The one "is the game paused" query: false while no game controller exists.
  static bool Paused() { return current_ && current_->gamePaused; }
  // Seconds of game time since the current game started; 0 without a game controller.
  static float Playtime() {
    engine::Scene* s = engine::Scene::current();
    if (!current_ || !s) return 0.f;
    return static_cast<float>(s->time().gameTime - current_->timeGameStart);
  }
  // The level being played; an empty record without a game controller.
  static const Level& CurrentLevel() {
    static const Level kNone;
    return current_ ? current_->currentLevel : kNone;
  }
  // The sanity the level's rules set now, if they set one (a level may hold the meter itself).
  static bool LevelRuleSanity(float& out) { return current_ && current_->RuleSanity(out); }
  // Starts the game over from its first room (the maze could not place the player); nothing
  // without a game controller.
  static void StartGameOver() {
    if (current_) current_->RestartGame();
  }

 protected:
  PlayState() = default;
  ~PlayState() = default;
  // The holder makes itself current when it wakes and stops being so when it goes (only if it
  // still is: a second scene alive in a test neither clears nor leaves behind the first one's).
  void BecomeCurrent() { current_ = this; }
  void StopBeingCurrent() {
    if (current_ == this) current_ = nullptr;
  }
  virtual bool RuleSanity(float& out) const { return false; }
  virtual void RestartGame() {}

 private:
  static inline PlayState* current_ = nullptr;
};

}  // namespace quarnel
