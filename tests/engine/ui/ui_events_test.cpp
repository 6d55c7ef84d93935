// Event routing: which control a finger or the mouse reaches, press ownership, several fingers
// at once, the on-screen stick, and keyboard and gamepad focus.
#include <gtest/gtest.h>

#include "engine/ui/on_screen_stick.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "ui_fixture.h"

using namespace engine;
using ui_test::UiScene;

// Each row after the first changes one setting, so a failure points at the gate that broke. A real
// tap and the scripted Press must agree on every row, and a refused Press must give a reason.
TEST(UiEvents, OnlyAVisibleBlockingScreenWithAnInteractableButtonClicks) {
  struct Case {
    const char* what;
    float alpha;
    bool blocks, groupInteractable, buttonInteractable;
    int clicks;
  } cases[] = {
      {"shown and taking input", 1.f, true, true, true, 1},
      {"hidden screen", 0.f, true, true, true, 0},
      {"screen not taking input", 1.f, false, true, true, 0},
      {"screen not interactable", 1.f, true, false, true, 0},
      {"button not interactable", 1.f, true, true, false, 0},
      {"half faded in still takes input", 0.5f, true, true, true, 1},
  };
  for (const Case& c : cases) {
    UiScene s;
    Node* screen = s.Screen("Menu", c.alpha, c.blocks);
    screen->GetComponent<PanelGroup>()->interactable = c.groupInteractable;
    Button* b = s.AddButton(screen, "Start", {0, 0});
    b->interactable = c.buttonInteractable;
    int callbacks = 0;
    // The callback count is kept apart from clickCount() so that a click which is counted but not
    // announced, or the reverse, fails the test.
    b->clicked.Add([&] { ++callbacks; });
    s.Tap(0, s.Center(b));
    EXPECT_EQ(b->clickCount(), c.clicks) << c.what;
    EXPECT_EQ(callbacks, c.clicks) << c.what;
    std::string why;
    // Press comes after the counts are compared, because a Press that succeeds is a click of its
    // own and would disturb them.
    EXPECT_EQ(s.ui->Press(*b, &why), c.clicks == 1) << c.what;
    EXPECT_EQ(why.empty(), c.clicks == 1) << c.what << ": " << why;
  }
}

// One scene runs through all the cases in turn, so the click counts carry over: A stays at 1 after
// the slide off and back, and B must stay at 0 to the end.
TEST(UiEvents, APressBelongsToItsButtonUntilRelease) {
  UiScene s;
  Node* screen = s.Screen("Menu");
  Button* a = s.AddButton(screen, "A", {-300, 0});
  Button* b = s.AddButton(screen, "B", {300, 0});
  // In pixels A is centred at (660, 540) and B at (1260, 540). Both are 200 by 100, so (960, 900)
  // is clear of them.
  const Vec2 pa = s.Center(a), pb = s.Center(b), empty(960, 900);

  // Slid off and released elsewhere: no click, not even on the button it was released on.
  s.ui->PointerDown(1, pa);
  EXPECT_TRUE(a->pressed());
  s.ui->PointerMove(1, pb);
  EXPECT_FALSE(a->pressed()) << "the pressed tint goes while the finger is off it";
  s.ui->PointerUp(1, pb);
  EXPECT_EQ(a->clickCount() + b->clickCount(), 0);
  // Slid off and back on: a click.
  s.ui->PointerDown(1, pa);
  s.ui->PointerMove(1, empty);
  s.ui->PointerMove(1, pa);
  s.ui->PointerUp(1, pa);
  EXPECT_EQ(a->clickCount(), 1);
  // A press that began on nothing does not click the button it ends on.
  s.ui->PointerDown(1, empty);
  s.ui->PointerUp(1, pb);
  EXPECT_EQ(b->clickCount(), 0);
  // A cover shown during the press takes the release.
  s.ui->PointerDown(1, pa);
  s.AddImage(screen, "Dialog", {-300, 0}, {400, 400});
  // The dialog has to be laid out before the release, or it would have no rectangle to catch it.
  // It spans x 460 to 860 and stays up, which is why the next case uses B.
  s.ui->Layout();
  s.ui->PointerUp(1, pa);
  EXPECT_EQ(a->clickCount(), 1);
  // A button switched off mid-press lets go of the finger.
  s.ui->PointerDown(2, pb);
  b->node().SetActive(false);
  // The frame runs while B is inactive, giving the UI the chance to drop the press. Switching B on
  // again before the release must not hand the finger back.
  s.Frame();
  EXPECT_EQ(s.ui->PointerTarget(2), nullptr);
  b->node().SetActive(true);
  s.ui->PointerUp(2, pb);
  EXPECT_EQ(b->clickCount(), 0);
}

TEST(UiEvents, TheTopScreenTakesInputWhileTheOneBehindStaysVisible) {
  // Paused: the play screen is drawn but takes no input; the pause menu on top takes it.
  UiScene s;
  Node* play = s.Screen("PlayUI", 1.f, false);
  Button* run = s.AddButton(play, "Run", {700, -300});
  Node* pause = s.Screen("PauseMenu");
  Button* resume = s.AddButton(pause, "Resume", {0, 0});
  s.Tap(0, s.Center(run));
  s.Tap(0, s.Center(resume));
  EXPECT_EQ(run->clickCount(), 0);
  EXPECT_EQ(resume->clickCount(), 1);
  std::string why;
  EXPECT_FALSE(s.ui->Press(*run, &why));
  EXPECT_NE(why.find("does not take input"), std::string::npos) << why;
  // A button image is one quad of four vertices, so more than four means that Resume is not the
  // only thing drawn.
  EXPECT_GT(s.ui->BuildDrawList({1920, 1080}).vertices.size(), 4u) << "the play screen still draws";
  // A full-screen fade overlay above every screen blocks touches only while it shows.
  Image* overlay = s.AddImage(s.gui, "Transition", Vec2(0.f), Vec2(0.f));
  UiScene::Rect(&overlay->node(), Vec2(0.f), Vec2(0.f), "stretch");
  overlay->color = Color(0, 0, 0, 0);
  s.Tap(0, s.Center(resume));
  EXPECT_EQ(resume->clickCount(), 2);
  overlay->color.a = 0.5f;
  s.Tap(0, s.Center(resume));
  EXPECT_EQ(resume->clickCount(), 2);
}

TEST(UiEvents, ToggleAndSliderRespondToPresses) {
  UiScene s;
  Node* screen = s.Screen("Settings");
  Node* tn = s.scene.CreateNode("Sounds", screen);
  UiScene::Rect(tn, {0, 200}, {80, 80});
  tn->AddComponent<Image>();
  Node* check = s.scene.CreateNode("Checkmark", tn);
  UiScene::Rect(check, Vec2(0.f), Vec2(0.f), "stretch");
  // The checkmark is stretched over the whole toggle, so with raycastTarget left on it would be
  // the topmost thing under the tap.
  check->AddComponent<Image>()->raycastTarget = false;
  auto* toggle = tn->AddComponent<Toggle>();
  toggle->graphic = "Checkmark";
  std::vector<bool> seen;
  toggle->changed.Add([&](bool on) { seen.push_back(on); });
  // This shows the checkmark without calling changed, so seen is still empty when the tap comes.
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(check->activeSelf());
  s.Tap(0, s.Center(toggle));
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(check->activeSelf());
  toggle->SetIsOn(false);  // no change, no notice
  toggle->SetIsOn(true);
  // The false comes from the tap and the true from the last SetIsOn. The SetIsOn(false) between
  // them leaves no entry because the toggle was already off.
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));

  Node* sn = s.scene.CreateNode("Volume", screen);
  UiScene::Rect(sn, {0, -200}, {400, 40});
  sn->AddComponent<Image>();
  Node* fill = s.scene.CreateNode("Fill", sn);
  UiScene::Rect(fill, Vec2(0.f), Vec2(0.f), "stretch");
  auto* slider = sn->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  slider->fill = "Fill";
  // Whole numbers round 4.4 to 4. The fill shows the value by its right anchor, at 4 / 10 = 0.4 of
  // the slider's width.
  slider->SetValue(4.4f);
  EXPECT_FLOAT_EQ(slider->value(), 4.f);
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 0.4f);
  const Vec2 c = s.Center(slider);
  // The slider is 400 pixels wide at scale 1, so 100 right of its centre is 300 / 400 = 0.75 of
  // the range. That is 7.5, which rounds to 8.
  s.ui->PointerDown(0, c + Vec2(100, 0));  // three quarters along
  EXPECT_FLOAT_EQ(slider->value(), 8.f);
  s.ui->PointerMove(0, c + Vec2(900, 0));  // dragging past the end clamps
  s.ui->PointerUp(0, c + Vec2(900, 0));
  EXPECT_FLOAT_EQ(slider->value(), 10.f);
  slider->SetValue(-3);
  EXPECT_FLOAT_EQ(slider->value(), 0.f);
}

namespace {

// A play screen with a stick at the lower left and a Run button at the lower right, far enough
// apart for separate fingers. The screen size is a parameter because the stick's range is in
// canvas units while fingers move in pixels.
struct PlayScreen {
  UiScene s;
  OnScreenStick* stick = nullptr;
  Button* run = nullptr;
  explicit PlayScreen(Vec2 screen = {1920, 1080}) : s(screen) {
    Node* play = s.Screen("PlayUI");
    Node* base = s.scene.CreateNode("Parent", play);
    // With the pivot in the middle, (250, 250) is the base's centre, so at 1920x1080 the knob
    // rests at pixel (250, 830). The base takes no touches; only the 120 unit knob does.
    UiScene::Rect(base, {250, 250}, {300, 300}, "bottomLeft")->pivot = Vec2(0.5f);
    base->AddComponent<Image>()->raycastTarget = false;
    Node* knob = s.scene.CreateNode("Stick", base);
    UiScene::Rect(knob, Vec2(0.f), {120, 120});
    knob->AddComponent<Image>();
    stick = knob->AddComponent<OnScreenStick>();
    stick->movementRange = 110;
    run = s.AddButton(play, "Run", {700, -300}, {160, 160});
  }
};

}  // namespace

TEST(UiEvents, TheStickClampsToItsRangeAndFeedsMove) {
  // The value is the drag in canvas units over the range of 110, with y flipped and the length
  // held to 1. 55 pixels give 55 / 110 = 0.5. (200, 200) is about 283 long, so only its direction
  // is left. At 3840x2160 the scale is 2, so 110 pixels are 55 units and again 0.5.
  struct Case {
    Vec2 screen;
    Vec2 dragPixels;  // screen pixels, y down
    Vec2 value;
  } cases[] = {
      {{1920, 1080}, {55, 0}, {0.5f, 0}},
      {{1920, 1080}, {0, -55}, {0, 0.5f}},  // up the screen is forward
      {{1920, 1080}, {300, 0}, {1, 0}},     // clamped to the range
      {{1920, 1080}, {200, 200}, {0.70711f, -0.70711f}},
      {{3840, 2160}, {110, 0}, {0.5f, 0}},  // twice the pixels per canvas unit
  };
  for (const Case& c : cases) {
    PlayScreen p(c.screen);
    auto* knob = p.stick->GetComponent<RectTransform>();
    // Taken before the press, because the knob moves with the finger and its centre would move
    // too.
    const Vec2 start = p.s.Center(p.stick);
    p.s.ui->PointerDown(3, start);
    p.s.ui->PointerMove(3, start + c.dragPixels);
    EXPECT_NEAR(p.stick->value().x, c.value.x, 1e-4f);
    EXPECT_NEAR(p.stick->value().y, c.value.y, 1e-4f);
    EXPECT_NEAR(glm::length(p.s.input->ReadAction("Move") - c.value), 0.f, 1e-4f);
    EXPECT_NEAR(glm::length(knob->anchoredPosition - c.value * 110.f), 0.f, 1e-3f) << "the knob shows the offset";
    p.s.ui->PointerUp(3, start + c.dragPixels);
    EXPECT_EQ(knob->anchoredPosition, Vec2(0.f)) << "release recentres";
    EXPECT_EQ(p.s.input->ReadAction("Move"), Vec2(0.f));
  }
}

// Touches go in through Input here and reach the UI when a frame runs, so each step needs a
// Frame() before its result can be checked.
TEST(UiEvents, StickLookAndButtonFingersAtOnceThroughInput) {
  PlayScreen p;
  Input& in = *p.s.input;
  p.s.Frame();
  // The look point lies over the play screen's empty middle. The screen blocks raycasts, but with
  // no image there the finger still counts as off the UI.
  const Vec2 knob = p.s.Center(p.stick), run = p.s.Center(p.run), look(1300, 400);
  in.TouchBegin(1, knob);
  in.TouchBegin(2, look);
  in.TouchBegin(3, run);
  p.s.Frame();
  EXPECT_TRUE(p.s.ui->IsPointerOverUi(1));
  EXPECT_FALSE(p.s.ui->IsPointerOverUi(2)) << "the look finger is the game's";
  EXPECT_TRUE(p.s.ui->IsPointerOverUi(3));
  in.TouchMove(1, knob + Vec2(0, -110));
  in.TouchMove(2, look + Vec2(50, 0));
  p.s.Frame();
  EXPECT_NEAR(in.ReadAction("Move").y, 1.f, 1e-4f);
  // A second finger on the held stick does not take it over.
  in.TouchBegin(4, p.s.Center(p.stick));
  p.s.Frame();
  EXPECT_EQ(p.s.ui->PointerTarget(4), nullptr);
  EXPECT_EQ(p.stick->finger(), 1);
  in.TouchEnd(3);
  in.TouchEnd(4);
  p.s.Frame();
  EXPECT_EQ(p.run->clickCount(), 1);
  EXPECT_TRUE(p.s.ui->IsPointerOverUi(3)) << "still known in the frame the finger lifts";
  in.TouchEnd(1);
  p.s.Frame();
  EXPECT_EQ(in.ReadAction("Move"), Vec2(0.f));
  // Hiding the play screen mid-drag lets go of the stick too.
  in.TouchBegin(5, knob);
  p.s.Frame();
  in.TouchMove(5, knob + Vec2(80, 0));
  p.s.Frame();
  // This switches off the stick's base, not the stick's own node, so the release has to work
  // through an inactive parent. The drag of 80 units had left Move at about 0.73.
  p.stick->node().parent()->SetActive(false);
  p.s.Frame();
  EXPECT_EQ(in.ReadAction("Move"), Vec2(0.f));
  EXPECT_FALSE(p.stick->held());
}

TEST(UiEvents, MouseClicksUnlessItIsCapturedForLook) {
  UiScene s;
  Button* b = s.AddButton(s.Screen("Menu"), "Start", {0, 0});
  Input& in = *s.input;
  in.MouseMove(s.Center(b));
  in.MouseButton(0, true);
  s.Frame();
  in.MouseButton(0, false);
  s.Frame();
  EXPECT_EQ(b->clickCount(), 1);
  // The mouse stays over the button and the same press is repeated, so capture is the only
  // difference and the count must stay at 1.
  in.SetPointerCaptured(true);
  in.MouseButton(0, true);
  s.Frame();
  in.MouseButton(0, false);
  s.Frame();
  EXPECT_EQ(b->clickCount(), 1);
}

TEST(UiEvents, AMovingMouseHighlightsWhatItIsOverAndEnterTakesTheFirstControlWhenNoneIs) {
  UiScene s;
  Node* menu = s.Screen("MainMenu");
  Button* play = s.AddButton(menu, "Play", {0, 200});
  Button* levels = s.AddButton(menu, "Levels", {0, 0});
  Input& in = *s.input;
  // The pointer rests over Levels when the game starts, as it does at a window's centre.
  in.MouseMove(s.Center(levels));
  s.Frame();
  s.Frame();
  EXPECT_EQ(s.ui->focus(), nullptr) << "where the pointer happens to rest steals no focus";
  in.KeyDown("Return");
  s.Frame();
  in.KeyUp("Return");
  s.Frame();
  EXPECT_EQ(s.ui->focus(), play);
  EXPECT_EQ(play->clickCount(), 1) << "Enter with nothing focused takes the first control";
  // Five pixels keep the pointer inside Levels. It is the movement that gives focus, not arriving
  // from outside.
  in.MouseMove(s.Center(levels) + Vec2(5.f, 0.f));
  s.Frame();
  EXPECT_EQ(s.ui->focus(), levels);
  in.MouseMove(s.Center(play));
  s.Frame();
  EXPECT_EQ(s.ui->focus(), play);
}

TEST(UiEvents, KeyboardAndGamepadMoveFocusAndPress) {
  UiScene s;
  Node* menu = s.Screen("MainMenu");
  Button* play = s.AddButton(menu, "Play", {0, 200});
  Button* levels = s.AddButton(menu, "Levels", {0, 0});
  Button* settings = s.AddButton(menu, "Settings", {0, -200});
  Button* quit = s.AddButton(menu, "Quit", {400, -200});
  levels->interactable = false;  // skipped by focus
  Node* hud = s.Screen("PlayUI", 1.f, true);
  // With navigation off, Interact can be drawn and touched but is left out of the focus
  // candidates, which keeps arrows and Tab within the menu.
  hud->GetComponent<PanelGroup>()->navigation = false;
  s.AddButton(hud, "Interact", {700, 300});
  Input& in = *s.input;
  // Press and release each get their own frame, so that the UI sees both edges.
  auto key = [&](const char* k) {
    in.KeyDown(k);
    s.Frame();
    in.KeyUp(k);
    s.Frame();
  };
  auto pad = [&](const char* b) {
    in.PadButton(b, true);
    s.Frame();
    in.PadButton(b, false);
    s.Frame();
  };
  s.Frame();
  EXPECT_EQ(s.ui->FocusCandidates(), (std::vector<Selectable*>{play, settings, quit}));
  key("Down");
  EXPECT_EQ(s.ui->focus(), play) << "the first key focuses the first control";
  // Levels lies between Play and Settings but is not interactable, so Down goes past it.
  key("Down");
  EXPECT_EQ(s.ui->focus(), settings);
  key("Right");
  EXPECT_EQ(s.ui->focus(), quit);
  key("Return");
  EXPECT_EQ(quit->clickCount(), 1);
  pad("dpleft");
  EXPECT_EQ(s.ui->focus(), settings);
  pad("a");
  EXPECT_EQ(settings->clickCount(), 1);
  key("Tab");
  EXPECT_EQ(s.ui->focus(), quit);
  key("Tab");
  EXPECT_EQ(s.ui->focus(), play) << "Tab wraps";
  // Shift stays down for the whole Tab press. Backwards from the first control wraps to the last,
  // Quit.
  in.KeyDown("Left Shift");
  key("Tab");
  in.KeyUp("Left Shift");
  EXPECT_EQ(s.ui->focus(), quit);
  // The five buttons on the two screens make 5 quads, or 20 vertices, so anything above that is
  // extra drawing for the focus.
  EXPECT_GT(s.ui->BuildDrawList({1920, 1080}).vertices.size(), 4u * 5u) << "the focus frame is drawn";
  // A focused control that becomes unusable no longer takes Enter.
  quit->interactable = false;
  key("Return");
  EXPECT_EQ(quit->clickCount(), 1);
}

TEST(UiEvents, ADragInsideAScrollViewScrollsInsteadOfClicking) {
  UiScene s;
  Node* menu = s.Screen("LevelMenu");
  Node* view = s.scene.CreateNode("Scroll", menu);
  UiScene::Rect(view, Vec2(0.f), {400, 300});
  view->AddComponent<RectMask>();
  auto* scroll = view->AddComponent<ScrollView>();
  Node* content = s.scene.CreateNode("Content", view);
  auto* crt = UiScene::Rect(content, Vec2(0.f), {0, 600}, "top");
  // Only the x anchors are spread. With a width of 0 the content then takes the view's full 400
  // units, while it stays fixed to the top with its own height of 600.
  crt->anchorMin.x = 0;
  crt->anchorMax.x = 1;
  std::vector<Button*> rows;
  for (int i = 0; i < 6; ++i) {
    rows.push_back(s.AddButton(content, "Level " + std::to_string(i), Vec2(0.f), {360, 90}));
    // AddButton anchors to the centre, so each row is anchored to the top again. Rows are 90 high
    // and 100 apart, so six of them fit the 600 units.
    auto* rt = rows.back()->GetComponent<RectTransform>();
    rt->SetAnchorPreset("top");
    rt->anchoredPosition = {0, -5.f - i * 100.f};
  }
  s.ui->Layout();
  // 600 units of content less the 300 unit view leaves 300 to scroll.
  EXPECT_FLOAT_EQ(scroll->maxScrollOffset(), 300.f);
  const Vec2 first = s.Center(rows[0]);
  s.ui->PointerDown(0, first);
  s.ui->PointerMove(0, first + Vec2(0, -5));  // a small wobble stays a press
  EXPECT_EQ(s.ui->PointerTarget(0), rows[0]);
  // Past the wobble distance the press passes from the row to the scroll view, which is why the
  // row gets no click later. The offset is measured from where the finger went down, so the full
  // 150 counts.
  s.ui->PointerMove(0, first + Vec2(0, -150));
  EXPECT_EQ(s.ui->PointerTarget(0), scroll);
  EXPECT_FLOAT_EQ(scroll->scrollOffset(), 150.f);
  s.ui->PointerMove(0, first + Vec2(0, -900));
  EXPECT_FLOAT_EQ(scroll->scrollOffset(), 300.f) << "clamped at the last row";
  s.ui->PointerUp(0, first + Vec2(0, -900));
  EXPECT_EQ(rows[0]->clickCount(), 0);
  // Scrolled to the end the last row is under the finger and in view; the first is clipped.
  s.Tap(1, s.Center(rows[5]));
  EXPECT_EQ(rows[5]->clickCount(), 1);
  std::string why;
  // Press obeys the mask as a finger does: at offset 300 the first row lies above the view.
  EXPECT_FALSE(s.ui->Press(*rows[0], &why)) << "scrolled out of view";
}

// A finger gets more than the drawn control where the control says so: a toggle takes its whole
// row, a thin slider a band above and below; without either, only the control itself counts,
// and a neighbouring row keeps its own taps.
TEST(UiEvents, ATouchRowAndSlopWidenWhereAFingerLands) {
  UiScene s;
  Node* screen = s.Screen("Options");
  Node* row = s.scene.CreateNode("Row", screen);
  UiScene::Rect(row, {0, 0}, {800, 120});
  Node* other = s.scene.CreateNode("Other Row", screen);
  UiScene::Rect(other, {0, -200}, {800, 120});
  Node* box = s.scene.CreateNode("Toggle", row);
  UiScene::Rect(box, {340, 0}, {80, 80});
  box->AddComponent<Image>();
  auto* toggle = box->AddComponent<Toggle>();
  Node* track = s.scene.CreateNode("Slider", other);
  UiScene::Rect(track, {0, 0}, {300, 20});
  track->AddComponent<Image>();
  auto* slider = track->AddComponent<Slider>();
  s.ui->Layout();
  // Screen pixels (y down) of the 1920x1080 canvas: the row's label end, and just off the track.
  const Vec2 label(960 - 300, 540), nearTrack(960, 540 + 200 - 30), farFromTrack(960, 540 + 200 - 80);
  struct Case {
    bool row;
    Vec2 slop;
    Vec2 at;
    const Component* expected;
    const char* what;
  } cases[] = {
      {false, {0, 0}, label, nullptr, "the label alone is no control"},
      {true, {0, 0}, label, toggle, "the row takes the tap for its toggle"},
      {true, {0, 0}, nearTrack, nullptr, "the row does not reach the next one"},
      {false, {0, 40}, nearTrack, slider, "the slop gives the track a band"},
      {false, {0, 40}, farFromTrack, nullptr, "and only that band"},
  };
  for (const Case& c : cases) {
    toggle->touchRow = c.row;
    slider->touchSlop = c.slop;
    const UiHit hit = s.ui->HitTest(c.at);
    EXPECT_EQ(static_cast<const Component*>(hit.control), c.expected) << c.what;
  }
  // A tap on the row switches the toggle, as one on the box does.
  toggle->touchRow = true;
  const bool before = toggle->isOn();
  s.Tap(1, label);
  EXPECT_NE(toggle->isOn(), before);
}
