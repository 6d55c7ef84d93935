#pragma once
// The options players expect beyond the five settings toggles: look sensitivity for the mouse
// and for touch, field of view, master and ambient volume, brightness (with a calibration
// screen on the first start), fullscreen on the desktop, reduced flashing, captions for
// entity sounds heard off screen, the HUD's text size and sound filtered for headphones (HRTF). Each lives under a profile key of its
// own, applies the moment it changes, and reads back with a sane value from a damaged profile.
//
//   OptionsManager::MouseLookScale()   // multiplies a mouse delta before it turns the view
//   OptionsManager::FieldOfView()      // the camera's view angle outside a hiding place
//   OptionsManager::CaptionSound("SkinStealer Steps", position, 30.f);
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "engine/core/math.h"
#include "game_base/manager.h"
#include "game_base/scene_names.h"

namespace engine {
class Node;
class Prefs;
class Slider;
class Text;
class Toggle;
}  // namespace engine

namespace quarnel {

namespace keys {
inline constexpr const char* kSettingsMouseSensitivity = "Settings MouseSensitivity";  // float, 1 = as shipped
inline constexpr const char* kSettingsTouchSensitivity = "Settings TouchSensitivity";  // float, 1 = as shipped
inline constexpr const char* kSettingsFieldOfView = "Settings FieldOfView";            // float, degrees
inline constexpr const char* kSettingsMasterVolume = "Settings MasterVolume";          // float, 0..1
inline constexpr const char* kSettingsAmbientVolume = "Settings AmbientVolume";        // float, 0..1
inline constexpr const char* kSettingsBrightness = "Settings Brightness";              // float, 1 = as lit
inline constexpr const char* kSettingsBrightnessCalibrated = "Settings BrightnessCalibrated";  // int, 1 once seen
inline constexpr const char* kSettingsFullscreen = "Settings Fullscreen";              // int, desktop only
inline constexpr const char* kSettingsReducedFlashing = "Settings ReducedFlashing";    // int
inline constexpr const char* kSettingsCaptions = "Settings Captions";                  // int
inline constexpr const char* kSettingsHeadphones = "Settings Headphones";              // int, 1 = HRTF
inline constexpr const char* kSettingsHudTextSize = "Settings HudTextSize";            // int, 0 normal, 1 large, 2 largest
}  // namespace keys

class OptionsManager : public Manager<OptionsManager>, public engine::Inspectable {
 public:
  static constexpr const char* kName = "OptionsManager";

  // One slider option: its profile key, range and first-start value.
  struct SliderOption {
    const char* row;  // node path below scene_paths::kOptionsBody
    const char* key;
    float min, max, standard;
  };
  static const std::vector<SliderOption>& Sliders();
  // The stored value of a slider option, clamped to its range; the first-start value when the
  // key is missing or holds something that is not a finite number.
  static float Read(const engine::Prefs& prefs, const SliderOption& option);
  static const SliderOption* Find(const std::string& key);

  // ---- read by the game every frame (defaults when no manager runs)
  // Mouse: one factor for both axes, and the vertical axis brought to the horizontal one's
  // degrees per count, so a circle of the mouse turns the view in a circle.
  static engine::Vec2 MouseLookScale();
  static float TouchLookScale();
  static float FieldOfView();
  static bool ReducedFlashing();
  static bool Captions();
  static float HudTextScale();

  // ---- lifecycle
  void AfterAwake() override;
  void Start() override;
  void Update() override;

  // ---- screens
  // Fills the options screen from the profile and shows it.
  void OpenOptionsMenu();
  // The brightness screen: the marks preview the current brightness. Shown by itself on the
  // first start of a windowed game; `Continue` returns to the screen it came from.
  void OpenBrightnessMenu();
  void CloseBrightnessMenu();
  // The pause menu's full-screen button, shown while the screen can be full but is not: the
  // way back after the browser or the player left full screen.
  void EnterFullscreen();

  // ---- changing an option (what the controls call; also by scripts and tests)
  void SetOption(const std::string& key, float value);
  // Everything applied from the profile again (start-up, a reloaded profile).
  void ApplyAll();

  // ---- reduced flashing
  // The alpha a full-screen effect of that colour is shown with: with reduced flashing a bright
  // or red flash keeps its colour at a fraction of its strength, so it still says "danger" but
  // no longer blinds; dark overlays stay as they are.
  static float EffectAlpha(engine::Color color, float alpha);

  // ---- captions
  // An entity sound of that name started at `position`, audible up to `maxDistance`. Named with
  // its direction from the player when captions are on and the source is outside the view.
  static void CaptionSound(const std::string& soundName, engine::Vec3 position, float maxDistance);
  // The caption's direction word for a source at `toSource` (world, from the listener) seen
  // from a view facing `forward` with `right` to its right: "behind", "left", "right" or
  // "ahead" (outside the view but less than 45 degrees off); "" when in view.
  static std::string CaptionDirection(engine::Vec3 forward, engine::Vec3 right, engine::Vec3 toSource,
                                      float halfViewDegrees);

  void Inspect(engine::FieldList& fields) override;

 private:
  void AddBindings(engine::Bindings& b) override;
  void ConnectControls();
  void Apply(const std::string& key);
  void ApplyHudTextSize();
  void ApplyFlashFilter();
  void FillValueText(const SliderOption& option, float value);
  void FillBrightnessMarks();
  void ShowCaption(const std::string& text);
  void UpdateCaptions();
  void ShowFullscreenControls();
  engine::Node* OptionsRow(const char* row) const;
  engine::Slider* SliderAt(const char* row) const;
  engine::Toggle* ToggleAt(const std::string& path) const;

  struct Caption {
    std::string text;
    double until = 0;  // real time
  };
  std::vector<Caption> captions_;
  std::map<const engine::Text*, float> hudBaseSize_;  // authored font sizes of the HUD's texts
  std::string brightnessReturn_ = scene_paths::kMainMenu;  // where the brightness screen goes back to
  std::optional<bool> windowFullscreen_;  // as the window was last frame
  bool firstFrame_ = true;
  bool connected_ = false;
  // The colour filter shown while reduced flashing smooths the level's flickers.
  engine::Color shownFilter_{1.f};
  bool filterSmoothing_ = false;
};

}  // namespace quarnel
