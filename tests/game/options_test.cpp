// The options screen and what each option does in the real game: stored under keys of its own,
// read back into range from a damaged profile, applied at once, and the five settings keys left
// as they were. Reduced flashing and the captions of entity sounds heard off screen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/audio_manager.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/core/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/post_processing.h"
#include "engine/ui/image.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_system.h"
#include "game_base/game_events.h"
#include "entities/smiler.h"
#include "entities/entity_manager.h"
#include "game/level_run.h"
#include "ui/options_manager.h"
#include "game/real_game.h"
#include "player/player_movement.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Color;
using engine::Node;
using engine::Vec3;

namespace {

// Drives the options through the booted game and checks each one at both ends: the value kept in
// the profile, and its effect on the camera, the sound, the picture or the HUD. The fixture boots
// a new game for each of its tests and finds widgets by their path in the scene. Tests change an
// option through its widget, through SetOption, or by writing the profile and calling ApplyAll.
// The options' effects are partly read from static state, so the game must be booted before they
// are asked for. Time passes only in Frames, at 60 frames to the second.
constexpr const char* kBody = "GUI/OptionsMenu/Panel/Body/";

struct Options : ::testing::Test {
  testing_support::RealGame g{3};
  OptionsManager* om = nullptr;

  void SetUp() override {
    // The game member has booted by the time SetUp runs, so the instance exists. A fatal failure
    // here keeps the test's body from running with a null manager.
    om = OptionsManager::instance;
    ASSERT_NE(om, nullptr);
  }
  engine::Prefs& prefs() { return g.app->prefs(); }
  template <class T>
  T* At(const std::string& path) {
    // A missing node is reported with its path and gives null. A node that lacks the component
    // gives null without a failure of its own, so callers that can go on check the pointer.
    Node* n = g.scene().Find(path);
    EXPECT_NE(n, nullptr) << path;
    return n ? n->GetComponent<T>() : nullptr;
  }
  engine::Slider* SliderOf(const std::string& row) { return At<engine::Slider>(kBody + row + "/Slider"); }
  std::string ValueOf(const std::string& row) {
    auto* t = At<engine::Text>(kBody + row + "/Value");
    return t ? t->text() : "";
  }
  engine::Camera* Camera() { return At<engine::Camera>("Player/Main Camera"); }
  engine::PostProcessing* Post() { return At<engine::PostProcessing>("Player/Main Camera"); }
  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    auto* t = At<engine::Text>("GUI/PlayUI/Captions/Text");
    // A box that is switched off counts as showing nothing, even if its text still holds old
    // lines.
    if (!t || !g.scene().Find("GUI/PlayUI/Captions")->activeSelf() || t->text().empty()) return out;
    std::string s = t->text();
    // The loop's step runs after the push and cuts the line together with its newline. "A\nB"
    // gives "A" in the loop and leaves "B" for the push after it.
    for (size_t at; (at = s.find('\n')) != std::string::npos; s.erase(0, at + 1)) out.push_back(s.substr(0, at));
    out.push_back(s);
    return out;
  }
  // A point `distance` units from the camera along a direction of its own frame.
  Vec3 FromCamera(float forward, float right, float distance) {
    Node* cam = g.scene().Find("Player/Main Camera");
    Vec3 f = cam->forward(), r = cam->right();
    // Dropping the height keeps the point level with the camera, so a tilted view does not change
    // the direction. The sum is normalized again, so the point lies exactly `distance` away: (-1,
    // 0, 5) is five units behind, (0, 1, 8) eight to the right. Forward and right must not both be
    // zero, as there would be no direction to normalize.
    f.y = r.y = 0.f;
    return cam->position() + glm::normalize(glm::normalize(f) * forward + glm::normalize(r) * right) * distance;
  }
};

}  // namespace

TEST(OptionsRead, ADamagedOrHandEditedProfileReadsIntoRange) {
  const auto dir = testing_support::TempDir("options_read");
  // Find and Read are static and need just a Prefs, so no game is booted here.
  engine::Prefs p(dir / "profile.json");
  const auto* fov = OptionsManager::Find(keys::kSettingsFieldOfView);
  const auto* size = OptionsManager::Find(keys::kSettingsHudTextSize);
  const auto* mouse = OptionsManager::Find(keys::kSettingsMouseSensitivity);
  ASSERT_TRUE(fov && size && mouse);
  EXPECT_EQ(OptionsManager::Read(p, *fov), 65.f) << "missing: the first-start value";
  // A finite number outside the range goes to its nearer end, 200 to 90 and -5 to 50. Text or
  // infinity has no nearer end worth keeping and gives the first-start 65. Whole numbers count as
  // numbers, so 80 stored as an int is read as 80.
  struct Case {
    std::function<void()> store;
    const OptionsManager::SliderOption* option;
    float read;
  } cases[] = {
      {[&] { p.SetFloat(keys::kSettingsFieldOfView, 200.f); }, fov, 90.f},
      {[&] { p.SetFloat(keys::kSettingsFieldOfView, -5.f); }, fov, 50.f},
      {[&] { p.SetInt(keys::kSettingsFieldOfView, 80); }, fov, 80.f},  // hand-edited without a point
      {[&] { p.SetString(keys::kSettingsFieldOfView, "wide"); }, fov, 65.f},
      {[&] { p.SetFloat(keys::kSettingsFieldOfView, std::numeric_limits<float>::infinity()); }, fov, 65.f},
      {[&] { p.SetFloat(keys::kSettingsMouseSensitivity, std::nanf("")); }, mouse, 1.f},
      {[&] { p.SetFloat(keys::kSettingsHudTextSize, 1.f); }, size, 1.f},
      {[&] { p.SetInt(keys::kSettingsHudTextSize, 7); }, size, 2.f},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The value is stored here and not when the table is built: the cases share one Prefs and
    // several write the same key, so each read must follow its own store.
    cases[i].store();
    EXPECT_EQ(OptionsManager::Read(p, *cases[i].option), cases[i].read) << "case " << i;
  }
}

TEST_F(Options, TheScreenShowsTheProfileAndEachChangeIsStoredAndAppliedAtOnce) {
  // A returning player with sound off and high quality on, and two options set earlier.
  prefs().SetInt("Settings Sounds", 0);
  prefs().SetInt("Settings Quality", 1);
  prefs().SetFloat(keys::kSettingsFieldOfView, 80.f);
  prefs().SetFloat(keys::kSettingsMouseSensitivity, 2.5f);
  // The values above went straight into the profile, past the manager, so they take effect only
  // when it reads them again.
  om->ApplyAll();
  om->OpenOptionsMenu();
  // A little over a second, enough for the screen to fade in fully before its alpha is read.
  g.Frames(70);
  EXPECT_EQ(At<engine::PanelGroup>("GUI/OptionsMenu")->alpha, 1.f);
  EXPECT_FLOAT_EQ(SliderOf("Left/Field Of View")->value(), 80.f);
  EXPECT_EQ(ValueOf("Left/Field Of View"), "80\u00b0");
  EXPECT_EQ(ValueOf("Left/Mouse Sensitivity"), "250%");
  EXPECT_EQ(ValueOf("Right/Master Volume"), "100%");
  EXPECT_EQ(ValueOf("Right/HUD Text Size"), "Normal");
  EXPECT_FALSE(prefs().HasKey(keys::kSettingsMasterVolume)) << "showing an option stores nothing";
  EXPECT_FALSE(g.scene().Find(std::string(kBody) + "Left/Fullscreen")->activeSelf()) << "no window to make fullscreen";

  const float listener = engine::AudioListener::volume();
  // The changes are made on the widgets and not with SetOption, so the checks below also cover the
  // link from each slider or toggle to its option.
  SliderOf("Left/Field Of View")->SetValue(72.f);
  SliderOf("Right/Master Volume")->SetValue(0.5f);
  SliderOf("Right/Ambient Volume")->SetValue(0.25f);
  SliderOf("Left/Brightness")->SetValue(1.6f);
  SliderOf("Left/Touch Sensitivity")->SetValue(0.5f);
  At<engine::Toggle>(std::string(kBody) + "Right/Reduced Flashing/Toggle")->OnSubmit();

  EXPECT_EQ(prefs().GetFloat(keys::kSettingsFieldOfView), 72.f);
  EXPECT_EQ(ValueOf("Left/Field Of View"), "72\u00b0");
  EXPECT_EQ(Camera()->fieldOfView, 72.f) << "the view widens at once";
  EXPECT_FLOAT_EQ(engine::AudioListener::masterVolume(), 0.5f);
  EXPECT_EQ(engine::AudioListener::volume(), listener) << "the sound setting keeps its own switch";
  EXPECT_FLOAT_EQ(AudioManager::ambientVolume(), 0.25f);
  EXPECT_FLOAT_EQ(engine::PostProcessing::displayBrightness(), 1.6f);
  // Brightness 1.6 becomes a gamma of 1 / 1.6 = 0.625. It holds with no PostProcessing given, so
  // the option does not depend on a camera's grading.
  EXPECT_FLOAT_EQ(engine::ComputePostUniforms(nullptr, false).gamma, 1.f / 1.6f);
  EXPECT_FLOAT_EQ(OptionsManager::TouchLookScale(), 0.5f);
  EXPECT_EQ(prefs().GetInt(keys::kSettingsReducedFlashing), 1);
  EXPECT_TRUE(OptionsManager::ReducedFlashing());
  // The five settings keep their keys and values.
  EXPECT_EQ(prefs().GetInt("Settings Sounds"), 0);
  EXPECT_EQ(prefs().GetInt("Settings Quality"), 1);

  // The mouse: one factor for both axes, brought to equal degrees per count.
  const engine::Vec2 s = OptionsManager::MouseLookScale();
  // The x scale is the profile's 2.5 as it stands. The y scale makes up for the difference between
  // the two axis sensitivities, so the products match; only their sizes are compared, since the
  // signs may differ.
  const engine::Vec2 sens = PlayerMovement::instance->sensitivity;
  EXPECT_FLOAT_EQ(s.x, 2.5f);
  EXPECT_FLOAT_EQ(std::fabs(s.x * sens.x), std::fabs(s.y * sens.y));

  // Unknown keys and values out of range from a script are refused or clamped.
  om->SetOption("Settings Nonsense", 1.f);
  EXPECT_FALSE(prefs().HasKey("Settings Nonsense"));
  om->SetOption(keys::kSettingsFieldOfView, 500.f);
  EXPECT_EQ(prefs().GetFloat(keys::kSettingsFieldOfView), 90.f);
}

TEST_F(Options, TheFieldOfViewWaitsOutsideAHidingPlaceAndTheHudTextGrows) {
  g.Play("Level 0");
  auto* interaction = At<engine::Text>("GUI/PlayUI/Interaction/Text");
  auto* runLabel = At<engine::Text>("GUI/PlayUI/Right/Run Button/Label");
  // Both sizes are read before the option changes, as the base for the factors below.
  const float authored = interaction->fontSize, label = runLabel->fontSize;
  // The option is a step and not a factor: step 0 is the authored size and step 2 is 1.5 times
  // that.
  om->SetOption(keys::kSettingsHudTextSize, 2.f);
  EXPECT_FLOAT_EQ(interaction->fontSize, authored * 1.5f);
  EXPECT_FLOAT_EQ(runLabel->fontSize, label * 1.5f) << "the play buttons' labels grow too";
  auto* cardTitle = At<engine::Text>("GUI/PlayUI/Controls Card/Title");
  // Read at step 2 and compared at step 1: a title that followed the option would differ between
  // them.
  const float card = cardTitle->fontSize;
  om->SetOption(keys::kSettingsHudTextSize, 1.f);
  EXPECT_EQ(cardTitle->fontSize, card) << "the controls card keeps its columns";
  // From 2 over 1 to 0, the size must come out where it began. Scaling the size already shown,
  // instead of the authored one, would let it drift.
  om->SetOption(keys::kSettingsHudTextSize, 0.f);
  EXPECT_FLOAT_EQ(interaction->fontSize, authored) << "back to the authored size, not shrunk";

  // The flag alone stands for the hiding place here; no locker is entered. While it is set, a new
  // field of view is kept as the option's value but the camera is left alone.
  PlayerMovement::instance->hidden = true;
  const float hiddenView = Camera()->fieldOfView;
  om->SetOption(keys::kSettingsFieldOfView, 85.f);
  EXPECT_EQ(Camera()->fieldOfView, hiddenView) << "a locker keeps its narrow view";
  EXPECT_EQ(OptionsManager::FieldOfView(), 85.f);
  PlayerMovement::instance->hidden = false;
}

TEST_F(Options, ReducedFlashingKeepsTheFlashesColourAtAGentlerStrength) {
  // With the option on, a coloured flash keeps 0.4 of its strength: 0.8 becomes 0.32 and 0.5
  // becomes 0.2. Black is no flash of light and keeps its full 0.9.
  struct Case {
    Color color;
    float alpha;
    bool reduced;
    float shown;
  } cases[] = {{{1, 1, 1, 1}, 0.8f, false, 0.8f},  {{1, 1, 1, 1}, 0.8f, true, 0.32f},
               {{0.8f, 0.1f, 0.1f, 1}, 0.5f, true, 0.2f}, {{0, 0, 0, 1}, 0.9f, true, 0.9f}};
  for (const Case& c : cases) {
    om->SetOption(keys::kSettingsReducedFlashing, c.reduced ? 1.f : 0.f);
    // No frame runs between this call and the checks, so they read the strength the effect starts
    // with.
    UIManager::instance->EntityEffect(c.color, c.alpha);
    EXPECT_NEAR(At<engine::Image>("GUI/EntityEffect")->color.a, c.shown, 1e-5) << c.color.r << " " << c.reduced;
    EXPECT_EQ(At<engine::Image>("GUI/EntityEffect")->color.r, c.color.r) << "the colour stays";
  }
}

TEST_F(Options, ReducedFlashingTurnsAFlickerToBlackIntoAGentleDip) {
  g.Play("Level 0");
  engine::PostProcessing* pp = Post();
  ASSERT_NE(pp, nullptr);
  const Color level = pp->grading.colorFilter;
  // Reads the colour that would be drawn, which may differ from grading.colorFilter, the one the
  // rules write. The uniforms hold linear values, so the expected colours below go through
  // SrgbToLinear first.
  auto shownRed = [&] { return engine::ComputePostUniforms(pp, false).colorFilter.r; };
  // As a flicker of "Level 0.7" does, the rules drop the filter to black.
  pp->grading.colorFilter = Color(0, 0, 0, 1);
  g.Frames(1);
  EXPECT_EQ(shownRed(), 0.f) << "without the option the flicker is drawn as it is";

  pp->grading.colorFilter = level;
  om->SetOption(keys::kSettingsReducedFlashing, 1.f);
  // One frame with the level's own filter lets the softened colour start from there, so the drop
  // to black that follows is measured from a known point.
  g.Frames(1);
  pp->grading.colorFilter = Color(0, 0, 0, 1);
  g.Frames(2);
  const float early = shownRed();
  EXPECT_GT(early, engine::SrgbToLinear(level).r * 0.7f) << "two frames in, the view has barely dimmed";
  // Two seconds are enough for the dip to settle. The floor is 0.45 of the level's filter, taken
  // before the conversion to linear, so the factor stands inside SrgbToLinear.
  g.Frames(120);
  EXPECT_NEAR(shownRed(), engine::SrgbToLinear(level * 0.45f).r, 1e-4) << "held black, it rests at the floor";
  EXPECT_EQ(pp->grading.colorFilter.r, 0.f) << "the rules still read their own filter";
  pp->grading.colorFilter = level;
  g.Frames(120);
  EXPECT_NEAR(shownRed(), engine::SrgbToLinear(level).r, 5e-3);
  // A chase's dark red stays red, only lifted.
  pp->grading.colorFilter = Color(41.f / 255.f, 15.f / 255.f, 15.f / 255.f, 1);
  // The dark red lies below the floor and is raised to it. Red must stay over four times green in
  // linear values, which scaling the channels together keeps and adding the same amount to each
  // would spoil. The floor is measured from the level's brightest channel.
  g.Frames(120);
  const Color red = engine::ComputePostUniforms(pp, false).colorFilter;
  EXPECT_GT(red.r, 4.f * red.g);
  EXPECT_GE(red.r, engine::SrgbToLinear(0.45f * std::max({level.r, level.g, level.b})) - 1e-4);
  // Switching the option off clears the softened colour within a frame, so the rules' own filter
  // is drawn again.
  om->SetOption(keys::kSettingsReducedFlashing, 0.f);
  g.Frames(1);
  EXPECT_FALSE(pp->grading.shownFilter.has_value());
}

TEST(CaptionDirection, NamesWhereToTurn) {
  const Vec3 forward(0, 0, -1), right(1, 0, 0);
  // Directions are judged on the level: the point at (-4, 3, 4) is "behind" despite its height,
  // and one straight overhead has no direction to name. An empty word means no caption is needed.
  struct Case {
    Vec3 to;
    // Half the width of the view in degrees. The point (3, 0, -5) is about 31 degrees off centre,
    // so it is in view at 50 and gets no word, but lies outside at 20 and is "ahead".
    float halfView;
    const char* word;
  } cases[] = {{{0, 0, 5}, 50, "behind"},   {{5, 0, 0}, 50, "right"},      {{-5, 0, 0}, 50, "left"},
               {{0, 0, -5}, 50, ""},        {{3, 0, -5}, 20, "ahead"},     {{3, 0, -5}, 50, ""},
               {{-4, 3, 4}, 50, "behind"},  {{5, 0, -0.5f}, 50, "right"}, {{0, 4, 0}, 50, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(OptionsManager::CaptionDirection(forward, right, c.to, c.halfView), c.word)
        << c.to.x << "," << c.to.y << "," << c.to.z << " at " << c.halfView;
}

TEST_F(Options, CaptionsNameOffScreenEntitySoundsWhileOnAndFadeAfterThreeSeconds) {
  g.Play("Level 0");
  EXPECT_FALSE(OptionsManager::Captions()) << "off on a fresh profile; the first start offers them";
  // The last argument is how far the sound carries, in the same units as the distance from the
  // camera: with 20, a sound 5 units away is heard and one 30 away is not.
  OptionsManager::CaptionSound("SkinStealer Steps", FromCamera(-1, 0, 5), 20);
  EXPECT_TRUE(Captions().empty());

  om->SetOption(keys::kSettingsCaptions, 1.f);
  OptionsManager::CaptionSound("SkinStealer Steps", FromCamera(-1, 0, 5), 20);
  OptionsManager::CaptionSound("Smiler Idle", FromCamera(0, 1, 8), 20);
  OptionsManager::CaptionSound("Bacteria Attack", FromCamera(1, 0, 5), 20);     // in view: seen, not captioned
  OptionsManager::CaptionSound("Lurker Idle", FromCamera(-1, 0, 30), 20);       // too far to be heard
  OptionsManager::CaptionSound("Player Breathing", FromCamera(-1, 0, 3), 20);  // no caption of its own
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Footsteps behind you", "Giggling to your right"}));
  g.Frames(120);
  // A caption already on show is renewed and moves to the end, instead of gaining a second line.
  OptionsManager::CaptionSound("SkinStealer Steps", FromCamera(-1, 0, 5), 20);  // heard again: lasts longer
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Giggling to your right", "Footsteps behind you"}));
  // 200 frames after the start, the giggling is 3.3 seconds old and gone, while the footsteps were
  // renewed 80 frames ago, 1.3 seconds, and remain. Another 120 frames take them past three
  // seconds too.
  g.Frames(80);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Footsteps behind you"}));
  g.Frames(120);
  EXPECT_TRUE(Captions().empty());
  EXPECT_FALSE(g.scene().Find("GUI/PlayUI/Captions")->activeSelf());

  // A real entity behind the player: its own sound brings the caption.
  Node* player = &PlayerMovement::instance->node();
  // It is placed behind the camera because a sound from within the view gets no caption.
  Node* clone = g.scene().Instantiate(*g.app->content().Template("entities/smiler"), nullptr, FromCamera(-1, 0, 4),
                                      engine::Quat(1, 0, 0, 0));
  // The clone has no parent of its own yet; AddEntity is given the current room to put it in play
  // there.
  EntityManager::instance->AddEntity(clone, WorldGenerator::instance->currentRoom->transform.get());
  g.Frames(1);
  ASSERT_NE(player, nullptr);
  auto* smiler = clone->GetComponent<EntitySmiler>();
  ASSERT_NE(smiler, nullptr);
  smiler->PlaySound("Smiler Idle");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Giggling behind you"}));
}

// A notice (a mission done, a drink refused) while the captions show their most lines at the
// largest HUD text: on the desktop and on phones either way up, the notice stands clear of the
// captions' box, and goes back to its own place once the captions fade.
TEST_F(Options, TheNoticeStandsClearOfTheCaptions) {
  g.Play("Level 0");
  om->SetOption(keys::kSettingsCaptions, 1.f);
  om->SetOption(keys::kSettingsHudTextSize, 2.f);
  // Three different sounds, so that none renews another's line and the box reaches its full three.
  OptionsManager::CaptionSound("SkinStealer Steps", FromCamera(-1, 0, 5), 20);
  OptionsManager::CaptionSound("Smiler Idle", FromCamera(0, 1, 8), 20);
  OptionsManager::CaptionSound("Lurker Idle", FromCamera(0, -1, 8), 20);
  ASSERT_EQ(Captions().size(), 3u);
  game_events::Publish(game_events::DrinkNotYet{});
  g.Frames(2);
  Node* notice = g.scene().Find("GUI/PlayUI/Notice");
  Node* captions = g.scene().Find("GUI/PlayUI/Captions");
  ASSERT_TRUE(notice && captions && notice->activeSelf() && captions->activeSelf());
  auto* ui = engine::UiSystem::Of(g.scene());
  auto rectOf = [](Node* n) { return n->GetComponent<engine::RectTransform>()->screenRect(); };
  // Lays the UI out at a new size without running a frame, so the captions do not age while the
  // sizes are tried. Zero insets leave the whole screen usable.
  auto place = [&](engine::Vec2 screen) {
    ui->SetScreenSize(screen);
    ui->SetSafeAreaInsets(engine::Vec4(0));
    ui->Layout();
  };
  for (engine::Vec2 screen : {engine::Vec2(1920, 1080), engine::Vec2(1280, 720), engine::Vec2(1024, 768),
                              engine::Vec2(2340, 1080), engine::Vec2(2520, 1080), engine::Vec2(1920, 1080 * 0.9f),
                              engine::Vec2(1080, 2340), engine::Vec2(1170, 2532), engine::Vec2(1080, 1920)}) {
    SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
    place(screen);
    const engine::UiRect a = rectOf(notice), b = rectOf(captions);
    // One box must end before the other begins vertically, in either order; sharing an edge is
    // allowed. This asks more than that the rectangles do not cross, since boxes side by side
    // would fail.
    EXPECT_TRUE(a.min.y >= b.max.y || b.min.y >= a.max.y)
        << "the notice " << a.min.y << ".." << a.max.y << " meets the captions " << b.min.y << ".." << b.max.y;
    EXPECT_TRUE(a.min.x >= 0 && a.min.y >= 0 && a.max.x <= screen.x && a.max.y <= screen.y) << "the notice leaves the screen";
  }
  place(engine::Vec2(1920, 1080));
  // Both positions are taken at the same screen size, because the rectangles are in screen pixels
  // and would not compare across sizes. A larger y means further down.
  const float pushed = rectOf(notice).min.y;
  g.Frames(200);  // the captions fade; the notice was shown again to outlast them
  game_events::Publish(game_events::DrinkNotYet{});
  g.Frames(2);
  ASSERT_TRUE(Captions().empty());
  place(engine::Vec2(1920, 1080));
  EXPECT_LT(rectOf(notice).min.y, pushed) << "the notice stays pushed down after the captions went";
}

// Level Run's crowd screams from sources of its own, not through an entity's sound list: its
// screams are captioned as well, behind a player running from it.
TEST_F(Options, TheLevelRunCrowdsScreamsAreCaptioned) {
  // Captions are on before the level starts, so its opening scream is captioned too and has to
  // fade before the scream under test.
  om->SetOption(keys::kSettingsCaptions, 1.f);
  g.Play("Level Run");
  g.Frames(200);  // the opening scream's caption has faded
  ASSERT_TRUE(Captions().empty());
  // The caption is expected as soon as the call returns, with no frame in between.
  LevelRun::Scream();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A screaming crowd behind you"}));
}

TEST_F(Options, TheBrightnessScreenMarksItselfSeenAndGoesBackWhereItCameFrom) {
  g.Frames(2);
  EXPECT_EQ(At<engine::PanelGroup>("GUI/BrightnessMenu")->alpha, 0.f) << "headless runs are not asked";
  om->OpenOptionsMenu();
  g.Frames(40);
  // Opened from the options screen, so that is the screen closing it must bring back.
  om->OpenBrightnessMenu();
  g.Frames(40);
  EXPECT_EQ(At<engine::PanelGroup>("GUI/BrightnessMenu")->alpha, 1.f);
  // The marks preview the pass: brighter marks at a higher brightness.
  const float dim = At<engine::Image>("GUI/BrightnessMenu/Panel/Marks/Dim")->color.r;
  At<engine::Slider>("GUI/BrightnessMenu/Panel/Brightness/Slider")->SetValue(1.8f);
  EXPECT_GT(At<engine::Image>("GUI/BrightnessMenu/Panel/Marks/Dim")->color.r, dim);
  EXPECT_FLOAT_EQ(prefs().GetFloat(keys::kSettingsBrightness), 1.8f);
  At<engine::Toggle>("GUI/BrightnessMenu/Panel/Captions/Toggle")->OnSubmit();
  EXPECT_TRUE(OptionsManager::Captions());
  // Closing stores the mark that the screen was seen. The options screen then has to show what was
  // changed elsewhere: the captions toggle on, and 1.8 as "180%".
  om->CloseBrightnessMenu();
  g.Frames(40);
  EXPECT_EQ(prefs().GetInt(keys::kSettingsBrightnessCalibrated), 1);
  EXPECT_EQ(At<engine::PanelGroup>("GUI/OptionsMenu")->alpha, 1.f);
  EXPECT_TRUE(At<engine::Toggle>(std::string(kBody) + "Right/Captions/Toggle")->isOn());
  EXPECT_EQ(ValueOf("Left/Brightness"), "180%");
}

TEST(OptionsScript, TheScreenWorksByKeyboardAndGamepad) {
  const testing_support::RunResult r = testing_support::RunGameScript("options_keys.script");
  ASSERT_EQ(r.status, 0) << r.Output();
  // Loads the profile the run left behind, so a value counts only if it was really saved. The run
  // must have ended well first, and its output is printed if it did not.
  engine::Prefs saved(r.profile);
  EXPECT_FLOAT_EQ(saved.GetFloat(keys::kSettingsFieldOfView), 69.f) << "kept for the next start";
  EXPECT_EQ(saved.GetInt(keys::kSettingsBrightnessCalibrated), 1);
}

TEST_F(Options, HeadphoneSoundIsOffUntilChosenThenStoredAndHandedToTheAudio) {
  engine::AudioSystem* audio = engine::AudioSystem::Of(g.scene());
  ASSERT_NE(audio, nullptr);
  EXPECT_FALSE(audio->hrtf()) << "off on a fresh profile";
  om->OpenOptionsMenu();
  g.Frames(70);
  auto* toggle = At<engine::Toggle>(std::string(kBody) + "Right/Headphones/Toggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->isOn());
  // The toggle is submitted as a player would do it, so storing the choice and passing it to the
  // audio are checked together.
  toggle->OnSubmit();
  EXPECT_EQ(prefs().GetInt(keys::kSettingsHeadphones), 1);
  EXPECT_TRUE(audio->hrtf());
  // hrtf() tells what was asked for and hrtfActive() what the mix really does, so the choice can
  // be on while the output is unchanged.
  EXPECT_FALSE(audio->hrtfActive()) << "the headless loopback mix stays plain stereo";

  // A returning player's choice is applied from the profile, and shown.
  om->SetOption(keys::kSettingsHeadphones, 0.f);
  EXPECT_FALSE(audio->hrtf());
  // The option was just switched off and the profile is written directly, so the audio can only
  // learn of the change from ApplyAll, as at a start with a saved profile. The toggle found
  // earlier is the same widget, and opening the screen again brings it up to date.
  prefs().SetInt(keys::kSettingsHeadphones, 1);
  om->ApplyAll();
  om->OpenOptionsMenu();
  EXPECT_TRUE(audio->hrtf());
  EXPECT_TRUE(toggle->isOn());
}
