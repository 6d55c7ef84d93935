// UI costs per frame and at start-up: laying out and drawing a full menu screen, routing a
// touch, and painting the atlas.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_icons.h"
#include "engine/ui/ui_system.h"

using namespace engine;

namespace {

RectTransform* Rect(Node* n, Vec2 at, Vec2 size, const char* preset = "center") {
  auto* rt = n->AddComponent<RectTransform>();
  rt->SetAnchorPreset(preset);
  rt->anchoredPosition = at;
  rt->sizeDelta = size;
  return rt;
}

Text* Label(Scene& s, Node* parent, const std::string& text, float size) {
  Node* n = s.CreateNode("Text", parent);
  Rect(n, Vec2(0.f), Vec2(-20.f), "stretch");
  auto* t = n->AddComponent<Text>();
  t->SetText(text);
  t->fontSize = size;
  return t;
}

// A settings-and-levels menu as the game has them: a rounded panel, a header with an icon and
// a title, 12 rows each with a label, a value text and a toggle or slider, and a footer of
// buttons: about 60 widgets, half of them texts. A hidden second screen sits behind it.
struct MenuScene {
  Scene scene;
  UiSystem* ui;
  std::vector<Text*> values;
  MenuScene() {
    Input::Install(scene);
    ui = &UiSystem::Install(scene);
    Node* gui = scene.CreateNode("GUI");
    gui->AddComponent<Canvas>();
    for (int screen = 0; screen < 2; ++screen) {
      Node* menu = scene.CreateNode(screen ? "SettingsMenu" : "PlayUI", gui);
      Rect(menu, Vec2(0.f), Vec2(0.f), "stretch");
      menu->AddComponent<PanelGroup>()->alpha = screen ? 1.f : 0.f;
      Node* panel = scene.CreateNode("Panel", menu);
      Rect(panel, Vec2(0.f), {1400, 960});
      auto* bg = panel->AddComponent<Image>();
      bg->color = Color(0.06f, 0.07f, 0.08f, 0.85f);
      bg->cornerRadius = 24;
      Node* header = scene.CreateNode("Header", panel);
      Rect(header, {0, 420}, {1300, 90});
      Node* icon = scene.CreateNode("Icon", header);
      Rect(icon, {-600, 0}, {72, 72});
      icon->AddComponent<Image>()->icon = "settings";
      Label(scene, header, "Einstellungen", 56)->bold = true;
      for (int row = 0; row < 12; ++row) {
        Node* r = scene.CreateNode("Row " + std::to_string(row), panel);
        Rect(r, {0, 330.f - row * 60.f}, {1300, 54});
        r->AddComponent<Image>()->color = Color(1, 1, 1, row % 2 ? 0.04f : 0.08f);
        Text* name = Label(scene, r, "Setting number " + std::to_string(row) + " – Geräusche", 30);
        name->alignment = TextAlign::Left;
        Node* value = scene.CreateNode("Value", r);
        Rect(value, {420, 0}, {200, 50});
        values.push_back(value->AddComponent<Text>());
        values.back()->SetText(std::to_string(row * 17) + " sec");
        values.back()->fontSize = 30;
        Node* control = scene.CreateNode("Image", r);
        Rect(control, {600, 0}, row % 3 ? Vec2(48.f) : Vec2(160, 20));
        control->AddComponent<Image>();
        if (row % 3) control->AddComponent<Toggle>()->SetIsOnWithoutNotify(row % 2);
        else control->AddComponent<Slider>()->SetValueWithoutNotify(0.5f);
      }
      for (int b = 0; b < 4; ++b) {
        Node* btn = scene.CreateNode("Button " + std::to_string(b), panel);
        Rect(btn, {-480.f + b * 320.f, -420}, {280, 80});
        btn->AddComponent<Image>()->cornerRadius = 12;
        btn->AddComponent<Button>();
        Label(scene, btn, b == 0 ? "Zurück" : "Option " + std::to_string(b), 34);
      }
    }
    // The first frame bakes every glyph; the benchmarks measure the steady state after it.
    ui->BuildDrawList({1920, 1080});
  }
};

void BM_UiLayoutAndDrawMenu(benchmark::State& state) {
  MenuScene m;
  size_t elements = 0, vertices = 0, commands = 0;
  for (auto _ : state) {
    const UiDrawList& list = m.ui->BuildDrawList({1920, 1080});
    vertices = list.vertices.size();
    commands = list.commands.size();
    elements = m.ui->elements().size();
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["elements"] = double(elements);
  state.counters["vertices"] = double(vertices);
  state.counters["drawCommands"] = double(commands);
}
BENCHMARK(BM_UiLayoutAndDrawMenu)->Unit(benchmark::kMicrosecond);

// The same screen with every value text changing each frame (a live statistics page).
void BM_UiMenuWithChangingTexts(benchmark::State& state) {
  MenuScene m;
  int tick = 0;
  for (auto _ : state) {
    ++tick;
    for (Text* t : m.values) t->SetText(std::to_string(tick % 1000) + " sec");
    benchmark::DoNotOptimize(m.ui->BuildDrawList({1920, 1080}).vertices.data());
  }
}
BENCHMARK(BM_UiMenuWithChangingTexts)->Unit(benchmark::kMicrosecond);

// A frame of the input hook with one finger dragging across the menu.
void BM_UiInputFrameWithAFinger(benchmark::State& state) {
  MenuScene m;
  Input* input = m.scene.GetService<Input>();
  input->TouchBegin(0, {900, 500});
  m.scene.Frame(1.0 / 60);
  float x = 900;
  for (auto _ : state) {
    x = x > 1400 ? 500 : x + 3;
    input->TouchMove(0, {x, 500});
    m.scene.Frame(1.0 / 60);
  }
}
BENCHMARK(BM_UiInputFrameWithAFinger)->Unit(benchmark::kMicrosecond);

// Start-up: painting the icon set, and a fresh atlas (icons copied in, disc, white).
void BM_UiPaintIcons(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& name : UiIcons::Names()) benchmark::DoNotOptimize(UiIcons::Paint(name, UiAtlas::kIconPixels).data());
  state.counters["icons"] = double(UiIcons::Names().size());
}
BENCHMARK(BM_UiPaintIcons)->Unit(benchmark::kMillisecond);

void BM_UiNewAtlasAndFirstMenuFrame(benchmark::State& state) {
  for (auto _ : state) {
    MenuScene m;
    benchmark::DoNotOptimize(m.ui->drawList().vertices.data());
  }
}
BENCHMARK(BM_UiNewAtlasAndFirstMenuFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
