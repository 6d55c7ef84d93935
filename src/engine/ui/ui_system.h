#pragma once
// The UI service of a scene: lays out every canvas, routes fingers, the mouse and focus keys
// to controls, and builds the one batched draw list the renderer draws after the 3D view.
//
//   UiSystem& ui = UiSystem::Install(scene);   // once, after Input::Install (it installs Input if absent)
//
// Each frame, in the Input stage right after Input::BeginFrame, the system lays out, then
// delivers this frame's touches and mouse to the controls, then moves focus for keys.
//
// Routing: a pointer lands on the topmost element that takes touches (an Image or Text marked
// raycastTarget, or a control) among those whose panel groups are visible (alpha > 0) and
// block raycasts; the nearest control at or above that element handles it if it is
// interactable. A press belongs to the control it started on until release, and a button
// clicks only when released over itself. Several pointers at once are tracked independently.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/ui_draw_list.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_rect.h"

namespace engine {

enum class InputDevice;

class Canvas;
class Image;
class Node;
class Scene;
class Selectable;
class Text;

// One shown UI node of the last layout, in draw order (later is on top).
struct UiElement {
  Node* node = nullptr;
  UiRect rect;           // pixels, origin top left
  UiRect clip = kNoClip;  // pixels
  float alpha = 1.f;     // product of the panel groups above
  float scale = 1.f;     // pixels per canvas unit
  bool blocksRaycasts = true;
  bool groupInteractable = true;
  bool navigation = true;
  Image* image = nullptr;
  Text* text = nullptr;
  Selectable* control = nullptr;
  const Canvas* canvas = nullptr;
};

struct UiHit {
  Node* node = nullptr;            // the element under the point; null: nothing of the UI
  Selectable* control = nullptr;   // the control that would handle it
  bool usable = false;             // that control is interactable
};

class UiSystem : public UiDrawSource {
 public:
  // Pointer ids of the automation commands, kept clear of finger ids and the mouse.
  static constexpr int kMousePointer = -1;
  static constexpr int kScriptPressPointer = -1000;
  static constexpr int kScriptStickPointer = -1001;

  static UiSystem& Install(Scene& scene);
  static UiSystem* Of(const Scene& scene);
  explicit UiSystem(Scene& scene);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;
  Scene& scene() const { return scene_; }

  // ---- screen
  Vec2 screenSize() const { return screen_; }
  // Taken from Input every frame when the scene has it; BuildDrawList sets it too.
  void SetScreenSize(Vec2 pixels);
  // Pixels kept clear by the device (notch, rounded corners): left, top, right, bottom.
  Vec4 safeAreaInsets() const { return safeArea_; }
  void SetSafeAreaInsets(Vec4 leftTopRightBottom) { safeArea_ = leftTopRightBottom; }

  // ---- layout
  // Lays out every canvas for the current screen; the input hook and BuildDrawList call it.
  void Layout();
  const std::vector<UiElement>& elements() const { return elements_; }
  const UiElement* ElementOf(const Node* node) const;
  uint64_t layoutCount() const { return layoutCount_; }

  // ---- pointers, fed by the input hook (and directly by tests and automation)
  void PointerDown(int pointerId, Vec2 pixels);
  void PointerMove(int pointerId, Vec2 pixels);
  void PointerUp(int pointerId, Vec2 pixels);
  void PointerCancel(int pointerId);
  UiHit HitTest(Vec2 pixels) const;
  // Where a control takes a finger: its rect, or its row's, widened by its slop (Selectable).
  UiRect TouchRect(const UiElement& element) const;
  // Whether that finger's press landed on the UI (true for the frame it ends in, too): the
  // game's look finger skips such fingers.
  bool IsPointerOverUi(int pointerId) const;
  bool IsOverUi(Vec2 pixels) const { return HitTest(pixels).node != nullptr; }
  // The control a pointer's press belongs to, if any.
  Selectable* PointerTarget(int pointerId) const;

  // ---- keyboard and gamepad focus
  Selectable* focus() const;
  void SetFocus(Selectable* control);
  // Moves focus to the nearest focusable control in a screen direction (x right, y down).
  void Navigate(Vec2 direction);
  void FocusNext(bool backwards);
  // The first control of a screen that keys and a gamepad can reach; none when it has none.
  void FocusFirstIn(const Node& screen);
  void Submit();
  std::vector<Selectable*> FocusCandidates() const;  // in tree order

  // ---- automation
  // Why a press at the control's centre would not reach it ("" when it would): hidden,
  // covered, blocked by its screen, or not interactable.
  std::string PressBlockReason(Selectable& control);
  // Presses and releases the control's centre as a finger would; false with `why`.
  bool Press(Selectable& control, std::string* why);

  // ---- drawing
  const UiDrawList& BuildDrawList(Vec2 screenPixels) override;
  const UiDrawList& drawList() const { return drawList_; }
  UiAtlas& atlas() { return *atlas_; }
  Color focusOutline{1.f, 0.78f, 0.35f, 0.9f};  // the frame drawn around the focused control

  // ---- canvases register themselves while enabled
  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);

 private:
  struct Pointer {
    Vec2 press{0.f}, position{0.f};
    Ref<Component> target;  // the Selectable it belongs to
    bool overUi = false;
    bool fromInput = false;
  };
  void ReadInput();
  void ReadDevicePointers();
  void ReadFocusKeys();
  void ReleaseDeadTargets();
  void WalkNode(Node* node, const UiRect& parent, const UiRect& safe, struct WalkState state);
  void ApplyTints();
  void BuildDraw();

  Scene& scene_;
  int hookId_ = 0;
  Vec2 screen_{1920.f, 1080.f};
  Vec4 safeArea_{0.f};
  std::vector<Ref<Component>> canvases_;
  std::vector<UiElement> elements_;
  uint64_t layoutCount_ = 0;
  InputDevice device_{};  // read at each layout
  std::optional<Vec2> lastMouse_;
  std::map<int, Pointer> pointers_;
  std::set<int> endedOverUi_;  // released this frame over the UI
  Ref<Component> focus_;
  std::unique_ptr<UiAtlas> atlas_;
  UiDrawList drawList_;
};

}  // namespace engine
