// The play screen of the real game at desktop, tablet and phone sizes, sideways and upright, with
// every control shown at once: no two controls (with their labels) overlap, all of them stay inside
// the screen's safe area, and the stick's knob stays inside its ring at full deflection.
#include <gtest/gtest.h>

#include <memory>
#include <span>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "engine/app/options.h"
#include "engine/core/localization.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/on_screen_stick.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game_setup.h"
#include "test_support.h"

using namespace quarnel;
using engine::Node;
using engine::UiRect;
using engine::Vec2;
using engine::Vec4;

namespace {

// The control's own rect and those of everything drawn under it (labels, icons, bars).
std::vector<UiRect> RectsOf(Node* control, uint64_t frame) {
  std::vector<UiRect> out;
  std::vector<Node*> todo{control};
  while (!todo.empty()) {
    Node* n = todo.back();
    todo.pop_back();
    for (Node* c : n->children()) todo.push_back(c);
    auto* rt = n->GetComponent<engine::RectTransform>();
    if (rt && rt->layoutFrame() == frame) out.push_back(rt->screenRect());
  }
  return out;
}

bool Overlap(const UiRect& a, const UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

std::string Show(const UiRect& r) {
  return "[" + std::to_string(int(r.min.x)) + "," + std::to_string(int(r.min.y)) + " .. " +
         std::to_string(int(r.max.x)) + "," + std::to_string(int(r.max.y)) + "]";
}

// The real game, headless, in German for the longer labels; null (with a failure) when it does
// not boot.
// The play screen shown with each of `paths` (and the nodes above it) at once, as they may all
// be during play: a layout's worst case. A missing path fails the test.
void ShowInPlay(Node* play, std::span<const char* const> paths) {
  play->GetComponent<engine::PanelGroup>()->alpha = 1.f;
  for (const char* path : paths) {
    Node* n = play->Find(path);
    ASSERT_NE(n, nullptr) << path;
    for (Node* at = n; at != play; at = at->parent()) at->SetActive(true);
  }
}

std::unique_ptr<engine::App> BootInGerman() {
  engine::Log::SetEcho(false);
  engine::AppOptions o;
  o.headless = true;
  o.language = "de";
  o.contentDir = std::string(QUARNEL_SOURCE_DIR) + "/content";
  o.profilePath = (testing_support::TempDir("play_layout") / "profile.json").string();
  auto app = std::make_unique<engine::App>(o);
  engine::SetUpEngine(*app);
  SetUpGame(*app);
  const int booted = app->Boot();
  engine::Log::SetEcho(true);
  EXPECT_EQ(booted, 0);
  if (booted != 0) app.reset();
  return app;
}

}  // namespace

TEST(PlayLayout, NoTwoControlsOverlapFromFourByThreeToTwentyOneByNine) {
  auto game = BootInGerman();
  ASSERT_TRUE(game);
  engine::App& app = *game;
  engine::Scene& scene = app.scene();
  auto* ui = engine::UiSystem::Of(scene);
  Node* play = scene.Find("GUI/PlayUI");
  ASSERT_NE(play, nullptr);

  const char* controls[] = {
      "Left Controller/Parent",  "Left Controller/Hide Button", "Right/Run Button",     "Right/Interact",
      "Display/Stamina",         "Display/Sanity",              "Display/Buttons/Drink", "Display/Buttons/Flashlight",
      "Display/Items",           "Interaction",                 "Pause",
  };
  // Everything that can show during play, shown together: the worst case.
  ASSERT_NO_FATAL_FAILURE(ShowInPlay(play, controls));
  for (Node* item : play->Find("Display/Items")->children()) item->SetActive(true);

  struct Case {
    Vec2 screen;
    Vec4 insets;  // left, top, right, bottom
    float ratio = 0.f;  // device pixels per CSS pixel, where a browser page gives it
  } cases[] = {
      {{1024, 768}, {0, 0, 0, 0}},     {{1280, 720}, {0, 0, 0, 0}},     {{1920, 1080}, {0, 0, 0, 0}},
      {{2340, 1080}, {0, 0, 0, 0}},    {{2400, 1080}, {0, 0, 0, 0}},    {{2520, 1080}, {0, 0, 0, 0}},
      // A phone in landscape: the notch on the left, rounded corners on the right, a home bar.
      {{2340, 1080}, {110, 0, 40, 30}}, {{2400, 1080}, {130, 0, 130, 40}}, {{1024, 768}, {0, 20, 0, 20}},
      // Held upright (rotation locked): 360x780 and 390x844 CSS px at scale 3, one with a notch
      // and a home bar, and a 16:9 phone.
      {{1080, 2340}, {0, 0, 0, 0}},    {{1170, 2532}, {0, 141, 0, 102}}, {{1080, 1920}, {0, 0, 0, 0}},
      // 16:9 phones in a browser page (640x360 and 360x640 CSS px at 3, 375x667 at 2), where the
      // controls keep a finger's size and so take more of the screen. Such phones have no notch;
      // some draw the browser's gesture bar over the bottom.
      {{1920, 1080}, {0, 0, 0, 0}, 3.f}, {{1920, 1080}, {0, 0, 0, 40}, 3.f}, {{1080, 1920}, {0, 0, 0, 0}, 3.f},
      {{750, 1334}, {0, 40, 0, 0}, 2.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " insets " << c.insets.x << ","
                                    << c.insets.y << "," << c.insets.z << "," << c.insets.w << " ratio " << c.ratio);
    ui->SetScreenSize(c.screen);
    ui->SetSafeAreaInsets(c.insets);
    ui->SetPixelRatio(c.ratio);
    ui->Layout();
    const uint64_t frame = ui->layoutCount();
    const UiRect safe{{c.insets.x, c.insets.y}, {c.screen.x - c.insets.z, c.screen.y - c.insets.w}};
    std::vector<std::vector<UiRect>> rects;
    for (const char* path : controls) {
      rects.push_back(RectsOf(play->Find(path), frame));
      ASSERT_FALSE(rects.back().empty()) << path << " was not laid out";
      for (const UiRect& r : rects.back())
        EXPECT_TRUE(r.min.x >= safe.min.x - 0.5f && r.min.y >= safe.min.y - 0.5f && r.max.x <= safe.max.x + 0.5f &&
                    r.max.y <= safe.max.y + 0.5f)
            << path << " " << Show(r) << " leaves the safe area " << Show(safe);
    }
    for (size_t a = 0; a < rects.size(); ++a)
      for (size_t b = a + 1; b < rects.size(); ++b)
        for (const UiRect& ra : rects[a])
          for (const UiRect& rb : rects[b])
            EXPECT_FALSE(Overlap(ra, rb)) << controls[a] << " " << Show(ra) << " overlaps " << controls[b] << " "
                                          << Show(rb);
  }

  // The knob's rest rect is its ring's centre; at the stick's largest movement range it must
  // still lie inside the ring.
  Node* ring = play->Find("Left Controller/Parent");
  Node* knob = ring->Find("Stick");
  const float ringRadius = ring->GetComponent<engine::RectTransform>()->sizeDelta.x * 0.5f;
  const float knobRadius = knob->GetComponent<engine::RectTransform>()->sizeDelta.x * 0.5f;
  const float widest = std::max(knob->GetComponent<engine::OnScreenStick>()->movementRange, 200.f);
  EXPECT_LE(widest + knobRadius, ringRadius + 0.01f) << "the knob leaves its ring";
}

// With keys or a pad the drink button joins the flashlight at the top, and the first game opens
// with the controls card: the card must leave that row and the meters readable, even in a level
// without a flashlight, where the drink button stands alone; upright it stands under the flashlight.
TEST(PlayLayout, TheControlsCardLeavesTheTopRowClear) {
  auto game = BootInGerman();
  ASSERT_TRUE(game);
  engine::App& app = *game;
  engine::Scene& scene = app.scene();
  auto* ui = engine::UiSystem::Of(scene);
  engine::Input::Of(scene)->NoteDevice(engine::InputDevice::KeyboardMouse);
  app.RunFrame();  // the drink button moves for keys and pads
  Node* play = scene.Find("GUI/PlayUI");
  ASSERT_NE(play, nullptr);
  const char* hud[] = {"Display/Stamina", "Display/Sanity", "Display/Buttons/Drink", "Display/Buttons/Flashlight",
                       "Display/Items", "Pause"};
  ASSERT_NO_FATAL_FAILURE(ShowInPlay(play, hud));
  for (Node* item : play->Find("Display/Items")->children()) item->SetActive(true);
  Node* card = play->Find("Controls Card");
  ASSERT_NE(card, nullptr);
  card->SetActive(true);

  for (Vec2 screen : {Vec2(1280, 720), Vec2(1920, 1080), Vec2(1024, 768), Vec2(1600, 720), Vec2(2340, 1080),
                      Vec2(2520, 1080), Vec2(1080, 2340), Vec2(1170, 2532)}) {
    SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
    ui->SetScreenSize(screen);
    ui->SetSafeAreaInsets(Vec4(0));
    ui->Layout();
    const uint64_t frame = ui->layoutCount();
    const UiRect box = card->GetComponent<engine::RectTransform>()->screenRect();
    EXPECT_TRUE(box.min.x >= 0 && box.min.y >= 0 && box.max.x <= screen.x && box.max.y <= screen.y)
        << "the card " << Show(box) << " leaves the screen";
    for (const char* path : hud)
      for (const UiRect& r : RectsOf(play->Find(path), frame))
        EXPECT_FALSE(Overlap(box, r)) << "the card " << Show(box) << " covers " << path << " " << Show(r);
    // A keys or pad player on a phone or tablet reads the card too: 12 CSS px letters at three
    // device pixels to one, in lines that fit their boxes.
    if (std::max(screen.x, screen.y) >= 2340)
      for (const engine::UiElement& e : ui->elements()) {
        if (!e.text || !e.node->IsChildOf(card)) continue;
        SCOPED_TRACE(e.node->parent()->name() + "/" + e.node->name() + ": " + e.text->text());
        EXPECT_GE(e.text->fontSize * e.scale, 36.f) << "letters too small to read";
        EXPECT_LE(e.text->Layout(e.rect.size(), e.scale).extent.y, e.rect.size().y + 0.5f) << "the text runs out of its box";
      }
    // The drink button's place at the top meets nothing of the row either.
    const UiRect drink = play->Find("Display/Buttons/Drink")->GetComponent<engine::RectTransform>()->screenRect();
    for (const char* path : hud) {
      if (std::string(path) == "Display/Buttons/Drink") continue;
      for (const UiRect& r : RectsOf(play->Find(path), frame))
        EXPECT_FALSE(Overlap(drink, r)) << "the drink button " << Show(drink) << " meets " << path << " " << Show(r);
    }
  }
}

// A touch player's first-run hint sits above the prompt, between the stick and the buttons (held
// upright, below the captions): in its longest text (German) it covers neither the prompt, the
// captions, the stick, the touch buttons, the meters nor the pause button, fits its box and stays
// readable (12 px letters) on a small phone.
TEST(PlayLayout, TheFirstRunHintCoversNoControlAndFitsItsText) {
  auto game = BootInGerman();
  ASSERT_TRUE(game);
  engine::App& app = *game;
  engine::Scene& scene = app.scene();
  auto* ui = engine::UiSystem::Of(scene);
  Node* play = scene.Find("GUI/PlayUI");
  ASSERT_NE(play, nullptr);
  const char* others[] = {"Interaction",      "Captions",       "Left Controller/Parent", "Left Controller/Hide Button",
                          "Right/Run Button", "Right/Interact", "Display/Buttons/Drink",  "Display/Buttons/Flashlight",
                          "Display/Stamina",  "Display/Sanity", "Display/Items",          "Notice",
                          "Pause"};
  ASSERT_NO_FATAL_FAILURE(ShowInPlay(play, others));
  for (Node* item : play->Find("Display/Items")->children()) item->SetActive(true);
  Node* hint = play->Find("Hint");
  ASSERT_NE(hint, nullptr);
  hint->SetActive(true);
  auto* text = hint->Find("Text")->GetComponent<engine::Text>();
  ASSERT_NE(text, nullptr);

  std::string longest;
  for (const char* key : {"hint_run", "hint_sanity", "hint_almond_water", "hint_vent"}) {
    const std::string t = scene.localization().Get(key);
    ASSERT_NE(t, key) << "no German text for " << key;
    if (t.size() > longest.size()) longest = t;
  }
  text->SetText(longest);

  struct Case {
    Vec2 screen;
    Vec4 insets;  // left, top, right, bottom
  } cases[] = {
      {{1280, 720}, {0, 0, 0, 0}},  {{2340, 1080}, {0, 0, 0, 0}},    {{780, 360}, {0, 0, 0, 0}},
      {{1920, 1080}, {0, 0, 0, 0}}, {{2340, 1080}, {110, 0, 40, 30}}, {{2400, 1080}, {130, 0, 130, 40}},
      // Held upright.
      {{1080, 2340}, {0, 0, 0, 0}}, {{360, 780}, {0, 0, 0, 0}},   {{1080, 2340}, {0, 110, 0, 40}},
      {{1170, 2532}, {0, 141, 0, 102}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " insets " << c.insets.x << ","
                                    << c.insets.w);
    ui->SetScreenSize(c.screen);
    ui->SetSafeAreaInsets(c.insets);
    ui->Layout();
    const uint64_t frame = ui->layoutCount();
    const UiRect box = hint->GetComponent<engine::RectTransform>()->screenRect();
    for (const char* path : others) {
      const std::vector<UiRect> rects = RectsOf(play->Find(path), frame);
      ASSERT_FALSE(rects.empty()) << path << " was not laid out";
      for (const UiRect& r : rects)
        EXPECT_FALSE(Overlap(box, r)) << "the hint " << Show(box) << " covers " << path << " " << Show(r);
    }
    const engine::UiElement* shown = nullptr;
    for (const engine::UiElement& e : ui->elements())
      if (e.text == text) shown = &e;
    ASSERT_NE(shown, nullptr) << "the hint's text was not drawn";
    EXPECT_GE(text->fontSize * shown->scale, 12.f) << "letters too small to read";
    const Vec2 lineBox = shown->rect.size();
    EXPECT_LE(text->Layout(lineBox, shown->scale).extent.y, lineBox.y + 0.5f) << "the text runs out of its box";
  }
}

TEST(PlayLayout, SafeAreaFromTheCommandLine) {
  const char* good[] = {"quarnel", "--safe-area", "110,0,40.5,30"};
  auto r = engine::ParseCommandLine(3, good);
  ASSERT_EQ(r.error, "");
  EXPECT_FLOAT_EQ(r.options.safeArea[0], 110.f);
  EXPECT_FLOAT_EQ(r.options.safeArea[2], 40.5f);
  EXPECT_FLOAT_EQ(r.options.safeArea[3], 30.f);
  for (const char* bad : {"110,0,40", "1,2,3,4,5", "-1,0,0,0", "a,b,c,d", "1,2,3,4x"}) {
    const char* argv[] = {"quarnel", "--safe-area", bad};
    EXPECT_NE(engine::ParseCommandLine(3, argv).error.find("--safe-area"), std::string::npos) << bad;
  }
}
