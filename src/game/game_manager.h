#pragma once
// The game's flow: start-up, the main menu, starting a game and returning to the menu, pause,
// death, statistics, level selection and switching, upgrades and settings. Owns the play-time
// clock.
#include <string>

#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "game_base/manager.h"
#include "game_base/play_state.h"
#include "game_base/update_order.h"
#include "records/content_model.h"

namespace quarnel {

class GameManager : public Manager<GameManager>, public engine::Inspectable, public PlayState {
 public:
  static constexpr const char* kName = "GameManager";
  // ---- fields, in their declared order (gamePaused, timeGameStart and currentLevel are the
  // play state the managers read, from PlayState)
  engine::NodeRef mainCamera;       // "Player/Main Camera": the player's camera, flashlight and post-processing
  bool statsSaved = true;           // the current game's statistics are saved; true before the first game
  double timeLevelStart = 0;        // game time at which the current level was entered or last recorded
  engine::NodeRef gui;              // "GUI"
  engine::NodeRef mainMenuObjects;  // "Main Menu/Parent": the main-menu scenery and backdrop
  std::string deathCause;           // string-table key of what killed the player in this game; "" if nothing did

  // ---- lifecycle
  int UpdateOrder() const override { return update_order::kGame; }
  void AfterAwake() override;
  void BeforeDestroy() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // ---- flow
  void StartNewGame();
  void GoToMainMenu();
  // From the death screen: a new game in the level the player died in, which becomes the
  // selected level (every level played is unlocked).
  void Retry();
  void GameStartOrMainMenu(bool startGame);
  // What the screen transition does at its midpoint: GameStartOrMainMenu, then the selected
  // level applied.
  void SwitchAtTransitionMidpoint(bool startGame);
  void PauseGame();
  void PlayerDied();
  void SaveStats();

  // ---- levels
  Level GetLevelByName(const std::string& levelName) const;
  void SelectLevel(std::string levelName);
  void ChangeLevelProperties(std::string levelName, bool saveLevelTimeRecord);

  // ---- between games
  void UpgradeSkill(std::string skill);
  void ChangeSetting(int index);

  // Seconds of game time since the current game started.
  static float GetPlaytime() { return Playtime(); }

  void Inspect(engine::FieldList& fields) override;

 private:
  void BeginScreenTransition(bool startGame);  // StartNewGame and GoToMainMenu
  // The two halves of GameStartOrMainMenu after their shared steps.
  void BeginGame();
  void EnterMainMenu();
  void Halt();  // paused, time stopped: the main menu, the death screen
  void TakeLevelTimeRecord();
  void SetPlayerCameraOn(bool on);
  void ApplyLevelLook();
  static void ApplyQuality(int settingsQuality);
  void AddBindings(engine::Bindings& b) override;
  bool RuleSanity(float& out) const override;
  void RestartGame() override { GameStartOrMainMenu(true); }

  bool inGame_ = false;  // between a game's start and the return to the menu
  bool dead_ = false;    // the death screen is up
  bool appInBackground_ = false;  // between the app-pause hook's true and false
  bool pauseMenuOwed_ = false;    // a game began in the background: show the pause menu once the fade is done
};

}  // namespace quarnel
