// UI trees from content: the components and their fields, bindings by name into the registry,
// and errors that name the file and the field.
#include <gtest/gtest.h>

#include "engine/content/content_db.h"
#include "engine/core/bindings.h"
#include "engine/ui/localized_text.h"
#include "engine/ui/on_screen_stick.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_components.h"
#include "ui_fixture.h"

using namespace engine;
using ui_test::UiScene;
using J = nlohmann::ordered_json;

namespace {

// The tests below rely on particular values in this tree. Play has two onClick entries, so that
// one can fail while the other still runs. Bar's range of 0 to 200 with a value of 50 gives a fill
// of a quarter. PlayUI sits at alpha 0, so that a press on the Stick inside it is refused.
// Changing a name, a number or the order of the nesting here means changing the expectations too.
const char* kGui = R"({
  "type": "template", "id": "gui", "name": "GUI",
  "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5}],
  "children": [
    {"name": "MainMenu",
     "components": [{"type": "RectTransform", "anchor": "stretch", "sizeDelta": [0, 0]},
                    {"type": "PanelGroup", "alpha": 1, "blocksRaycasts": true}],
     "children": [
       {"name": "Panel", "components": [
          {"type": "RectTransform", "anchor": "center", "sizeDelta": [800, 600]},
          {"type": "Image", "color": "#101418cc", "cornerRadius": 24}],
        "children": [
          {"name": "Play", "components": [
             {"type": "RectTransform", "anchoredPosition": [0, 100], "sizeDelta": [400, 120]},
             {"type": "Image", "color": [0.2, 0.2, 0.2]},
             {"type": "Button", "colors": {"pressed": [0.5, 0.5, 0.5, 1]},
              "onClick": [{"call": "Test.OpenUI", "args": ["GUI/LevelMenu"]}, {"call": "Test.Count", "args": [2]}]}],
           "children": [{"name": "Text", "components": [
             {"type": "RectTransform", "anchor": "stretch", "sizeDelta": [0, 0]},
             {"type": "Text", "fontSize": 48, "alignment": "center", "bold": true},
             {"type": "LocalizedText", "entryKey": "ui_play"}]}]},
          {"name": "Sound", "components": [
             {"type": "RectTransform", "anchoredPosition": [0, -100], "sizeDelta": [80, 80]},
             {"type": "Image", "icon": "sound"},
             {"type": "Toggle", "isOn": true, "onValueChanged": [{"call": "Test.Count", "args": [10]}]}]},
          {"name": "Bar", "components": [
             {"type": "RectTransform", "anchoredPosition": [0, -220], "sizeDelta": [400, 30]},
             {"type": "Slider", "minValue": 0, "maxValue": 200, "value": 50, "fill": "Fill", "interactable": false}],
           "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchor": "stretch", "sizeDelta": [0, 0]},
                                                         {"type": "Image", "fillMethod": "horizontal"}]}]}
        ]}
     ]},
    {"name": "PlayUI", "components": [{"type": "RectTransform", "anchor": "stretch", "safeArea": true},
                                      {"type": "PanelGroup", "alpha": 0, "blocksRaycasts": false, "navigation": false}],
     "children": [{"name": "Stick", "components": [
        {"type": "RectTransform", "anchor": "bottomLeft", "anchoredPosition": [250, 250], "sizeDelta": [120, 120]},
        {"type": "Image", "icon": "circle"}, {"type": "OnScreenStick", "movementRange": 110}]}]}
  ]
})";

// Registers the UI component types on the caller's database and hands back the same reference, so
// that a test can chain AddJson onto it. The database stays owned by the caller.
ContentDb& UiDb(ContentDb& db) {
  RegisterUiComponents(db.components());
  return db;
}

}  // namespace

// Runs one template through loading, instantiation and presses, and checks that values written in
// content reach the live components and that onClick and onValueChanged entries reach the C++
// callbacks by name. The presses share one running count, so their order matters: 2 after Play, 12
// after Sound, 14 after Play again.
TEST(UiContent, ATemplateBuildsAWorkingScreenWithBindings) {
  ContentDb db;
  UiDb(db).AddJson("gui.json", J::parse(kGui));
  db.LoadAll();
  UiScene s;
  Bindings bindings;
  std::vector<std::string> opened;
  int count = 0;
  // The callbacks capture the locals by reference, so opened and count have to outlive every
  // press. The std::function type spells out the argument each name takes: a string path here, an
  // int for Test.Count.
  bindings.Add("Test.OpenUI", std::function<void(std::string)>([&](std::string path) { opened.push_back(path); }));
  bindings.Add("Test.Count", std::function<void(int)>([&](int n) { count += n; }));
  s.scene.UseBindings(&bindings);
  s.gui->SetActive(false);  // the fixture's own canvas steps aside
  // The lookup uses the template's id, "gui", not its display name. Paths given to Find start
  // below the returned root, which is why they begin at MainMenu or PlayUI.
  Node* gui = s.scene.Instantiate(*db.Template("gui"));

  auto* play = gui->Find("MainMenu/Panel/Play")->GetComponent<Button>();
  auto* bar = gui->Find("MainMenu/Panel/Bar")->GetComponent<Slider>();
  auto* sound = gui->Find("MainMenu/Panel/Sound")->GetComponent<Toggle>();
  ASSERT_TRUE(play && bar && sound);
  // The Text component in the content has no text of its own, so this string can only have come
  // from the entryKey of the LocalizedText beside it.
  EXPECT_EQ(gui->Find("MainMenu/Panel/Play/Text")->GetComponent<Text>()->text(), "ui_play") << "no table: the key shows";
  EXPECT_FLOAT_EQ(bar->value(), 50.f);
  // The slider drives its fill through the right anchor: (50 - 0) / (200 - 0) = 0.25, in place of
  // the 1 that the stretch preset gave.
  EXPECT_FLOAT_EQ(gui->Find("MainMenu/Panel/Bar/Fill")->GetComponent<RectTransform>()->anchorMax.x, 0.25f);
  EXPECT_TRUE(sound->isOn());
  EXPECT_EQ(gui->Find("PlayUI/Stick")->GetComponent<OnScreenStick>()->movementRange, 110.f);

  std::string why;
  // One press runs both onClick entries: the first pushes the path into opened, the second adds 2
  // to count.
  ASSERT_TRUE(s.ui->Press(*play, &why)) << why;
  EXPECT_EQ(opened, std::vector<std::string>{"GUI/LevelMenu"});
  EXPECT_EQ(count, 2);
  // The toggle starts on, so the press turns it off, and its onValueChanged entry adds the 10
  // written in content: 2 + 10 = 12.
  ASSERT_TRUE(s.ui->Press(*sound, &why)) << why;
  EXPECT_FALSE(sound->isOn());
  EXPECT_EQ(count, 12);
  EXPECT_FALSE(s.ui->Press(*bar, &why)) << "a meter bar is not interactable";
  // Nothing on the stick itself forbids the press; the refusal comes from the PanelGroup on its
  // parent. That group has blocksRaycasts off as well, so the check on the text pins which reason
  // is reported.
  EXPECT_FALSE(s.ui->Press(*gui->Find("PlayUI/Stick")->GetComponent<OnScreenStick>(), &why));
  EXPECT_NE(why.find("alpha 0"), std::string::npos) << why;

  // A binding that fails is logged; the rest of the click still happens.
  bindings.Remove("Test.OpenUI");
  // The press still counts as successful although the first entry's name is gone. The second entry
  // adds its 2 again, 12 + 2 = 14.
  ASSERT_TRUE(s.ui->Press(*play, &why));
  EXPECT_EQ(count, 14);
}

// Each row is loaded as the only component of a template, so every expected path starts with
// /components/0. Indices count from zero: "colour component 3" is the fourth number, the alpha of
// 2 in [1, 0, 0, 2].
TEST(UiContent, BadFieldsNameTheFileAndThePath) {
  struct Case {
    const char* component;
    // Matched as a substring of the message, so a row may give the file name, the path or only the
    // start of the reason.
    const char* expected;
  } cases[] = {
      {R"({"type": "Image", "color": [1, 0, 0, 2]})", "gui.json: /components/0/color: colour component 3 must be within 0..1"},
      {R"({"type": "Image", "color": "red"})", "/components/0/color: expected a colour"},
      {R"({"type": "Image", "icon": "banana"})", "/components/0/icon: unknown icon \"banana\""},
      {R"({"type": "Image", "fillMethod": "radial"})", "/components/0/fillMethod"},
      {R"({"type": "Text", "alignment": "middle"})", "/components/0/alignment"},
      {R"({"type": "Text", "fontSize": -3})", "/components/0/fontSize: must be a number of at least 0"},
      {R"({"type": "RectTransform", "anchor": "middle"})", "/components/0/anchor: unknown anchor preset \"middle\""},
      {R"({"type": "PanelGroup", "alpha": 1.5})", "/components/0/alpha: must be within 0..1"},
      {R"({"type": "Button", "onClick": [{"call": "A.B", "args": [{"x": 1}]}]})", "/components/0/onClick/0/args/0: expected a string"},
      {R"({"type": "Button", "onClick": [{"args": []}]})", "/components/0/onClick/0/call: missing required field"},
      {R"({"type": "Button", "onClik": []})", "/components/0/onClik: unknown field"},
      {R"({"type": "Slider", "minValue": 5, "maxValue": 1})", "/components/0/maxValue: must be a number not below minValue"},
      {R"({"type": "LocalizedText"})", "/components/0/entryKey: missing required field"},
      {R"({"type": "OnScreenStick", "action": ""})", "/components/0/action: the action name is empty"},
      {R"({"type": "RectTransform", "portrait": {"anchor": "middle"}})", "/components/0/portrait/anchor: unknown anchor preset"},
      {R"({"type": "RectTransform", "portrait": {"sizDelta": [1, 2]}})", "/components/0/portrait/sizDelta: unknown field"},
      {R"({"type": "RectTransform", "portrait": {"pivot": [1]}})", "gui.json: /components/0/portrait/pivot"},
      {R"({"type": "RectTransform", "portrait": [0, 1]})", "/components/0/portrait: expected an object"},
      {R"({"type": "RectTransform", "portrait": {}})", "/components/0/portrait: an upright placement that changes nothing"},
  };
  for (const Case& c : cases) {
    // A fresh database for each row keeps one failed load from affecting the next.
    ContentDb db;
    // A braced list of pairs that start with a string becomes a JSON object, so J::array is spelt
    // out to make components a list with one entry.
    J tree = {{"type", "template"}, {"name", "GUI"}, {"components", J::array({J::parse(c.component)})}};
    UiDb(db).AddJson("gui.json", tree);
    // Stays empty when nothing is thrown, so a bad field that loads without complaint fails the
    // search below.
    std::string error;
    try {
      // Only LoadAll is inside the try: the error has to surface there, and a throw from AddJson
      // would fail the test.
      db.LoadAll();
    } catch (const ContentError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.component << "\n  got: " << error;
  }
}

// The upright placement read from content: a preset with only the fields given over it, the
// rest kept from the landscape placement.
TEST(UiContent, APortraitPlacementLoadsOverTheLandscapeOne) {
  ContentDb db;
  UiDb(db).AddJson("gui.json", J::parse(R"({
    "type": "template", "id": "gui", "name": "GUI",
    "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5}],
    "children": [
      {"name": "Card", "components": [{"type": "RectTransform", "anchor": "center", "anchoredPosition": [-400, 0],
                                       "sizeDelta": [600, 300], "portrait": {"anchor": "top", "anchoredPosition": [0, -200]}}]},
      {"name": "Sheet", "components": [{"type": "RectTransform", "anchor": "center", "anchoredPosition": [30, 40],
                                        "sizeDelta": [500, 500], "portrait": {"anchor": "stretch"}}]}
    ]})"));
  db.LoadAll();
  // An upright screen against a 1920x1080 reference: the ratios are 1080/1920 = 0.5625 across and
  // 1920/1080 = 1.778 up. Matched half and half as powers, they multiply out to a scale of 1, so
  // canvas units equal pixels in both orientations.
  UiScene s({1080, 1920});
  s.gui->SetActive(false);
  Node* gui = s.scene.Instantiate(*db.Template("gui"));
  s.ui->Layout();
  // Reads the rectangle left by the latest Layout, so Layout has to run after instantiation and
  // again after each change of screen size.
  const auto rect = [&](const char* path) { return gui->Find(path)->GetComponent<RectTransform>()->canvasRect(); };
  // Upright the canvas is 1080x1920 units (match 0.5 keeps scale 1).
  // The top preset hangs it from its top edge, 200 units down, at the landscape size.
  EXPECT_EQ(rect("Card").min, Vec2(240, 1920 - 200 - 300));
  // Across, the portrait offset of 0 replaces the landscape -400, so the card is centred on 540
  // and spans 540 - 300 = 240 to 540 + 300 = 840. Its 600x300 size is kept because the portrait
  // block doesn't mention it.
  EXPECT_EQ(rect("Card").max, Vec2(840, 1920 - 200));
  EXPECT_EQ(rect("Sheet").min, Vec2(0, 0)) << "stretch clears the landscape offset and size";
  EXPECT_EQ(rect("Sheet").max, Vec2(1080, 1920));
  // Turns the same instance to landscape without reloading, which shows that applying the portrait
  // placement did not overwrite the landscape values.
  s.ui->SetScreenSize({1920, 1080});
  s.ui->Layout();
  // Back to the centre anchor at (960, 540), less the offset and half the size: the card's corner
  // is at (260, 390), and the sheet's below, with its own offset and size restored, at (740, 330).
  EXPECT_EQ(rect("Card").min, Vec2(960 - 400 - 300, 540 - 150));
  EXPECT_EQ(rect("Sheet").min, Vec2(960 + 30 - 250, 540 + 40 - 250));
}
