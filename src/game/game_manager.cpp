/*
 * Moves the game between menu, play, pause and death by setting the scene's time scale and telling
 * the screens, world, entities, meters and music to follow. Starting a game and leaving it share
 * one path: a screen transition, then GameStartOrMainMenu at its midpoint, then the selected level
 * read from the preferences. The flags inGame_, dead_ and gamePaused decide what Escape and a move
 * to the background may do. Statistics are added once a game: BeginGame clears statsSaved,
 * SaveStats sets it, and a checkpoint in the preferences covers a game cut off in between.
 */
#include "game/game_manager.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "engine/app/app.h"
#include "engine/audio/audio_source.h"
#include "engine/content/content_db.h"
#include "engine/core/bindings.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/post_processing.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/ui/toggle.h"
#include "entities/entity_manager.h"
#include "game_base/game_events.h"
#include "game_base/object_manager.h"
#include "game_base/profile_keys.h"
#include "game_base/scene_names.h"
#include "game_base/screens.h"
#include "missions/mission_manager.h"
#include "game/level_event_manager.h"
#include "player/game_mechanics.h"
#include "player/player_movement.h"
#include "world/world_generator.h"

namespace quarnel {

// ---- lifecycle

void GameManager::BeforeDestroy() { StopBeingCurrent(); }

void GameManager::AfterAwake() {
  BecomeCurrent();
  // The cause is stored before PlayerDied raises the death screen, so it is in place for anything
  // shown there.
  Hear<game_events::PlayerKilled>([this](const game_events::PlayerKilled& e) {
    deathCause = e.cause;
    PlayerDied();
  });
  engine::Prefs& prefs = scene().prefs();
  const std::vector<Level> noLevels;
  // Without an ObjectManager on this node an empty list stands in, so the profile steps below
  // still run.
  const std::vector<Level>& levels = GetComponent<ObjectManager>() ? GetComponent<ObjectManager>()->levels : noLevels;
  WriteFirstStartDefaults(prefs, levels);
  ReadProfileIntoRanges(prefs, levels);
  // A game the app was killed in while in the background still counts, once.
  if (FoldStatsCheckpoint(prefs)) prefs.Save();
  ApplyQuality(prefs.GetInt(keys::kSettingsQuality));
}

void GameManager::AddBindings(engine::Bindings& b) {
  b.Add("GameManager.StartNewGame", this, &GameManager::StartNewGame);
  b.Add("GameManager.GoToMainMenu", this, &GameManager::GoToMainMenu);
  b.Add("GameManager.Retry", this, &GameManager::Retry);
  b.Add("GameManager.GameStartOrMainMenu", this, &GameManager::GameStartOrMainMenu);
  b.Add("GameManager.PauseGame", this, &GameManager::PauseGame);
  // Desktop players leave from the menus as from the window's close button: the profile is
  // saved on the way out by the quit hook.
  b.Add<void>("GameManager.QuitGame", std::function<void()>([] {
    if (engine::App* app = engine::App::current()) app->Quit();
  }));
  b.Add("GameManager.PlayerDied", this, &GameManager::PlayerDied);
  b.Add("GameManager.SaveStats", this, &GameManager::SaveStats);
  b.Add("GameManager.SelectLevel", this, &GameManager::SelectLevel);
  b.Add("GameManager.ChangeLevelProperties", this, &GameManager::ChangeLevelProperties);
  b.Add("GameManager.UpgradeSkill", this, &GameManager::UpgradeSkill);
  b.Add("GameManager.ChangeSetting", this, &GameManager::ChangeSetting);
}

void GameManager::Start() {
  engine::Scene& s = scene();
  mainCamera = s.Find(scene_paths::kMainCamera);
  mainMenuObjects = s.Find(scene_paths::kMainMenuObjects);
  gui = s.Find(scene_paths::kGui);
  ChangeLevelProperties(s.prefs().GetString(keys::kSelectedLevel), false);
  SetPlayerCameraOn(false);
  if (mainMenuObjects) mainMenuObjects->SetActive(true);
  WorldGenerator::CreateMainMenuBackground();
  if (mainCamera)
    if (auto* pp = mainCamera->GetComponent<engine::PostProcessing>(); pp && pp->grading.enabled)
      pp->grading.mode = engine::PostProcessing::IsHdrTargetSupported() ? engine::GradingMode::HighDynamicRange
                                                                        : engine::GradingMode::LowDynamicRange;
  // A browser captures the mouse only inside the click's own event, a frame before the game
  // would ask: the page captures it on the buttons that go into play.
  if (engine::App* app = engine::App::current())
    app->host().SetGestureControls(engine::Host::GestureControl::kPointerCapture,
                                   {std::string(scene_paths::kMainMenu) + "/" + below::kMainPlay,
                                    std::string(scene_paths::kPauseMenu) + "/" + below::kPauseResume});
  Halt();
}

void GameManager::Update() {
  if (pauseMenuOwed_ && !(Screens::current() && Screens::current()->TransitionsRunning() > 0)) {
    // The debt is dropped even when the menu is not shown, so a player who has died or resumed
    // meanwhile does not get it later.
    pauseMenuOwed_ = false;
    if (inGame_ && !dead_ && gamePaused)
      if (Screens* screens = Screens::current()) screens->ShowPauseMenuAsItStands();
  }
  // Desktop players pause and resume with Escape, as the pause button does.
  auto* input = engine::Input::Of(scene());
  if (!input || !input->GetKeyDown("Escape")) return;
  const bool transitioning = Screens::current() && Screens::current()->TransitionsRunning() > 0;
  if (inGame_ && !dead_ && !transitioning) PauseGame();
}

void GameManager::OnApplicationPause(bool paused) {
  appInBackground_ = paused;
  if (!paused) return;
  // PauseGame is a toggle, so an already paused game, or the halted main menu, must not reach it.
  // Coming back to the foreground does not resume: that is left to the player.
  if (!gamePaused) PauseGame();
  // The app saves the profile right after this hook; with the checkpoint in it, a phone that
  // kills the app in the background loses nothing of this game.
  if (inGame_ && !statsSaved) {
    StatsCheckpoint c;
    c.playSeconds = GetPlaytime();
    // Stored as a span, not a clock reading, so it does not depend on the clock of a session that
    // has ended.
    c.levelSeconds = time().gameTime - timeLevelStart;
    c.levelNumber = currentLevel.levelNumber;
    if (GameMechanics* meters = GameMechanics::instance) c.slushies = meters->galacticSlushies;
    WriteStatsCheckpoint(scene().prefs(), c);
  }
}

void GameManager::OnApplicationQuit() { SaveStats(); }

// ---- flow

void GameManager::StartNewGame() { BeginScreenTransition(true); }

void GameManager::GoToMainMenu() { BeginScreenTransition(false); }

void GameManager::BeginScreenTransition(bool startGame) {
  // Without screens (a bare world) there is nothing to fade: the midpoint comes at once.
  if (Screens* screens = Screens::current()) StartRoutine(screens->ScreenTransition(startGame));
  else
    SwitchAtTransitionMidpoint(startGame);
}

void GameManager::SwitchAtTransitionMidpoint(bool startGame) {
  GameStartOrMainMenu(startGame);
  // This must follow the switch: SaveStats, on the way to the menu, offers the level time under
  // currentLevel, and replacing that first would credit the wrong level.
  ChangeLevelProperties(scene().prefs().GetString(keys::kSelectedLevel), false);
}

void GameManager::Retry() {
  if (!dead_) return;
  // The midpoint of the transition reads the level back from this preference; without the write, a
  // player who had moved on to another level would restart in the one first selected.
  if (!currentLevel.levelNumber.empty()) scene().prefs().SetString(keys::kSelectedLevel, currentLevel.levelNumber);
  StartNewGame();
}

void GameManager::GameStartOrMainMenu(bool startGame) {
  // What both ways share, so neither can leave the old world or the death screen behind.
  if (WorldGenerator* wg = WorldGenerator::instance) wg->DeleteRooms();
  if (EntityManager* em = EntityManager::instance) em->DeleteEntities(true);
  SetPlayerCameraOn(startGame);
  if (mainMenuObjects) mainMenuObjects->SetActive(!startGame);
  inGame_ = startGame;
  dead_ = false;
  // Reset before the branch, since BeginGame may set it again.
  pauseMenuOwed_ = false;
  if (startGame)
    BeginGame();
  else
    EnterMainMenu();
}

void GameManager::BeginGame() {
  statsSaved = false;
  deathCause.clear();
  timeGameStart = timeLevelStart = time().gameTime;
  MissionManager::CheckDay();
  if (WorldGenerator* wg = WorldGenerator::instance) wg->StartNewGame();
  if (GameMechanics* meters = GameMechanics::instance) meters->StartNewGame();
  // Nobody is there to play a game that begins while the app is in the background: it stays
  // paused, and the pause menu comes up once the fade is done.
  if (gamePaused && !appInBackground_) PauseGame();
  // Coming from the halted menu, gamePaused is already true: the foreground case above toggles it
  // once to run, and this one leaves it paused and only owes the menu.
  if (appInBackground_) {
    if (!gamePaused) PauseGame();
    pauseMenuOwed_ = true;
  }
  LevelEventManager::StartLevel();
}

void GameManager::EnterMainMenu() {
  Halt();
  SaveStats();
  if (engine::AudioSource* music = AudioManager::currentMusic.get()) music->Stop();
  AudioManager::currentMusic = nullptr;
}

// Sets the state instead of flipping it, and tells neither the screens nor the music, so
// EnterMainMenu and PlayerDied stop the music themselves.
void GameManager::Halt() {
  gamePaused = true;
  scene().time().timeScale = 0.f;
}

// Flips whatever state it finds, so a caller that needs a definite one tests gamePaused first.
void GameManager::PauseGame() {
  gamePaused = !gamePaused;
  scene().time().timeScale = gamePaused ? 0.f : 1.f;
  if (Screens* screens = Screens::current()) screens->ShowPaused(gamePaused);
  if (engine::AudioSource* music = AudioManager::currentMusic.get()) {
    if (gamePaused) music->Pause();
    else music->UnPause();
  }
}

void GameManager::PlayerDied() {
  SoundPlayer::Play(sound_names::kDying);
  dead_ = true;
  if (Screens* screens = Screens::current()) screens->ShowDeathScreen();
  // Saved here and not left to the menu, so that quitting from the death screen loses nothing; the
  // later calls find statsSaved set.
  SaveStats();
  Halt();
  // The reference stays: the death screen may still read where the music stopped.
  if (engine::AudioSource* music = AudioManager::currentMusic.get()) music->Stop();
}

// Play time is floored, then capped: 83.7 seconds count as 83 if the cap allows. Since statsSaved
// starts out true, quitting before the first game adds nothing.
void GameManager::SaveStats() {
  if (statsSaved) return;
  engine::Prefs& prefs = scene().prefs();
  const int p = std::min(static_cast<int>(std::floor(GetPlaytime())), kMaxRecordedGameSeconds);
  AddGameToStats(prefs, p, GameMechanics::instance ? GameMechanics::instance->galacticSlushies : 0);
  game_events::Publish(game_events::GameEnded{p});
  TakeLevelTimeRecord();
  prefs.DeleteKey(keys::kStatsCheckpoint);  // this save counts the game whole
  // The totals, the record and the removal of the checkpoint are written together; a checkpoint
  // left beside saved totals would be folded in at the next start and count the game twice.
  prefs.Save();
  statsSaved = true;
}

void GameManager::TakeLevelTimeRecord() {
  engine::Prefs& prefs = scene().prefs();
  const double now = time().gameTime;
  // A level entered at 40.0 and left at 125.9 offers 85 seconds; the start then moves to now, so
  // no second is offered twice.
  const int t = static_cast<int>(std::floor(now - timeLevelStart));
  OfferLevelTimeRecord(prefs, currentLevel.levelNumber, t);
  timeLevelStart = now;
}

bool GameManager::RuleSanity(float& out) const {
  const LevelEventManager* lem = LevelEventManager::instance;
  if (!lem || !lem->level) return false;
  out = lem->level->GetSanity();
  return true;
}

// ---- levels

Level GameManager::GetLevelByName(const std::string& levelName) const {
  ObjectManager* om = ObjectManager::instance;
  if (!om || om->levels.empty()) return Level{};
  for (const Level& l : om->levels)
    if (l.levelNumber == levelName) return l;
  // An unknown name falls back to the first level, so the result need not carry the name asked
  // for. With no levels at all the caller gets an empty Level, which is why Retry and
  // ChangeLevelProperties test levelNumber before they use it.
  return om->levels.front();
}

void GameManager::SelectLevel(std::string levelName) {
  GoToMainMenu();
  // Only the preference and currentLevel change here; the rules, look and unlocking follow when
  // ChangeLevelProperties reads the name back.
  scene().prefs().SetString(keys::kSelectedLevel, levelName);
  currentLevel = GetLevelByName(levelName);
}

void GameManager::ChangeLevelProperties(std::string levelName, bool saveLevelTimeRecord) {
  // Taken before currentLevel changes, as the time belongs to the level being left.
  if (saveLevelTimeRecord) TakeLevelTimeRecord();
  if (PlayerMovement* pm = PlayerMovement::instance) pm->xRotation = 0.f;
  currentLevel = GetLevelByName(levelName);
  LevelEventManager::SetLevel(currentLevel);
  engine::Prefs& prefs = scene().prefs();
  // Entering a level unlocks it: 0 becomes 1, and any other stored value is kept.
  if (!currentLevel.levelNumber.empty() && prefs.GetInt(currentLevel.levelNumber) == 0)
    prefs.SetInt(currentLevel.levelNumber, 1);
  ApplyLevelLook();
}

// ---- between games

void GameManager::UpgradeSkill(std::string skill) {
  engine::Prefs& prefs = scene().prefs();
  // In 64 bits: a hand-edited balance or value near the ends of int must not overflow.
  const int64_t v = prefs.GetInt(skill);
  const int64_t price = UpgradePrice(v);
  const int64_t balance = prefs.GetInt(keys::kGalacticSlushie);
  // Both tests must pass or neither value changes. A balance equal to the price is enough, and a
  // skill 10 below the maximum can take one last step; 9 below, it cannot.
  if (balance - price >= 0 && v + 10 <= kMaxUpgradeValue) {
    prefs.SetInt(keys::kGalacticSlushie, static_cast<int>(balance - price));
    prefs.SetInt(skill, static_cast<int>(v + 10));
  }
  if (Screens* screens = Screens::current()) screens->RefreshUpgrades();
}

void GameManager::ChangeSetting(int index) {
  // The order here must match the settings rows and the switch below, as one index picks all
  // three.
  static const char* kKeys[] = {keys::kSettingsSounds, keys::kSettingsAmbientSounds, keys::kSettingsQuality,
                                keys::kSettingsRunButton, keys::kSettingsInvertedControl};
  if (index < 0 || index > 4) return;
  engine::Node* row = scene().Find(scene_paths::SettingsRow(index));
  engine::Node* image = row ? row->FindChild(below::kSettingRowImage) : nullptr;
  auto* toggle = image ? image->GetComponent<engine::Toggle>() : nullptr;
  if (!toggle) return;
  const bool on = toggle->isOn();
  scene().prefs().SetInt(kKeys[index], on ? 1 : 0);
  switch (index) {
    case 0: AudioManager::MuteSoundType(AudioManager::kSoundEffects, !on); break;
    case 1: AudioManager::MuteSoundType(AudioManager::kAmbient, !on); break;
    case 2: ApplyQuality(on ? 1 : 0); break;
    case 3: PlayerMovement::SettingRunButton(on); break;
    case 4:
      if (PlayerMovement* pm = PlayerMovement::instance) pm->SetInvertedControl(on);
      break;
    default: break;
  }
}

// ---- presentation

void GameManager::SetPlayerCameraOn(bool on) {
  if (!mainCamera) return;
  // Only the Camera component is switched; the node is left as it is, so ApplyLevelLook can still
  // set its flashlight and grading in the menu.
  if (auto* cam = mainCamera->GetComponent<engine::Camera>()) cam->SetEnabled(on);
}

void GameManager::ApplyLevelLook() {
  // A level without its own ambient gets the engine's default, not what the previous level left
  // behind.
  if (engine::Renderer* r = engine::Renderer::Of(scene()))
    r->settings().ambient = currentLevel.ambient.value_or(engine::RenderSettings{}.ambient);
  if (!mainCamera) return;
  if (engine::Node* flash = mainCamera->FindChild(below::kCameraFlashlight))
    if (auto* light = flash->GetComponent<engine::Light>()) light->intensity = currentLevel.flashlightIntensity;
  if (auto* pp = mainCamera->GetComponent<engine::PostProcessing>(); pp && pp->grading.enabled) {
    pp->grading.colorFilter = currentLevel.colorFilter;
    pp->grading.postExposure = currentLevel.postExposure;
    pp->grading.filterFloor = currentLevel.filterFloor;
  }
  if (!currentLevel.lightMaterial.empty())
    if (auto* db = scene().GetService<engine::ContentDb>())
      if (auto lamp = db->Find<engine::MaterialAsset>(currentLevel.lightMaterial); lamp && lamp->material)
        lamp->material->SetColor("_EmissionColor", engine::Color(currentLevel.lampsIntensity));
}

// The stored setting is an on/off value: 1 picks engine level 2, and anything else level 0.
void GameManager::ApplyQuality(int settingsQuality) { engine::Quality::SetLevel(settingsQuality == 1 ? 2 : 0); }

void GameManager::Inspect(engine::FieldList& f) {
  f.Add("gamePaused", gamePaused);
  f.Add("deathCause", deathCause);
  f.Add("statsSaved", statsSaved);
  f.Add("timeGameStart", timeGameStart);
  f.Add("timeLevelStart", timeLevelStart);
  f.AddReadOnly("currentLevel", [this] { return nlohmann::json(currentLevel); }, "record");
  f.AddReadOnly("playtime", [] { return GetPlaytime(); }, "float");
  f.AddReadOnly("mainCamera", [this] { return mainCamera ? mainCamera->Path() : std::string(); }, "node");
  f.AddReadOnly("gui", [this] { return gui ? gui->Path() : std::string(); }, "node");
  f.AddReadOnly("mainMenuObjects", [this] { return mainMenuObjects ? mainMenuObjects->Path() : std::string(); }, "node");
}

}  // namespace quarnel
