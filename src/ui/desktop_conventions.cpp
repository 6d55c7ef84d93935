// What desktop and gamepad players expect on top of the touch design: Escape or the pad's back
// button leaves a sub-menu, a menu opened by keys or a pad has its first control focused, and
// the first game played with keys or a pad starts with a card of the controls.
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "audio/audio_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "game/game_manager.h"
#include "game_base/profile_keys.h"
#include "ui/ui_manager.h"
#include "game_base/scene_names.h"

namespace quarnel {

using engine::Node;

namespace {

// A press in the card's first moment (a key still held from the menu, a player who hits W at
// once) is kept and closes it when the moment is over, so no press is lost and none closes it unseen.
constexpr double kCardMinSeconds = 0.5;

bool TakesInput(Node* screen) {
  auto* p = screen ? screen->GetComponent<engine::PanelGroup>() : nullptr;
  return p && p->alpha > 0.f && p->blocksRaycasts;
}

bool KeysOrPad(const engine::Input& in) {
  return in.lastDevice() == engine::InputDevice::KeyboardMouse || in.lastDevice() == engine::InputDevice::Gamepad;
}

}  // namespace

void UIManager::DesktopConventions() {
  const engine::Input* input = engine::Input::Of(scene());
  if (!input) return;
  BackOutOfSubMenu(*input);
  ControlsCard(*input);
  PlaceDrinkButton(*input);
  FirstHints(*input);
}

void UIManager::PlaceDrinkButton(const engine::Input& in) {
  // The touch layout keeps the drink button by the thumb, above Use; with the touch controls
  // away it would float alone in the middle of the view, so it joins the flashlight at the top.
  const bool wantTop = !in.touchControlsWanted();
  if (wantTop == drinkAtTop_) return;
  Node* drink = scene().Find(scene_paths::kPlayDrinkButton);
  Node* flashlight = scene().Find(scene_paths::kPlayFlashlightButton);
  auto* d = drink ? drink->GetComponent<engine::RectTransform>() : nullptr;
  auto* f = flashlight ? flashlight->GetComponent<engine::RectTransform>() : nullptr;
  if (!d || !f) return;
  static constexpr float kGap = 30.f;  // canvas units between the two buttons
  if (wantTop) {
    drinkTouchPlace_ = {d->anchorMin, d->anchorMax, d->pivot, d->anchoredPosition};
    d->anchorMin = f->anchorMin;
    d->anchorMax = f->anchorMax;
    d->pivot = f->pivot;
    d->anchoredPosition = {f->anchoredPosition.x - (f->sizeDelta.x + d->sizeDelta.x) / 2.f - kGap,
                           f->anchoredPosition.y};
    // Upright the top row has no room beside the flashlight: the drink button goes under it.
    drinkTouchPortrait_ = d->portrait;
    if (f->portrait && f->portrait->anchoredPosition) {
      engine::RectTransform::Portrait under = *f->portrait;
      under.anchoredPosition->y -= f->portrait->sizeDelta.value_or(f->sizeDelta).y + kGap;
      under.sizeDelta.reset();
      d->portrait = under;
    } else {
      d->portrait.reset();
    }
  } else {
    d->anchorMin = drinkTouchPlace_[0];
    d->anchorMax = drinkTouchPlace_[1];
    d->pivot = drinkTouchPlace_[2];
    d->anchoredPosition = drinkTouchPlace_[3];
    d->portrait = drinkTouchPortrait_;
  }
  drinkAtTop_ = wantTop;
}

void UIManager::BackOutOfSubMenu(const engine::Input& in) {
  if (!(in.GetKeyDown("Escape") || in.GetPadButtonDown("back") || in.GetPadButtonDown("b"))) return;
  if (transitionsRunning_ > 0) return;
  // Each sub-menu's way out, the first shown one winning: the settings' inner pages go back to
  // the settings page first, as their on-screen arrow does.
  struct Way {
    Node* screen;
    const char* const controls[2];
  };
  const Way ways[] = {{settingsMenu.get(), {below::kSettingsReturn, below::kSettingsExit}},
                      {levelMenu.get(), {below::kBack, nullptr}},
                      {upgradeMenu.get(), {below::kBack, nullptr}},
                      {missionMenu.get(), {below::kBack, nullptr}},
                      {scene().Find(scene_paths::kOptionsMenu), {below::kBack, nullptr}},
                      {scene().Find(scene_paths::kBrightnessMenu), {below::kBrightnessContinue, nullptr}}};
  auto* ui = engine::UiSystem::Of(scene());
  if (!ui) return;
  for (const Way& w : ways) {
    if (!TakesInput(w.screen)) continue;
    for (const char* path : w.controls) {
      Node* n = path ? w.screen->Find(path) : nullptr;
      auto* control = n ? n->GetComponent<engine::Selectable>() : nullptr;
      if (control && n->activeInHierarchy() && ui->Press(*control, nullptr)) return;
    }
  }
}

void UIManager::FocusOpenedScreen(Node* screen) {
  // The play screen's buttons are for fingers; a focus frame on them would only confuse.
  if (!screen || screen == playUI.get()) return;
  const engine::Input* input = engine::Input::Of(scene());
  if (!input || !KeysOrPad(*input)) return;
  if (auto* ui = engine::UiSystem::Of(scene())) ui->FocusFirstIn(*screen);
}

void UIManager::ControlsCard(const engine::Input& in) {
  Node* card = playUI ? scene().Find(scene_paths::kPlayControlsCard) : nullptr;
  if (!card) return;
  const double now = time().realTime;
  if (controlsCardSince_ >= 0) {
    const bool playing = TakesInput(playUI.get()) && !GameManager::Paused();
    if (in.AnyPressDown()) controlsCardPressed_ = true;
    if (!playing || (controlsCardPressed_ && now - controlsCardSince_ >= kCardMinSeconds)) {
      card->SetActive(false);
      controlsCardSince_ = -1;
      HoldGameForCard(false);
    }
    return;
  }
  // Once, at the first game played with keys or a pad; touch players have their controls on screen.
  engine::Prefs& prefs = scene().prefs();
  if (prefs.GetInt(keys::kControlsCardShown) == 1) return;
  if (!KeysOrPad(in) || !TakesInput(playUI.get()) || transitionsRunning_ > 0) return;
  if (GameManager::Paused()) return;
  prefs.SetInt(keys::kControlsCardShown, 1);
  card->SetActive(true);
  controlsCardSince_ = now;
  // A player already walking as the game starts has pressed "any key": the card shows its short
  // moment and goes, instead of holding the world while that key stays down, which reads as a
  // freeze (the press that reveals keys lands in the frames the card appears in).
  controlsCardPressed_ = in.AnyPressDown() || in.AnyKeyOrButtonHeld();
  HoldGameForCard(true);
}

void UIManager::HoldGameForCard(bool hold) {
  // The world waits while the player reads: no meter drains, nobody hunts, no deadline runs.
  // Escape pauses through the game manager, which then owns the time scale and the music.
  if (hold == cardHoldsGame_) return;
  cardHoldsGame_ = hold;
  if (hold) {
    scene().time().timeScale = 0.f;
  } else if (!GameManager::Paused()) {
    scene().time().timeScale = 1.f;
  }
  if (engine::AudioSource* music = AudioManager::currentMusic.get()) {
    if (hold) music->Pause();
    else if (!GameManager::Paused()) music->UnPause();
  }
}

}  // namespace quarnel
