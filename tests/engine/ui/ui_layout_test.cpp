// Rect layout under a scaled canvas, safe areas, and how panel groups pass alpha and input
// down the tree.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "ui_fixture.h"

using namespace engine;
using ui_test::UiScene;

namespace {

// Edges may differ by 0.01, because scaled ones such as 50 * sqrt(1.25) are not exact in float.
void ExpectRect(const UiRect& r, Vec2 min, Vec2 max, const char* what) {
  EXPECT_NEAR(r.min.x, min.x, 0.01f) << what;
  EXPECT_NEAR(r.min.y, min.y, 0.01f) << what;
  EXPECT_NEAR(r.max.x, max.x, 0.01f) << what;
  EXPECT_NEAR(r.max.y, max.y, 0.01f) << what;
}

}  // namespace

// The result matches (width / 1920)^(1 - match) * (height / 1080)^match. For 2400x1080 the width
// gain is 1.25 and the height gain 1, so a match of 0.5 gives sqrt(1.25), about 1.118. A match of
// 0 follows the width alone and 1 the height alone. In portrait 0.5625 * 1.7778 = 1.
TEST(UiLayout, CanvasScaleMatchesWidthAndHeightInLogSpace) {
  struct Case {
    Vec2 screen;
    float match;
    float scale;
  } cases[] = {
      {{1920, 1080}, 0.5f, 1.f},
      {{3840, 2160}, 0.5f, 2.f},
      {{960, 540}, 0.5f, 0.5f},
      {{2400, 1080}, 0.5f, std::sqrt(1.25f)},  // a 20:9 phone: half the width's gain
      {{1080, 1920}, 0.5f, 1.f},               // portrait: width and height gains cancel
      {{2400, 1080}, 0.f, 1.25f},
      {{2400, 1080}, 1.f, 1.f},
      {{0, 1080}, 0.5f, 1.f},                  // a degenerate screen keeps scale 1
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Canvas::ScaleFactor(c.screen, {1920, 1080}, c.match), c.scale, 1e-4f)
        << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

// A browser page gives its device pixels per CSS pixel: a unit then never drops under 0.3667
// CSS px, so a 120-unit button stays 44 CSS px on a 16:9 phone. Screens the blend already serves
// (the desktop, 20:9 phones either way up) keep it exactly; not knowing the ratio keeps the blend.
TEST(UiLayout, ThePixelRatioKeepsSmallPhonesFingerSized) {
  const float floor3 = Canvas::kMinCssPixelsPerUnit * 3.f;
  struct Case {
    const char* what;
    Vec2 screen;  // device pixels
    float ratio;
    float scale;
  } cases[] = {
      {"a desktop page", {1280, 720}, 1.f, 2.f / 3.f},
      {"a large desktop page", {1920, 1080}, 1.f, 1.f},
      {"780x360 at 3", {2340, 1080}, 3.f, std::sqrt(2340.f / 1920.f)},
      {"844x390 at 3", {2532, 1170}, 3.f, std::sqrt(2532.f * 1170.f / (1920.f * 1080.f))},
      {"360x780 at 3", {1080, 2340}, 3.f, std::sqrt(2340.f / 1920.f)},
      {"640x360 at 3", {1920, 1080}, 3.f, floor3},
      {"360x640 at 3", {1080, 1920}, 3.f, floor3},
      {"640x360 at 2", {1280, 720}, 2.f, Canvas::kMinCssPixelsPerUnit * 2.f},
      {"375x667 at 2", {750, 1334}, 2.f, Canvas::kMinCssPixelsPerUnit * 2.f},
      {"a small native window", {640, 360}, 0.f, 1.f / 3.f},
      {"a ratio that is no number", {1080, 1920}, std::nanf(""), 1.f},
  };
  for (const Case& c : cases) {
    const float scale = Canvas::ScaleFactor(c.screen, {1920, 1080}, 0.5f, c.ratio);
    EXPECT_NEAR(scale, c.scale, 1e-4f) << c.what;
    // What the floor exists for: a 120-unit button at 44 CSS px or more wherever the ratio is known.
    if (c.ratio > 0.f) EXPECT_GE(120.f * scale / c.ratio, 44.f - 0.01f) << c.what;
  }

  // The ratio arriving later (the page reads it once the game runs) lays everything out again.
  UiScene s({1080, 1920});
  Button* b = s.AddButton(s.Screen("Menu"), "Button", {0, 0});
  s.ui->LayoutIfChanged();
  const float before = s.ui->ElementOf(&b->node())->scale;
  s.ui->SetPixelRatio(3.f);
  EXPECT_TRUE(s.ui->LayoutIfChanged());
  EXPECT_NEAR(s.ui->ElementOf(&b->node())->scale, floor3, 1e-4f);
  EXPECT_GT(floor3, before);
}

// Size is added to the span between the anchors, and the pivot says which point of the rect sits
// at the anchor plus position. Centred: 500 + 10 - 0.5 * 100 = 460. Stretched: 1000 - 20 = 980
// wide, hence 10 to 990. The y axis points up here.
TEST(UiLayout, AnchorsPivotAndSizeInTheParent) {
  const UiRect parent{{0, 0}, {1000, 500}};
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Vec2 min, max;
  } cases[] = {
      {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 20}, {100, 100}, {460, 220}, {560, 320}},
      {"stretched with a 10 unit margin", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}, {10, 10}, {990, 490}},
      {"bottom left, pivot at its corner", {0, 0}, {0, 0}, {0, 0}, {30, 40}, {100, 50}, {30, 40}, {130, 90}},
      {"a right edge strip", {1, 0}, {1, 1}, {1, .5f}, {0, 0}, {200, 0}, {800, 0}, {1000, 500}},
      {"top right, pivot centred", {1, 1}, {1, 1}, {.5f, .5f}, {-100, -100}, {50, 50}, {875, 375}, {925, 425}},
  };
  for (const Case& c : cases)
    ExpectRect(RectTransform::Resolve(parent, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size), c.min, c.max, c.what);
}

// The stick covers 50 to 350 units from the left and bottom edges. Pixels count from the top, so
// at 1080 high its y runs from 1080 - 350 = 730 to 1080 - 50 = 1030. Insets of 120 left and 40 at
// the bottom shift that to x 170 and y 690.
TEST(UiLayout, ScreenRectsAtSeveralResolutionsAndTheSafeArea) {
  struct Case {
    Vec2 screen;
    Vec4 insets;
    UiRect stick;  // pixels, origin top left
  } cases[] = {
      {{1920, 1080}, {0, 0, 0, 0}, {{50, 730}, {350, 1030}}},
      {{3840, 2160}, {0, 0, 0, 0}, {{100, 1460}, {700, 2060}}},
      {{2400, 1080}, {0, 0, 0, 0}, {{50 * std::sqrt(1.25f), 1080 - 350 * std::sqrt(1.25f)}, {350 * std::sqrt(1.25f), 1080 - 50 * std::sqrt(1.25f)}}},
      // A notch on the left and a home bar at the bottom push the play controls inwards.
      {{1920, 1080}, {120, 0, 0, 40}, {{170, 690}, {470, 990}}},
  };
  for (const Case& c : cases) {
    UiScene s(c.screen);
    s.ui->SetSafeAreaInsets(c.insets);
    Node* play = s.Screen("PlayUI");
    // The safe area is asked for on the screen only. The stick moves because it is anchored to the
    // corner of its parent's smaller rect.
    play->GetComponent<RectTransform>()->safeArea = true;
    Node* stick = s.scene.CreateNode("Stick", play);
    UiScene::Rect(stick, {200, 200}, {300, 300}, "bottomLeft")->pivot = Vec2(0.5f);
    stick->AddComponent<Image>();
    s.ui->Layout();
    ExpectRect(stick->GetComponent<RectTransform>()->screenRect(), c.stick.min, c.stick.max, "stick");
  }
}

TEST(UiLayout, PanelGroupsMultiplyAlphaAndGateInputDownTheTree) {
  UiScene s;
  Node* screen = s.Screen("Menu", 0.5f);
  Node* inner = s.scene.CreateNode("Inner", screen);
  UiScene::Rect(inner, Vec2(0.f), Vec2(0.f), "stretch");
  auto* innerGroup = inner->AddComponent<PanelGroup>();
  innerGroup->alpha = 0.5f;
  Button* b = s.AddButton(inner, "Button", {0, 0});
  b->GetComponent<Image>()->color = Color(1, 1, 1, 0.8f);

  s.ui->Layout();
  const UiElement* e = s.ui->ElementOf(&b->node());
  ASSERT_NE(e, nullptr);
  // The element holds the product of the groups, 0.5 * 0.5 = 0.25. The image's own 0.8 comes in
  // only when drawing: 0.8 * 0.25 = 0.2.
  EXPECT_FLOAT_EQ(e->alpha, 0.25f);
  const UiDrawList& list = s.ui->BuildDrawList({1920, 1080});
  ASSERT_EQ(list.vertices.size(), 4u);
  EXPECT_NEAR(list.vertices[0].color.a, 0.2f, 1e-5f) << "image alpha times both groups";

  // Each flag switched off anywhere up the chain reaches the button.
  innerGroup->blocksRaycasts = false;
  // Group flags reach the elements during layout, so a changed flag needs a Layout() before
  // ElementOf or HitTest shows it.
  s.ui->Layout();
  EXPECT_FALSE(s.ui->ElementOf(&b->node())->blocksRaycasts);
  EXPECT_EQ(s.ui->HitTest(s.Center(b)).node, nullptr);
  innerGroup->blocksRaycasts = true;
  screen->GetComponent<PanelGroup>()->interactable = false;
  s.ui->Layout();
  EXPECT_FALSE(s.ui->ElementOf(&b->node())->groupInteractable);
  EXPECT_FALSE(b->IsInteractable());
  const UiHit hit = s.ui->HitTest(s.Center(b));
  EXPECT_EQ(hit.control, b) << "a disabled screen still covers what is beneath";
  // The two flags differ here. Without blocksRaycasts the hit test finds nothing, while without
  // interactable it still returns the button but marks it unusable.
  EXPECT_FALSE(hit.usable);

  // At alpha 0 nothing below is laid out, drawn or hit.
  screen->GetComponent<PanelGroup>()->alpha = 0.f;
  // No Layout() is needed first, because building the draw list picks up the new alpha itself.
  EXPECT_TRUE(s.ui->BuildDrawList({1920, 1080}).vertices.empty());
  EXPECT_EQ(s.ui->ElementOf(&b->node()), nullptr);
}

// The frame lays out only what changed since the last layout; whatever changed, what it shows
// must be what a full layout would show.
TEST(UiLayout, TheFrameLaysOutWhatChangedAndMatchesAFullLayout) {
  using Shown = std::vector<std::tuple<const Node*, float, float, float, float, float, bool>>;
  const auto shown = [](const UiSystem& ui) {
    Shown out;
    for (const UiElement& e : ui.elements())
      out.emplace_back(e.node, e.rect.min.x, e.rect.min.y, e.rect.max.x, e.rect.max.y, e.alpha, e.image != nullptr);
    return out;
  };
  struct Case {
    const char* what;
    std::function<void(UiScene&, Node* screen, Node* bar, Node* fill)> change;
    bool wholeLayout;  // a change of shape lays out everything; a moved rect only its subtree
  } cases[] = {
      {"nothing", [](UiScene&, Node*, Node*, Node*) {}, false},
      {"a bar's fill resized", [](UiScene&, Node*, Node*, Node* fill) { fill->GetComponent<RectTransform>()->sizeDelta.x = 40; }, false},
      {"a bar moved, its fill with it", [](UiScene&, Node*, Node* bar, Node*) { bar->GetComponent<RectTransform>()->anchoredPosition = {0, -300}; }, false},
      {"a stretched bar shrinks its fill", [](UiScene&, Node*, Node* bar, Node*) { bar->GetComponent<RectTransform>()->sizeDelta = {300, 20}; }, false},
      {"a screen's group dimmed", [](UiScene&, Node* screen, Node*, Node*) { screen->GetComponent<PanelGroup>()->alpha = 0.5f; }, false},
      {"a screen's group faded out", [](UiScene&, Node* screen, Node*, Node*) { screen->GetComponent<PanelGroup>()->alpha = 0.f; }, true},
      {"a node hidden", [](UiScene&, Node*, Node* bar, Node*) { bar->SetActive(false); }, true},
      {"an image switched off", [](UiScene&, Node*, Node*, Node* fill) { fill->GetComponent<Image>()->SetEnabled(false); }, true},
      {"siblings swapped", [](UiScene&, Node*, Node* bar, Node*) { bar->SetSiblingIndex(0); }, true},
      {"a child added", [](UiScene& s, Node* screen, Node*, Node*) { s.AddImage(screen, "New", {0, 0}, {10, 10}); }, true},
      {"a child destroyed", [](UiScene& s, Node*, Node* bar, Node*) { s.scene.Destroy(bar); }, true},
      {"the screen resized", [](UiScene& s, Node*, Node*, Node*) { s.input->SetScreenSize({2340, 1080}); }, true},
      {"a rect set to what it was", [](UiScene&, Node*, Node*, Node* fill) { auto* rt = fill->GetComponent<RectTransform>(); rt->sizeDelta.x += 1; rt->sizeDelta.x -= 1; }, false},
  };
  for (const Case& c : cases) {
    UiScene s;
    Node* screen = s.Screen("PlayUI");
    s.AddImage(screen, "Backdrop", {0, 0}, {400, 400});
    Node* bar = &s.AddImage(screen, "Bar", {0, 300}, {200, 20})->node();
    Node* fill = s.scene.CreateNode("Fill", bar);
    UiScene::Rect(fill, {0, 0}, {-10, -4}, "stretch");
    fill->AddComponent<Image>();
    s.Frame();
    const uint64_t before = s.ui->layoutCount();
    c.change(s, screen, bar, fill);
    s.Frame();
    s.Frame();  // a destroyed node leaves at the end of the frame that destroyed it
    EXPECT_EQ(s.ui->layoutCount() - before, c.wholeLayout ? 1u : 0u) << c.what;
    const Shown perFrame = shown(*s.ui);
    s.ui->Layout();
    EXPECT_EQ(perFrame, shown(*s.ui)) << c.what;
  }
}

// A phone turned mid-menu: the frame after the screen turns upright places every rect by its
// portrait fields (a node without them as before), and turning back restores the landscape
// placement. A square screen is not upright.
TEST(UiLayout, TurningTheScreenSwitchesToThePortraitPlacementAtOnce) {
  UiScene s({1920, 1080});
  Node* menu = s.Screen("Menu");
  Button* left = s.AddButton(menu, "Left", {-400, 0}, {600, 120});
  auto& portrait = left->GetComponent<RectTransform>()->portrait.emplace();
  portrait.anchoredPosition = Vec2(0, 300);
  Button* plain = s.AddButton(menu, "Plain", {0, -300}, {200, 100});
  const auto units = [&](Component* c) { return c->node().GetComponent<RectTransform>()->canvasRect(); };

  struct Case {
    Vec2 screen;
    bool upright;
    UiRect left, plain;  // canvas units, y up
  } cases[] = {
      {{1920, 1080}, false, {{260, 480}, {860, 600}}, {{860, 190}, {1060, 290}}},
      {{1080, 1920}, true, {{240, 1200}, {840, 1320}}, {{440, 610}, {640, 710}}},
      {{1500, 1500}, false, {{20, 660}, {620, 780}}, {{620, 370}, {820, 470}}},  // 1440 units square
      {{1080, 1920}, true, {{240, 1200}, {840, 1320}}, {{440, 610}, {640, 710}}},
      {{1920, 1080}, false, {{260, 480}, {860, 600}}, {{860, 190}, {1060, 290}}},
  };
  for (const Case& c : cases) {
    s.input->SetScreenSize(c.screen);
    s.Frame();
    EXPECT_EQ(s.ui->upright(), c.upright) << c.screen.x << "x" << c.screen.y;
    ExpectRect(units(left), c.left.min, c.left.max, "the button with a portrait placement");
    ExpectRect(units(plain), c.plain.min, c.plain.max, "the button without one");
  }

  // A portrait field changed while upright is laid out by the next frame, as any rect field is.
  s.input->SetScreenSize({1080, 1920});
  s.Frame();
  portrait.sizeDelta = Vec2(900, 150);
  s.Frame();
  EXPECT_NEAR(units(left).width(), 900.f, 0.01f);
}
