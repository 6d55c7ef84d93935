#pragma once
// The game's screens: one shown at a time, only that one taking input, and the fades to black
// that hide every big change of the world.
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"
#include "game_base/manager.h"
#include "game_base/screens.h"
#include "game_base/update_order.h"

namespace engine {
class Image;
class Input;
class PanelGroup;
}  // namespace engine

namespace quarnel {

class UIManager : public Manager<UIManager>, public engine::Inspectable, public Screens {
 public:
  static constexpr const char* kName = "UIManager";

  // ---- fields, in their declared order (screens are children of "GUI" with a panel group)
  engine::NodeRef gui;
  engine::NodeRef mainMenuUI, settingsMenu, levelMenu, upgradeMenu, missionMenu, playUI, pauseMenuUI,
      deathScreenUI;
  engine::NodeRef player;  // "Player"
  float threat = 0.f;      // 0..1: how near an attacker the player cannot see is; drives the warning

  // The first-run hints of a touch player, in the order their texts are listed.
  enum FirstHint { kRunHint, kSanityHint, kAlmondWaterHint, kVentHint, kFirstHintCount };
  static const char* FirstHintKey(FirstHint h);  // its profile key, 1 once seen

  int UpdateOrder() const override { return update_order::kUI; }
  void AfterAwake() override;
  void BeforeDestroy() override;
  void Start() override;
  void Update() override;

  // ---- screens
  void ShowOrHideUI(engine::Node* ui);
  void InteractableUI(engine::Node* ui);
  void OpenUI(engine::Node* ui);

  // ---- fades, counted in real-time frames
  engine::Routine UITransition(bool startGame);
  // Until every sound clip is made, with the loading bar up (see the .cpp).
  engine::Routine WaitForSounds();
  engine::Routine WaitForRooms();
  static constexpr double kLoadingSliceSeconds = 0.03;
  engine::Routine UILevelTransition(std::string levelName, bool doorSound);
  void EntityEffect(engine::Color color, float alpha);
  engine::Routine EntityEffectFadeOut(engine::Ref<engine::Image> image);

  // ---- menus, filled from the saved profile just before they are seen
  void OpenMainMenu();
  void OpenSettingsMenu(int index);  // page 1 settings, 2 statistics, 3 credits
  void OpenLevelMenu();
  void OpenUpgradeMenu();
  // A game's play time as the summaries show it, with its unit.
  static std::string PlayTimeText(double seconds);
  void OpenPauseMenu();
  void OpenDeathScreen();

  // ---- the mission board and the mission lists of the pause and death screens
  void OpenMissionMenu();
  void MissionCanvesGroups(engine::Node* mission, bool missionAccomplished);
  void PauseMission(engine::Node* parent, int m123);
  // The board's "{0:00} h {1:00} min" until the next local midnight, for a time of day.
  static std::string TimeUntilMidnight(int hour, int minute, int second);
  // Numbers in their general form: whole numbers without decimals, others as short as exact.
  static std::string GeneralNumber(float value);

  // Fills a text node from its localization entry (or a new one) and appends `additionalText`.
  static void UpdateLocalizedText(engine::Node* textNode, std::optional<std::string> newTableEntryReference,
                                  std::optional<std::string> additionalText);

  // Frames in about one second at the current frame rate (N) and half of it (H); N >= 1.
  struct FadeLength {
    int n;
    int h;
  };
  FadeLength ComputeFadeLength() const;
  // The transition overlay's alpha at frame `i` of a fade of half length `h`, shared by both
  // transitions: up to black by frame h, black at the midpoint h + 1, back to clear after.
  static float FadeAlpha(int i, int h);
  int transitionsRunning() const { return transitionsRunning_; }

  // ---- the screens as the flow and the managers ask for them
  int TransitionsRunning() const override { return transitionsRunning_; }
  engine::Routine ScreenTransition(bool startGame) override { return UITransition(startGame); }
  engine::Routine LevelTransition(std::string levelName, bool doorSound) override {
    return UILevelTransition(std::move(levelName), doorSound);
  }
  void ShowPaused(bool paused) override;
  void ShowPauseMenuAsItStands() override { ShowOrHideUI(pauseMenuUI.get()); }
  void ShowDeathScreen() override;
  void RefreshUpgrades() override { OpenUpgradeMenu(); }

  void Inspect(engine::FieldList& fields) override;

 private:
  engine::Image* Overlay(const char* name) const;
  void SetOverlay(const char* name, engine::Color color);
  void SetPlayerMovementEnabled(bool enabled, bool resetLook);
  // The transition overlay's ramp, shared by both transitions: up to black, `midpoint` run to
  // its end on the black frame, back to clear, and clear at the end whatever the frame count.
  // With `holdWhilePaused` the ramp stands still while the game is paused. `superseded` ends the
  // ramp where it stands, overlay and input left to whoever took over.
  engine::Routine FadeThroughBlack(engine::Routine midpoint, bool holdWhilePaused,
                                   std::function<bool()> superseded = {});
  engine::Routine ScreenTransitionMidpoint(bool startGame);
  engine::Routine LevelTransitionMidpoint(std::string levelName, bool doorSound, int era);
  // A screen transition (to the menu, into a new game) starts a new era: a level transition of
  // an earlier one belongs to a game that is gone and ends without touching the new screens.
  bool Superseded(int era) const { return era != screenEra_; }
  void AddBindings(engine::Bindings& b) override;
  void AddMenuBindings(engine::Bindings& b);  // menus.cpp
  // Desktop and gamepad conventions beyond the touch design: leaving a sub-menu with Escape or
  // the pad's back button, the controls card of the first game, focus on a newly opened menu,
  // the drink button by the flashlight while the touch controls are away.
  void DesktopConventions();
  void BackOutOfSubMenu(const engine::Input& input);
  void ControlsCard(const engine::Input& input);
  void HoldGameForCard(bool hold);
  void PlaceDrinkButton(const engine::Input& input);
  // play_notices.cpp: a mission done, a hint.
  void HearPlayNotices();
  void ShowNotice(const std::string& text);
  void UpdateNotice();
  double noticeUntil_ = -1;  // real time the shown notice goes; -1 while none is shown
  std::optional<float> noticeRestY_;  // the notice's own place, before the captions push it down
  // threat_warning.cpp: the heartbeat of an attacker out of view.
  void ThreatWarning();
  double threatCaptionAt_ = 0;
  double threatPulseAt_ = 0;  // real time of the next heartbeat the hands feel
  // first_hints.cpp: the touch player's hints, one at a time.
  void FirstHints(const engine::Input& input);
  void HideHint(engine::Node* hint);
  void ForgetHintsOfGame();
  std::deque<FirstHint> hintQueue_;             // met this game, not seen yet, in the order met
  std::array<bool, kFirstHintCount> hintQueued_{};  // offered this game (queued, shown or put back)
  int hintShown_ = -1;                          // the hint on screen, -1 while none is
  double hintShownFor_ = 0;                     // real seconds it has been readable
  double hintWalkSeconds_ = 0;                  // walking without running this game
  std::optional<engine::Vec3> hintLastPosition_;  // the player's, last frame in play
  void FocusOpenedScreen(engine::Node* screen);
  void FillSummary(engine::Node* screen, const char* valuesPath);
  void FillPauseMission(engine::Node* parent, int m123, bool reported);
  void RefreshMissionTime();
  int transitionsRunning_ = 0;
  int screenEra_ = 0;  // screen transitions begun
  std::string boardDate_;           // the date the shown mission board was filled for
  double controlsCardSince_ = -1;  // real time the card was shown, -1 while it is not
  bool controlsCardPressed_ = false;  // something was pressed since it came up
  bool cardHoldsGame_ = false;        // the time scale is held at 0 for the card
  bool drinkAtTop_ = false;        // the drink button sits by the flashlight, away from the hidden touch buttons
  std::array<engine::Vec2, 4> drinkTouchPlace_{};  // its authored anchors, pivot and position
  std::optional<engine::RectTransform::Portrait> drinkTouchPortrait_;  // and its authored upright place
};

}  // namespace quarnel
