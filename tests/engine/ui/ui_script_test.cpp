// The UI's automation commands and node properties, end to end in a headless app.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/app/app.h"
#include "engine/ui/ui_components.h"
#include "engine/app/ui_scripting.h"
#include "engine/ui/ui_system.h"
#include "test_support.h"

using namespace engine;

namespace {

// The scripts address nodes by path in this tree, so renaming or moving one breaks them. Some
// details exist for the failure cases: Label sits under Play and not under Menu, Bar is not
// interactable, and Hidden has alpha 0 with a complete button below it.
const char* kScene = R"({
  "type": "template", "id": "scene", "name": "Scene",
  "children": [{"name": "GUI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Menu",
     "components": [{"type": "RectTransform", "anchor": "stretch", "sizeDelta": [0, 0]}, {"type": "PanelGroup"}],
     "children": [
       {"name": "Play", "components": [
          {"type": "RectTransform", "anchoredPosition": [0, 200], "sizeDelta": [400, 120]},
          {"type": "Image", "color": [0.2, 0.2, 0.2, 1]},
          {"type": "Button", "onClick": [{"call": "Test.Clicked", "args": ["Play"]}]}],
        "children": [{"name": "Label", "components": [
          {"type": "RectTransform", "anchor": "stretch", "sizeDelta": [0, 0]}, {"type": "Text", "text": "Play"}]}]},
       {"name": "Sound", "components": [
          {"type": "RectTransform", "sizeDelta": [80, 80]}, {"type": "Image", "icon": "sound"},
          {"type": "Toggle", "isOn": true}]},
       {"name": "Bar", "components": [{"type": "RectTransform", "anchoredPosition": [0, -100], "sizeDelta": [400, 30]},
                                      {"type": "Slider", "maxValue": 100, "value": 50, "interactable": false}]},
       {"name": "Parent", "components": [
          {"type": "RectTransform", "anchor": "bottomLeft", "anchoredPosition": [250, 250], "sizeDelta": [300, 300]},
          {"type": "Image", "icon": "ring", "raycastTarget": false}],
        "children": [{"name": "Stick", "components": [
          {"type": "RectTransform", "sizeDelta": [120, 120]},
          {"type": "Image", "icon": "circle"}, {"type": "OnScreenStick", "movementRange": 110}]}]}]},
    {"name": "Hidden", "components": [{"type": "RectTransform", "anchor": "stretch", "sizeDelta": [0, 0]},
                                      {"type": "PanelGroup", "alpha": 0}],
     "children": [{"name": "Quit", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]}
  ]}]
})";

// What one script run leaves behind. The status of -1 stands until the app's own status replaces
// it, and clicks holds the argument of each Test.Clicked call in order.
struct UiRun {
  int status = -1;
  std::string out, err;
  std::vector<std::string> clicks;
};

// Writes the scene to a temporary folder, runs a headless app on it and collects the result. The
// lambdas keep a reference to r, so they must not run after this function returns.
UiRun RunScript(const std::string& script) {
  const auto content = testing_support::TempDir("ui_script");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the app can read it.
  std::ofstream(content / "scene.json") << kScene;
  UiRun r;
  testing_support::RunResult run = testing_support::RunAppScript({.script = script, .content = content, .setUp = [&r](App& app) {
    RegisterUiComponents(app.content().components());
    InstallUiScripting();
    app.AddSubsystem("ui", [&r](App& a) {
      UiSystem::Install(a.scene());
      // The button's onClick in the scene refers to this binding by name, so the two names have to
      // match.
      a.bindings().Add("Test.Clicked", std::function<void(std::string)>([&r](std::string s) { r.clicks.push_back(s); }));
    });
    app.SetSceneBuilder([](App& a) {
      auto scene = a.content().Template("scene");
      // The template's children are instantiated and not its root, so GUI becomes the top node and
      // paths begin with "GUI/" and not "Scene/".
      for (size_t i = 0; i < scene->childCount(); ++i) a.scene().Instantiate(*scene->child(i));
    });
  }});
  r.status = run.status;
  r.out = run.out;
  r.err = run.err;
  return r;
}

}  // namespace

TEST(UiScript, PressStickAndWidgetProperties) {
  // The first frame comes before any check, to get the scene up. A stick value is multiplied by
  // the range of 110, so 0.5 puts the knob at 55. It stays there for three more frames, as the
  // command holds until the next stick line. Sound has no component with a value, so that property
  // reads null.
  UiRun r = RunScript(R"(frames 1
expect node:GUI/Menu.alpha == 1
expect node:GUI/Menu/Play.interactable == true
expect node:GUI/Menu/Play.color ~= [0.2, 0.2, 0.2, 1]
expect node:GUI/Menu/Play/Label.text == "Play"
expect node:GUI/Menu/Play/Label.color == [1, 1, 1, 1]
expect node:GUI/Menu/Bar.value == 50
press GUI/Menu/Play
expect node:GUI/Menu/Sound.isOn == true
press GUI/Menu/Sound
expect node:GUI/Menu/Sound.isOn == false
stick 0.5 0
expect node:GUI/Menu/Parent/Stick.anchoredPosition ~= [55, 0]
frames 3
expect node:GUI/Menu/Parent/Stick.anchoredPosition ~= [55, 0]
stick 0 -1
expect node:GUI/Menu/Parent/Stick.anchoredPosition ~= [0, -110]
stick 0 0
expect node:GUI/Menu/Parent/Stick.anchoredPosition == [0, 0]
expect node:GUI/Menu/Sound.value == null
)");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // One entry only: the press on Sound flips its toggle but does not call the binding.
  EXPECT_EQ(r.clicks, std::vector<std::string>{"Play"});
}

// Each line runs in a fresh app, so one refused press cannot affect the next. A press that is
// refused ends the run with status 1 and names its reason in the error output.
TEST(UiScript, PressFailsOnWhatAFingerCouldNotPress) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"press GUI/Hidden/Quit", "hidden"},
      {"press GUI/Menu/Bar", "not interactable"},
      {"press GUI/Menu/Label", "no node"},
      {"press GUI/Menu", "has no control"},
  };
  for (const Case& c : cases) {
    UiRun r = RunScript(std::string("frames 1\n") + c.line + "\n");
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.line << ": " << r.err;
  }
  // The stick command needs both axes. A line that cannot be read gives status 2, which keeps a
  // broken script apart from a failed one.
  UiRun bad = RunScript("stick 1\n");
  EXPECT_EQ(bad.status, 2) << bad.err;
}
