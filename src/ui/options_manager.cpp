#include "ui/options_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "audio/audio_manager.h"
#include "engine/app/app.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/core/bindings.h"
#include "engine/core/localization.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/input/input.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/post_processing.h"
#include "engine/ui/image.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/game_manager.h"
#include "game_base/applied_options.h"
#include "game_base/game_events.h"
#include "game_base/profile_keys.h"
#include "game_base/scene_names.h"
#include "player/player_movement.h"
#include "ui/ui_manager.h"

namespace quarnel {

using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

namespace {
using scene_paths::kBrightnessCaptions;
using scene_paths::kBrightnessMenu;
using scene_paths::kBrightnessSlider;
using scene_paths::kBrightnessValue;
using scene_paths::kOptionsBody;
constexpr const char* kCaptionText = scene_paths::kPlayCaptionText;
constexpr float kShippedFieldOfView = AppliedOptions::kShippedFieldOfView;
constexpr double kCaptionSeconds = 3.0;
constexpr size_t kCaptionLines = 3;
constexpr float kCaptionWidth = 760.f;  // canvas units at the normal text size
// The two marks of the brightness screen, as linear values of the 3D view: the dark one should
// just show, the other one clearly.
constexpr float kDimMark = 0.0025f, kClearMark = 0.02f;
// Reduced flashing: flashes keep this share of their strength, and the shown colour filter
// follows the rules' filter with this time constant and never drops below this share of the
// brightness of the level's own filter.
constexpr float kFlashShare = 0.4f;
constexpr float kFilterSeconds = 0.35f;
constexpr float kFilterFloor = 0.45f;
constexpr float kHudScales[] = {1.f, 1.25f, 1.5f};

// Cached for the per-frame readers (the base's, as the player's managers read them too).
AppliedOptions& gApplied = AppliedOptions::Now();

const std::pair<const char*, const char*> kToggleRows[] = {
    {below::kOptionFullscreenToggle, keys::kSettingsFullscreen},
    {below::kOptionReducedFlashingToggle, keys::kSettingsReducedFlashing},
    {below::kOptionCaptionsToggle, keys::kSettingsCaptions},
    {below::kOptionHeadphonesToggle, keys::kSettingsHeadphones}};

std::string Percent(float v) { return std::to_string(static_cast<int>(std::lround(v * 100.f))) + "%"; }

bool Shown(Node* screen) {
  auto* p = screen ? screen->GetComponent<engine::PanelGroup>() : nullptr;
  return p && p->alpha > 0.f;
}

std::string Localized(engine::Scene& s, const std::string& key) { return s.localization().Get(key); }

std::string Format(std::string pattern, const std::string& arg) {
  const auto at = pattern.find("{0}");
  if (at != std::string::npos) pattern.replace(at, 3, arg);
  return pattern;
}

}  // namespace

// ---- the options

const std::vector<OptionsManager::SliderOption>& OptionsManager::Sliders() {
  static const std::vector<SliderOption> kSliders = {
      {below::kOptionMouseSensitivity, keys::kSettingsMouseSensitivity, 0.2f, 3.f, 1.f},
      {below::kOptionTouchSensitivity, keys::kSettingsTouchSensitivity, 0.2f, 3.f, 1.f},
      {below::kOptionFieldOfView, keys::kSettingsFieldOfView, 50.f, 90.f, kShippedFieldOfView},
      {below::kOptionBrightness, keys::kSettingsBrightness, engine::PostProcessing::kMinBrightness,
       engine::PostProcessing::kMaxBrightness, 1.f},
      {below::kOptionMasterVolume, keys::kSettingsMasterVolume, 0.f, 1.f, 1.f},
      {below::kOptionAmbientVolume, keys::kSettingsAmbientVolume, 0.f, 1.f, 1.f},
      {below::kOptionHudTextSize, keys::kSettingsHudTextSize, 0.f, 2.f, 0.f},
  };
  return kSliders;
}

const OptionsManager::SliderOption* OptionsManager::Find(const std::string& key) {
  for (const SliderOption& o : Sliders())
    if (key == o.key) return &o;
  return nullptr;
}

float OptionsManager::Read(const engine::Prefs& prefs, const SliderOption& o) {
  if (!prefs.HasKey(o.key)) return o.standard;
  // The text size is a choice stored as an integer, the others are floats; a hand-edited
  // profile may hold either ("FieldOfView": 80), so both types read back rather than falling
  // to the first-start value. A string or a non-finite number does.
  float v = prefs.GetFloat(o.key, std::numeric_limits<float>::quiet_NaN());
  if (std::isnan(v)) {
    constexpr int kNone = std::numeric_limits<int>::min();
    const int i = prefs.GetInt(o.key, kNone);
    if (i != kNone) v = static_cast<float>(i);
  }
  if (!std::isfinite(v)) return o.standard;
  return std::clamp(v, o.min, o.max);
}

Vec2 OptionsManager::MouseLookScale() { return PlayerMovement::MouseLookScale(); }

float OptionsManager::TouchLookScale() { return gApplied.touch; }
float OptionsManager::FieldOfView() { return gApplied.fov; }
bool OptionsManager::ReducedFlashing() { return gApplied.reducedFlashing; }
bool OptionsManager::Captions() { return gApplied.captions; }
float OptionsManager::HudTextScale() { return kHudScales[std::clamp(gApplied.hudTextSize, 0, 2)]; }

// ---- lifecycle

void OptionsManager::AfterAwake() {
  gApplied = AppliedOptions{};
  // Entities and the level rules report the sounds they start; the captions name them.
  Hear<game_events::EntitySoundPlayed>(
      [](const game_events::EntitySoundPlayed& e) { CaptionSound(e.sound, e.position, e.maxDistance); });
}

void OptionsManager::AddBindings(engine::Bindings& b) {
  b.Add("OptionsManager.OpenOptionsMenu", this, &OptionsManager::OpenOptionsMenu);
  b.Add("OptionsManager.OpenBrightnessMenu", this, &OptionsManager::OpenBrightnessMenu);
  b.Add("OptionsManager.CloseBrightnessMenu", this, &OptionsManager::CloseBrightnessMenu);
  b.Add("OptionsManager.EnterFullscreen", this, &OptionsManager::EnterFullscreen);
  b.Add("OptionsManager.SetOption", this, &OptionsManager::SetOption);
  // A script's way to hear an entity sound at a point, as the entities report theirs.
  b.Add<void, std::string, float, float, float, float>(
      "OptionsManager.CaptionSound",
      std::function<void(std::string, float, float, float, float)>(
          [](std::string name, float x, float y, float z, float maxDistance) { CaptionSound(name, Vec3(x, y, z), maxDistance); }),
      this);
}

void OptionsManager::Start() {
  ConnectControls();
  ApplyAll();
  if (engine::App* app = engine::App::current())
    app->host().SetGestureControls(engine::Host::GestureControl::kFullscreen,
                                   {std::string(kOptionsBody) + "/" + below::kOptionFullscreenToggle,
                                    std::string(scene_paths::kPauseMenu) + "/" + below::kPauseFullscreen});
}

void OptionsManager::Update() {
  if (firstFrame_) {
    firstFrame_ = false;
    // The first start of a game with a screen asks for the brightness before anything else.
    // Headless, scripted and timed runs (--frames, a screenshot) have no one to ask; they open
    // the screen when they want it.
    engine::App* app = engine::App::current();
    engine::Prefs& p = scene().prefs();
    const bool asked = !app || !app->host().hasWindow() || !app->options().scriptPath.empty() ||
                       app->options().frames || !app->options().screenshotPath.empty();
    if (!asked && p.GetInt(keys::kSettingsBrightnessCalibrated, 0) != 1) {
      brightnessReturn_ = scene_paths::kMainMenu;
      OpenBrightnessMenu();
    }
  }
  // F11 and Alt+Enter switch the window too; the option follows what the window does. Only a
  // switch is taken over: a run started with --windowed keeps the stored choice for later runs.
  if (engine::App* app = engine::App::current(); app && app->host().canFullscreen()) {
    const bool now = app->host().fullscreen();
    if (windowFullscreen_ && *windowFullscreen_ != now) {
      scene().prefs().SetInt(keys::kSettingsFullscreen, now ? 1 : 0);
      if (engine::Toggle* t = ToggleAt(std::string(kOptionsBody) + "/Left/Fullscreen/Toggle")) t->SetIsOnWithoutNotify(now);
    }
    windowFullscreen_ = now;
  }
  ShowFullscreenControls();
  ApplyFlashFilter();
  UpdateCaptions();
}

// ---- controls

Node* OptionsManager::OptionsRow(const char* row) const { return scene().Find(std::string(kOptionsBody) + "/" + row); }

engine::Slider* OptionsManager::SliderAt(const char* row) const {
  Node* n = OptionsRow(row);
  Node* s = n ? n->FindChild(below::kOptionSlider) : nullptr;
  return s ? s->GetComponent<engine::Slider>() : nullptr;
}

engine::Toggle* OptionsManager::ToggleAt(const std::string& path) const {
  Node* n = scene().Find(path);
  return n ? n->GetComponent<engine::Toggle>() : nullptr;
}

void OptionsManager::ConnectControls() {
  if (connected_) return;
  connected_ = true;
  engine::Ref<OptionsManager> self(this);
  for (const SliderOption& o : Sliders())
    if (engine::Slider* s = SliderAt(o.row)) {
      const std::string key = o.key;
      s->changed.Add([self, key](float v) {
        if (self) self->SetOption(key, v);
      });
    }
  for (auto [row, key] : kToggleRows)
    if (engine::Toggle* t = ToggleAt(std::string(kOptionsBody) + "/" + row)) {
      const std::string k = key;
      t->changed.Add([self, k](bool on) {
        if (self) self->SetOption(k, on ? 1.f : 0.f);
      });
    }
  if (Node* n = scene().Find(kBrightnessSlider))
    if (auto* s = n->GetComponent<engine::Slider>())
      s->changed.Add([self](float v) {
        if (self) self->SetOption(keys::kSettingsBrightness, v);
      });
  if (engine::Toggle* t = ToggleAt(kBrightnessCaptions))
    t->changed.Add([self](bool on) {
      if (self) self->SetOption(keys::kSettingsCaptions, on ? 1.f : 0.f);
    });
}

void OptionsManager::FillValueText(const SliderOption& o, float v) {
  Node* row = OptionsRow(o.row);
  Node* valueNode = row ? row->FindChild(below::kOptionValue) : nullptr;
  auto* text = valueNode ? valueNode->GetComponent<engine::Text>() : nullptr;
  const std::string key = o.key;
  std::string shown;
  if (key == keys::kSettingsFieldOfView)
    shown = std::to_string(static_cast<int>(std::lround(v))) + "\u00b0";
  else if (key == keys::kSettingsHudTextSize) {
    static const char* kNames[] = {"ui_options_text_normal", "ui_options_text_large", "ui_options_text_largest"};
    shown = Localized(scene(), kNames[std::clamp(static_cast<int>(std::lround(v)), 0, 2)]);
  } else
    shown = Percent(v);
  if (text) text->SetText(shown);
  if (key == keys::kSettingsBrightness)
    if (Node* n = scene().Find(kBrightnessValue))
      if (auto* t = n->GetComponent<engine::Text>()) t->SetText(shown);
}

void OptionsManager::OpenOptionsMenu() {
  engine::Prefs& p = scene().prefs();
  ConnectControls();
  for (const SliderOption& o : Sliders()) {
    const float v = Read(p, o);
    // Without notifying: showing the stored value must not store or apply it again.
    if (engine::Slider* s = SliderAt(o.row)) s->SetValueWithoutNotify(v);
    FillValueText(o, v);
  }
  for (auto [row, key] : kToggleRows)
    if (engine::Toggle* t = ToggleAt(std::string(kOptionsBody) + "/" + row)) t->SetIsOnWithoutNotify(p.GetInt(key, 0) == 1);
  // The toggle shows whether the screen is full now, which the browser or the window manager
  // may have changed since it was stored.
  engine::App* app = engine::App::current();
  if (app && app->host().canFullscreen())
    if (engine::Toggle* t = ToggleAt(std::string(kOptionsBody) + "/" + below::kOptionFullscreenToggle))
      t->SetIsOnWithoutNotify(app->host().fullscreen());
  ShowFullscreenControls();
  if (UIManager* ui = UIManager::instance)
    if (Node* screen = scene().Find(scene_paths::kOptionsMenu)) ui->OpenUI(screen);
}

void OptionsManager::ShowFullscreenControls() {
  // Phones' apps and headless runs have no window to make fullscreen; a browser without the
  // switch gets a line on the home screen instead.
  engine::App* app = engine::App::current();
  const bool can = app && app->host().canFullscreen();
  if (Node* row = OptionsRow(below::kOptionFullscreen); row && row->activeSelf() != can) row->SetActive(can);
  const bool homeScreen = app && app->host().fullscreenFromHomeScreen();
  if (Node* row = OptionsRow(below::kOptionHomeScreen); row && row->activeSelf() != homeScreen) row->SetActive(homeScreen);
  const bool back = can && !app->host().fullscreen();
  if (Node* pause = scene().Find(scene_paths::kPauseMenu))
    if (Node* b = pause->FindChild(below::kPauseFullscreen); b && b->activeSelf() != back) b->SetActive(back);
}

void OptionsManager::EnterFullscreen() {
  engine::App* app = engine::App::current();
  if (!app || !app->host().canFullscreen()) return;
  app->host().SetFullscreen(true);
  if (app->host().fullscreen()) scene().prefs().SetInt(keys::kSettingsFullscreen, 1);
}

void OptionsManager::OpenBrightnessMenu() {
  engine::Prefs& p = scene().prefs();
  ConnectControls();
  // Opened from the options screen it goes back there; otherwise to the main menu.
  if (Shown(scene().Find(scene_paths::kOptionsMenu))) brightnessReturn_ = scene_paths::kOptionsMenu;
  const SliderOption* o = Find(keys::kSettingsBrightness);
  const float v = Read(p, *o);
  if (Node* n = scene().Find(kBrightnessSlider))
    if (auto* s = n->GetComponent<engine::Slider>()) s->SetValueWithoutNotify(v);
  if (engine::Toggle* t = ToggleAt(kBrightnessCaptions)) t->SetIsOnWithoutNotify(p.GetInt(keys::kSettingsCaptions, 0) == 1);
  FillValueText(*o, v);
  FillBrightnessMarks();
  if (UIManager* ui = UIManager::instance)
    if (Node* screen = scene().Find(kBrightnessMenu)) ui->OpenUI(screen);
}

void OptionsManager::CloseBrightnessMenu() {
  scene().prefs().SetInt(keys::kSettingsBrightnessCalibrated, 1);
  const std::string back = brightnessReturn_;
  brightnessReturn_ = scene_paths::kMainMenu;
  if (back == scene_paths::kOptionsMenu) {
    OpenOptionsMenu();
    return;
  }
  if (UIManager* ui = UIManager::instance)
    if (Node* screen = scene().Find(back)) ui->OpenUI(screen);
}

void OptionsManager::FillBrightnessMarks() {
  const float b = engine::PostProcessing::displayBrightness();
  const std::pair<const char*, float> marks[] = {{scene_paths::kBrightnessDimMark, kDimMark},
                                                 {scene_paths::kBrightnessClearMark, kClearMark}};
  for (auto [path, linear] : marks)
    if (Node* n = scene().Find(path))
      if (auto* img = n->GetComponent<engine::Image>()) {
        const float c = engine::LinearToSrgb(engine::PostProcessing::ApplyBrightness(linear, b));
        img->color = Color(c, c, c, 1.f);
      }
}

// ---- changing and applying

void OptionsManager::SetOption(const std::string& key, float value) {
  engine::Prefs& p = scene().prefs();
  if (const SliderOption* o = Find(key)) {
    const float v = std::isfinite(value) ? std::clamp(value, o->min, o->max) : o->standard;
    if (key == keys::kSettingsHudTextSize)
      p.SetInt(key, static_cast<int>(std::lround(v)));
    else
      p.SetFloat(key, v);
    if (engine::Slider* s = SliderAt(o->row); s && s->value() != v) s->SetValueWithoutNotify(v);
    FillValueText(*o, v);
  } else {
    bool known = false;
    for (auto [row, k] : kToggleRows) known = known || key == k;
    if (!known) {
      engine::Log::Warning("No option " + key);
      return;
    }
    const bool on = value >= 0.5f;
    p.SetInt(key, on ? 1 : 0);
    for (auto [row, k] : kToggleRows)
      if (key == k)
        if (engine::Toggle* t = ToggleAt(std::string(kOptionsBody) + "/" + row)) t->SetIsOnWithoutNotify(on);
    if (key == keys::kSettingsCaptions)
      if (engine::Toggle* t = ToggleAt(kBrightnessCaptions)) t->SetIsOnWithoutNotify(on);
  }
  Apply(key);
}

void OptionsManager::ApplyAll() {
  for (const SliderOption& o : Sliders()) Apply(o.key);
  for (auto [row, key] : kToggleRows) Apply(key);
}

void OptionsManager::Apply(const std::string& key) {
  engine::Prefs& p = scene().prefs();
  const SliderOption* o = Find(key);
  const float v = o ? Read(p, *o) : 0.f;
  const bool on = !o && p.GetInt(key, 0) == 1;
  if (key == keys::kSettingsMouseSensitivity) {
    gApplied.mouse = v;
  } else if (key == keys::kSettingsTouchSensitivity) {
    gApplied.touch = v;
  } else if (key == keys::kSettingsFieldOfView) {
    gApplied.fov = v;
    // Inside a hiding place the view keeps its narrow angle; leaving it restores this one.
    const bool hidden = PlayerMovement::instance && PlayerMovement::instance->hidden;
    if (Node* cam = scene().Find(scene_paths::kMainCamera); cam && !hidden)
      if (auto* c = cam->GetComponent<engine::Camera>()) c->fieldOfView = v;
  } else if (key == keys::kSettingsBrightness) {
    engine::PostProcessing::SetDisplayBrightness(v);
    FillBrightnessMarks();
  } else if (key == keys::kSettingsMasterVolume) {
    engine::AudioListener::SetMasterVolume(v);
  } else if (key == keys::kSettingsAmbientVolume) {
    AudioManager::SetAmbientVolume(v);
  } else if (key == keys::kSettingsHudTextSize) {
    gApplied.hudTextSize = static_cast<int>(std::lround(v));
    ApplyHudTextSize();
  } else if (key == keys::kSettingsFullscreen) {
    // Only a change the player made here: the command line's --windowed or --fullscreen holds
    // for that run, and the window left as it is when the option was never set.
    engine::App* app = engine::App::current();
    const bool forced = app && (app->options().windowed || app->options().fullscreen);
    if (app && app->host().canFullscreen() && p.HasKey(key) && !(forced && firstFrame_)) app->host().SetFullscreen(on);
  } else if (key == keys::kSettingsReducedFlashing) {
    gApplied.reducedFlashing = on;
    filterSmoothing_ = false;  // start the smoothing from the filter as it is now
  } else if (key == keys::kSettingsHeadphones) {
    // The command line's --hrtf holds for the run's start; the player's switch afterwards.
    engine::App* app = engine::App::current();
    const bool forced = app && app->options().hrtf && firstFrame_;
    if (engine::AudioSystem* audio = engine::AudioSystem::Of(scene())) audio->SetHrtf(on || forced);
  } else if (key == keys::kSettingsCaptions) {
    gApplied.captions = on;
    if (!on) {
      captions_.clear();
      ShowCaption("");
    }
  }
}

void OptionsManager::ApplyHudTextSize() {
  // Every text a player reads while playing: the prompt, the item counts, the captions and the
  // play buttons' labels and key hints. The controls card is a page of its own, laid out in
  // columns, and keeps its size.
  const float scale = HudTextScale();
  std::vector<Node*> stack;
  if (Node* n = scene().Find(scene_paths::kPlayUI)) stack.push_back(n);
  const Node* card = scene().Find(std::string(scene_paths::kPlayUI) + "/Controls Card");
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (n == card) continue;
    if (auto* t = n->GetComponent<engine::Text>()) {
      auto [it, added] = hudBaseSize_.emplace(t, t->fontSize);
      t->fontSize = it->second * scale;
    }
    for (Node* c : n->children()) stack.push_back(c);
  }
}

// ---- reduced flashing

float OptionsManager::EffectAlpha(Color color, float alpha) {
  if (!gApplied.reducedFlashing) return alpha;
  // Dark overlays (the Lurker's closing in) dim rather than flash.
  const float brightest = std::max({color.r, color.g, color.b});
  return brightest < 0.25f ? alpha : alpha * kFlashShare;
}

void OptionsManager::ApplyFlashFilter() {
  Node* cam = scene().Find(scene_paths::kMainCamera);
  auto* pp = cam ? cam->GetComponent<engine::PostProcessing>() : nullptr;
  if (!pp) return;
  if (!gApplied.reducedFlashing) {
    pp->grading.shownFilter.reset();
    return;
  }
  const Color target = pp->grading.colorFilter;
  if (!filterSmoothing_) {
    shownFilter_ = target;
    filterSmoothing_ = true;
  }
  // Follow the rules' filter slowly, so a flicker becomes a gentle dimming, and never sink far
  // below the level's own colour, so a blackout becomes a dip.
  const float dt = std::max(0.f, time().unscaledDeltaTime);
  shownFilter_ = engine::LerpColor(shownFilter_, target, 1.f - std::exp(-dt / kFilterSeconds));
  // The floor is a brightness, not a colour: a tint the rules chose (the chase's red) keeps its
  // hue and is only lifted, while a blackout rests at a dim copy of the level's own colour. The
  // smoothed state is held at the floor too, so the view comes back from the dip at once.
  const Color level = GameManager::instance ? GameManager::instance->currentLevel.colorFilter : Color(1.f);
  const float minimum = kFilterFloor * std::max({level.r, level.g, level.b});
  const float brightest = std::max({shownFilter_.r, shownFilter_.g, shownFilter_.b});
  if (brightest < minimum) {
    const float a = shownFilter_.a;
    shownFilter_ = brightest > 1e-4f ? shownFilter_ * (minimum / brightest) : level * kFilterFloor;
    shownFilter_.a = a;
  }
  Color shown = shownFilter_;
  shown.a = target.a;
  pp->grading.shownFilter = shown;
}

// ---- captions

std::string OptionsManager::CaptionDirection(Vec3 forward, Vec3 right, Vec3 toSource, float halfViewDegrees) {
  // In the ground plane: a caption is about where to turn, not about up and down.
  const Vec2 f(forward.x, forward.z), r(right.x, right.z), d(toSource.x, toSource.z);
  if (glm::length(f) < 1e-6f || glm::length(d) < 1e-6f) return "";
  const float along = glm::dot(glm::normalize(f), glm::normalize(d));
  const float angle = glm::degrees(std::acos(std::clamp(along, -1.f, 1.f)));
  if (angle <= halfViewDegrees) return "";
  if (angle >= 135.f) return "behind";
  if (angle <= 45.f) return "ahead";
  return glm::dot(r, d) > 0.f ? "right" : "left";
}

void OptionsManager::CaptionSound(const std::string& soundName, Vec3 position, float maxDistance) {
  OptionsManager* m = instance;
  if (!m || !gApplied.captions) return;
  Node* cam = m->scene().Find(scene_paths::kMainCamera);
  if (!cam) return;
  const Vec3 to = position - cam->position();
  if (glm::length(to) > maxDistance) return;
  float halfView = 45.f;
  if (auto* c = cam->GetComponent<engine::Camera>()) {
    // The horizontal half angle of the view, from the vertical field of view and the screen.
    float aspect = 16.f / 9.f;
    if (auto* input = m->scene().GetService<engine::Input>())
      if (input->screenSize().y > 0) aspect = input->screenSize().x / input->screenSize().y;
    halfView = glm::degrees(std::atan(std::tan(glm::radians(c->fieldOfView) * 0.5f) * aspect));
  }
  const std::string dir = CaptionDirection(cam->forward(), cam->right(), to, halfView);
  if (dir.empty()) return;
  std::string name = soundName;
  for (char& ch : name) ch = ch == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  engine::Scene& s = m->scene();
  const engine::Localization& strings = s.localization();
  const std::string soundKey = "captions_" + name;
  if (!strings.Has(soundKey)) return;  // a sound without a caption says nothing
  const std::string text = Format(strings.Get("captions_" + dir), strings.Get(soundKey));
  const double until = s.time().realTime + kCaptionSeconds;
  // The same caption again only lasts longer; a new one goes to the bottom.
  auto same = std::find_if(m->captions_.begin(), m->captions_.end(), [&](const Caption& c) { return c.text == text; });
  if (same != m->captions_.end()) m->captions_.erase(same);
  m->captions_.push_back({text, until});
  while (m->captions_.size() > kCaptionLines) m->captions_.erase(m->captions_.begin());
  m->UpdateCaptions();
}

void OptionsManager::UpdateCaptions() {
  const double now = scene().time().realTime;
  std::erase_if(captions_, [now](const Caption& c) { return c.until <= now; });
  std::string all;
  for (const Caption& c : captions_) all += (all.empty() ? "" : "\n") + c.text;
  ShowCaption(all);
}

void OptionsManager::ShowCaption(const std::string& text) {
  Node* n = scene().Find(kCaptionText);
  if (!n) return;
  auto* t = n->GetComponent<engine::Text>();
  if (Node* box = n->parent()) {
    box->SetActive(!text.empty());
    // The box grows with its lines and the HUD's text size, so a caption never wraps.
    if (auto* rect = box->GetComponent<engine::RectTransform>(); rect && t) {
      const auto lines = static_cast<float>(std::count(text.begin(), text.end(), '\n') + 1);
      rect->sizeDelta = Vec2(kCaptionWidth * HudTextScale(), lines * t->fontSize * 1.25f + 32.f);
    }
  }
  if (t && t->text() != text) t->SetText(text);
}

void OptionsManager::Inspect(engine::FieldList& f) {
  f.AddReadOnly("mouseLookScale", [] {
    const Vec2 s = MouseLookScale();
    return nlohmann::json::array({s.x, s.y});
  }, "list");
  f.AddReadOnly("touchLookScale", [] { return TouchLookScale(); }, "float");
  f.AddReadOnly("fieldOfView", [] { return FieldOfView(); }, "float");
  f.AddReadOnly("reducedFlashing", [] { return ReducedFlashing(); }, "bool");
  f.AddReadOnly("captions", [this] {
    nlohmann::json list = nlohmann::json::array();
    for (const Caption& c : captions_) list.push_back(c.text);
    return list;
  }, "list");
  f.AddReadOnly("hudTextScale", [] { return HudTextScale(); }, "float");
  f.AddReadOnly("brightness", [] { return engine::PostProcessing::displayBrightness(); }, "float");
  f.AddReadOnly("masterVolume", [] { return engine::AudioListener::masterVolume(); }, "float");
  f.AddReadOnly("ambientVolume", [] { return AudioManager::ambientVolume(); }, "float");
}

}  // namespace quarnel
