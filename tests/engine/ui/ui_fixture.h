#pragma once
// A scene with Input, the UI system and a 1920x1080 canvas "GUI", plus builders for screens
// and controls, so each UI test reads as the screen it sets up.
#include <string>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace ui_test {

using namespace engine;

struct UiScene {
  Scene scene;
  Input* input = nullptr;
  UiSystem* ui = nullptr;
  Node* gui = nullptr;

  explicit UiScene(Vec2 screen = {1920.f, 1080.f}) {
    input = &Input::Install(scene);
    ui = &UiSystem::Install(scene);
    input->SetScreenSize(screen);
    ui->SetScreenSize(screen);
    gui = scene.CreateNode("GUI");
    gui->AddComponent<Canvas>();
  }

  void Frame() { scene.Frame(1.0 / 60.0); }

  static RectTransform* Rect(Node* n, Vec2 anchoredPosition, Vec2 size, const char* preset = "center") {
    auto* rt = n->GetComponent<RectTransform>();
    if (!rt) rt = n->AddComponent<RectTransform>();
    rt->SetAnchorPreset(preset);
    rt->anchoredPosition = anchoredPosition;
    rt->sizeDelta = size;
    return rt;
  }
  // A full-screen screen with a panel group.
  Node* Screen(const std::string& name, float alpha = 1.f, bool blocks = true, Node* parent = nullptr) {
    Node* n = scene.CreateNode(name, parent ? parent : gui);
    Rect(n, Vec2(0.f), Vec2(0.f), "stretch");
    auto* g = n->AddComponent<PanelGroup>();
    g->alpha = alpha;
    g->blocksRaycasts = blocks;
    return n;
  }
  // A button with a white image, `size` canvas units, centred at `at` from the parent's centre.
  Button* AddButton(Node* parent, const std::string& name, Vec2 at, Vec2 size = {200.f, 100.f}) {
    Node* n = scene.CreateNode(name, parent);
    Rect(n, at, size);
    n->AddComponent<Image>();
    return n->AddComponent<Button>();
  }
  Image* AddImage(Node* parent, const std::string& name, Vec2 at, Vec2 size) {
    Node* n = scene.CreateNode(name, parent);
    Rect(n, at, size);
    return n->AddComponent<Image>();
  }
  // The pixel centre of a node as last laid out.
  Vec2 Center(Component* c) {
    ui->Layout();
    return c->node().GetComponent<RectTransform>()->screenRect().center();
  }
  void Tap(int id, Vec2 p) {
    ui->PointerDown(id, p);
    ui->PointerUp(id, p);
  }
};

}  // namespace ui_test
