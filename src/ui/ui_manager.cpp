#include "ui/ui_manager.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "engine/audio/sound_library.h"
#include "engine/core/bindings.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/platform/platform.h"
#include "engine/ui/image.h"
#include "engine/ui/localized_text.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/text.h"
#include "entities/entity_manager.h"
#include "game/game_manager.h"
#include "ui/chase_glare.h"
#include "ui/options_manager.h"
#include "game/level_event_manager.h"
#include "player/game_mechanics.h"
#include "player/player_movement.h"
#include "world/world_generator.h"
#include "game_base/localized_text.h"
#include "game_base/scene_names.h"

namespace quarnel {

using engine::Color;
using engine::Node;

namespace {
engine::PanelGroup* PanelOf(Node* n) { return n ? n->GetComponent<engine::PanelGroup>() : nullptr; }

bool SameColor(const Color& a, const Color& b) {
  const Color d = a - b;
  return glm::dot(d, d) < 1e-10f;
}
}  // namespace

void UIManager::AddBindings(engine::Bindings& b) {
  engine::Ref<UIManager> self(this);
  b.Add<void, std::string>("UIManager.OpenUI", std::function<void(std::string)>([self](std::string path) {
    Node* n = self->scene().Find(path);
    if (!n) throw engine::BadCall("no screen at " + path);
    self->OpenUI(n);
  }), this);
  b.Add<void, std::string>("UIManager.ShowOrHideUI", std::function<void(std::string)>([self](std::string path) {
    self->ShowOrHideUI(self->scene().Find(path));
  }), this);
  b.Add("UIManager.UITransition", this, &UIManager::UITransition);
  b.Add("UIManager.UILevelTransition", this, &UIManager::UILevelTransition);
  b.Add<void, float, float, float, float, float>(
      "UIManager.EntityEffect", std::function<void(float, float, float, float, float)>(
                                    [self](float r, float g, float bl, float a, float alpha) {
                                      self->EntityEffect({r, g, bl, a}, alpha);
                                    }),
      this);
  AddMenuBindings(b);
}

void UIManager::AfterAwake() {
  BecomeCurrent();
  // An entity's (or a level's crowd's) tint of the whole screen.
  Hear<game_events::EntityEffectShown>([this](const game_events::EntityEffectShown& e) { EntityEffect(e.colour, e.alpha); });
  HearPlayNotices();
  Hear<game_events::GameEnded>([this](const game_events::GameEnded&) { ForgetHintsOfGame(); });
}

void UIManager::BeforeDestroy() { StopBeingCurrent(); }

void UIManager::ShowPaused(bool paused) {
  ShowOrHideUI(paused ? pauseMenuUI.get() : playUI.get());
  if (paused) OpenPauseMenu();
}

void UIManager::ShowDeathScreen() {
  ShowOrHideUI(deathScreenUI.get());
  OpenDeathScreen();
}

void UIManager::Start() {
  engine::Scene& s = scene();
  ChaseGlare::Install(s);
  gui = s.Find(scene_paths::kGui);
  mainMenuUI = s.Find(scene_paths::kMainMenu);
  settingsMenu = s.Find(scene_paths::kSettingsMenu);
  levelMenu = s.Find(scene_paths::kLevelMenu);
  upgradeMenu = s.Find(scene_paths::kUpgradeMenu);
  missionMenu = s.Find(scene_paths::kMissionMenu);
  playUI = s.Find(scene_paths::kPlayUI);
  pauseMenuUI = s.Find(scene_paths::kPauseMenu);
  deathScreenUI = s.Find(scene_paths::kDeathScreen);
  player = s.Find(scene_paths::kPlayer);
  SetOverlay("Transition", Color(0, 0, 0, 0));
  SetOverlay("EntityEffect", Color(0, 0, 0, 0));
  ShowOrHideUI(mainMenuUI.get());
  OpenMainMenu();
  // A page or a phone app is left by the browser or the system, never from inside the game.
  if constexpr (engine::platform::kQuitsFromOutside)
    for (Node* screen : {mainMenuUI.get(), pauseMenuUI.get()})
      if (Node* quit = screen ? screen->FindChild(below::kQuit) : nullptr) quit->SetActive(false);
}

// ---- screens

void UIManager::InteractableUI(Node* ui) {
  if (!gui) return;
  for (Node* child : gui->children())
    if (auto* p = PanelOf(child)) p->blocksRaycasts = child == ui;
}

void UIManager::ShowOrHideUI(Node* ui) {
  if (!ui || !gui) return;
  InteractableUI(ui);
  for (Node* child : gui->children())
    if (auto* p = PanelOf(child)) p->alpha = child == ui ? 1.f : 0.f;
  // The game stays visible behind the pause menu, without taking input.
  if (ui == pauseMenuUI.get())
    if (auto* p = PanelOf(playUI.get())) p->alpha = 1.f;
  FocusOpenedScreen(ui);
}

void UIManager::OpenUI(Node* ui) { ShowOrHideUI(ui); }

// ---- overlays

engine::Image* UIManager::Overlay(const char* name) const {
  Node* n = gui ? gui->FindChild(name) : nullptr;
  return n ? n->GetComponent<engine::Image>() : nullptr;
}

void UIManager::SetOverlay(const char* name, Color color) {
  if (auto* img = Overlay(name)) img->color = color;
}

UIManager::FadeLength UIManager::ComputeFadeLength() const {
  // A frame of a second or more would give no frames at all; the fade must still reach its
  // midpoint, so it takes at least one.
  const int n = std::max(time().FramesIn(1.0, 60), 1);
  return {n, n / 2};
}

float UIManager::FadeAlpha(int i, int h) {
  if (i <= h) return std::min(float(i) / h, 1.f);
  if (i == h + 1) return 1.f;  // the midpoint's frame stays black
  if (h == 0) return 0.f;
  return 1.f - std::min(float(i - h + 1) / h, 1.f);
}

void UIManager::SetPlayerMovementEnabled(bool enabled, bool resetLook) {
  PlayerMovement* pm = PlayerMovement::instance;
  if (!pm) return;
  pm->SetEnabled(enabled);
  if (resetLook) pm->xRotation = 0.f;
}

engine::Routine UIManager::FadeThroughBlack(engine::Routine midpoint, bool holdWhilePaused,
                                            std::function<bool()> superseded) {
  const FadeLength f = ComputeFadeLength();
  const int n = f.n, h = f.h;
  auto gone = [&] { return superseded && superseded(); };
  for (int i = 1; i <= n; ++i) {
    SetOverlay("Transition", Color(0, 0, 0, FadeAlpha(i, h)));
    if (i == h + 1) co_await std::move(midpoint);
    if (gone()) co_return;
    co_await engine::NextFrame{};
    // A fade held for a paused game would otherwise wait for good once the player leaves to
    // the menu, whose game stays paused.
    if (holdWhilePaused && GameManager::Paused())
      co_await engine::Until{[&] { return !GameManager::Paused() || gone(); }};
    if (gone()) co_return;
  }
  // Short fades (a slow first frame gives N = 2) end before the ramp has cleared: every fade
  // ends on its clear colour, or the screen would stay black for good.
  SetOverlay("Transition", Color(0, 0, 0, 0));
}

engine::Routine UIManager::ScreenTransitionMidpoint(bool startGame) {
  if (GameManager* gm = GameManager::instance) gm->SwitchAtTransitionMidpoint(startGame);
  if (AudioManager::instance) AudioManager::instance->LevelAmbientSound(true);
  ShowOrHideUI(startGame ? playUI.get() : mainMenuUI.get());
  if (!startGame) {
    OpenMainMenu();
    if (GameMechanics* meters = GameMechanics::instance) meters->ChangeVignette(1.f);
    WorldGenerator::CreateMainMenuBackground();
  }
  if (startGame) co_await WaitForRooms();
  SetOverlay("EntityEffect", Color(0, 0, 0, 0));
}

engine::Routine UIManager::LevelTransitionMidpoint(std::string levelName, bool doorSound, int era) {
  if (WorldGenerator* wg = WorldGenerator::instance) wg->DeleteRooms();
  if (EntityManager* em = EntityManager::instance) em->DeleteEntities(false);
  if (GameManager* gm = GameManager::instance) gm->ChangeLevelProperties(levelName, true);
  if (WorldGenerator* wg = WorldGenerator::instance) wg->StartNewGame();
  LevelEventManager::StartLevel();
  const double until = time().realTime + 2.0;
  co_await engine::Until{[this, until, era] { return time().realTime >= until - 1e-9 || Superseded(era); }};
  if (Superseded(era)) co_return;
  co_await WaitForRooms();
  if (Superseded(era)) co_return;
  if (AudioManager::instance) AudioManager::instance->LevelAmbientSound(true);
  if (doorSound) AudioManager::Play(sound_names::kCloseDoor);
  // Paused during the wait (the app went to the background): the pause menu came up and
  // keeps the input, or its Resume could not be pressed.
  const bool paused = GameManager::Paused();
  InteractableUI(paused ? pauseMenuUI.get() : playUI.get());
  if (GameMechanics* meters = GameMechanics::instance) meters->Hide(true);
  SetOverlay("EntityEffect", Color(0, 0, 0, 0));
}

engine::Routine UIManager::WaitForSounds() {
  // Where clips are made a slice a frame on the game's own thread (the browser), the menu may
  // come before all of them; a game starts only with every clip it can play made. With worker
  // threads a clip still being made is waited for where it is read, so nothing waits here.
  engine::SoundLibrary* sounds = engine::SoundLibrary::shared;
  if (!sounds || !sounds->sliced() || sounds->AllMade()) co_return;
  Node* loading = gui ? gui->FindChild("Loading") : nullptr;
  Node* fill = loading ? loading->Find("Bar/Fill") : nullptr;
  auto* bar = fill ? fill->GetComponent<engine::RectTransform>() : nullptr;
  if (loading) loading->SetActive(true);
  while (!sounds->AllMade()) {
    // More than a frame of play spends on them: the player waits for nothing else.
    sounds->MakeQueued(kLoadingSliceSeconds);
    if (bar) bar->anchorMax.x = sounds->Progress();
    co_await engine::NextFrame{};
  }
  if (loading) loading->SetActive(false);
}

engine::Routine UIManager::WaitForRooms() {
  // Without builder threads (the browser) a level's first game prepares only the rooms it
  // places; each other variant takes tens of milliseconds of a phone's frame. They are made
  // here, one or more a frame, while the screen is still black, so play never pays for them.
  while (WorldGenerator::instance && WorldGenerator::instance->roomsToPrepare() > 0) co_await engine::NextFrame{};
}

engine::Routine UIManager::UITransition(bool startGame) {
  ++transitionsRunning_;
  ++screenEra_;
  SetPlayerMovementEnabled(false, false);
  if (startGame) {
    InteractableUI(nullptr);
    co_await WaitForSounds();
  }
  if (AudioManager::instance) AudioManager::instance->LevelAmbientSound(false);
  InteractableUI(nullptr);
  co_await FadeThroughBlack(ScreenTransitionMidpoint(startGame), false);
  if (startGame) SetPlayerMovementEnabled(true, true);
  --transitionsRunning_;
}

engine::Routine UIManager::UILevelTransition(std::string levelName, bool doorSound) {
  ++transitionsRunning_;
  const int era = screenEra_;
  SetPlayerMovementEnabled(false, false);
  if (AudioManager::instance) AudioManager::instance->LevelAmbientSound(false);
  if (doorSound) AudioManager::Play(sound_names::kOpenDoor);
  InteractableUI(nullptr);
  co_await FadeThroughBlack(LevelTransitionMidpoint(std::move(levelName), doorSound, era), true,
                            [this, era] { return Superseded(era); });
  if (!Superseded(era)) SetPlayerMovementEnabled(true, true);
  --transitionsRunning_;
}

void UIManager::EntityEffect(Color color, float alpha) {
  engine::Image* img = Overlay("EntityEffect");
  if (!img) return;
  if (alpha == 0.f && img->color.a >= 0.2f) {
    StartRoutine(EntityEffectFadeOut(engine::Ref<engine::Image>(img)));
    return;
  }
  // Players who asked for fewer flashes get the same colour at a gentler strength.
  img->color = Color(color.r, color.g, color.b, OptionsManager::EffectAlpha(color, alpha));
}

engine::Routine UIManager::EntityEffectFadeOut(engine::Ref<engine::Image> image) {
  if (!image) co_return;
  const Color from = image->color;
  const Color target(from.r, from.g, from.b, 0.f);
  Color last = from;
  const int n = ComputeFadeLength().n;
  for (int i = 1; i <= n; ++i) {
    if (!image) co_return;
    // Someone else tinted the overlay since the last frame: their colour stands.
    if (!SameColor(image->color, last)) co_return;
    image->color = from + (target - from) * std::min(float(i) / n, 1.f);
    last = image->color;
    co_await engine::NextFrame{};
  }
}

void UIManager::UpdateLocalizedText(Node* textNode, std::optional<std::string> newTableEntryReference,
                                    std::optional<std::string> additionalText) {
  SetLocalizedText(textNode, std::move(newTableEntryReference), std::move(additionalText));
}

void UIManager::Inspect(engine::FieldList& f) {
  f.AddReadOnly("transitionsRunning", [this] { return transitionsRunning_; }, "int");
  f.AddReadOnly("threat", [this] { return threat; }, "float");
  // The first-run hint on screen by its profile key, "" while none is; and those waiting.
  f.AddReadOnly("hint", [this] {
    return hintShown_ >= 0 ? std::string(FirstHintKey(static_cast<FirstHint>(hintShown_))) : std::string();
  }, "string");
  f.AddReadOnly("hintsWaiting", [this] { return static_cast<int>(hintQueue_.size()); }, "int");
  f.AddReadOnly("shownScreens", [this] {
    nlohmann::json shown = nlohmann::json::array();
    if (gui)
      for (Node* c : gui->children())
        if (auto* p = PanelOf(c); p && p->alpha > 0.f) shown.push_back(c->name());
    return shown;
  }, "list");
  f.AddReadOnly("inputScreen", [this] {
    if (gui)
      for (Node* c : gui->children())
        if (auto* p = PanelOf(c); p && p->blocksRaycasts) return c->name();
    return std::string();
  }, "string");
  // The control that keys and the gamepad act on, as a node path; null when none has focus.
  f.AddReadOnly("focused", [this] {
    const auto* ui = engine::UiSystem::Of(scene());
    const engine::Selectable* control = ui ? ui->focus() : nullptr;
    return control ? nlohmann::json(control->node().Path()) : nlohmann::json();
  }, "string");
}

}  // namespace quarnel
