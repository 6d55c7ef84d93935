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
#include <cmath>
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
class UiPart;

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
  // Taller than wide, as a phone held upright: the layout then places each rect by its
  // portrait fields, and turning the screen lays everything out again at once.
  bool upright() const { return screen_.y > screen_.x; }
  // Taken from Input every frame when the scene has it; BuildDrawList sets it too.
  void SetScreenSize(Vec2 pixels);
  // Pixels kept clear by the device (notch, rounded corners): left, top, right, bottom.
  Vec4 safeAreaInsets() const { return safeArea_; }
  void SetSafeAreaInsets(Vec4 leftTopRightBottom) { safeArea_ = leftTopRightBottom; }
  // Screen pixels per CSS pixel where a browser page gives it (its devicePixelRatio): canvases
  // then keep controls a finger's size on small phones (Canvas::ScaleFactor). 0, the default,
  // is "not known": the desktop lays out by the screen size alone.
  float pixelRatio() const { return pixelRatio_; }
  void SetPixelRatio(float pixelsPerCssPixel) {
    pixelRatio_ = pixelsPerCssPixel > 0.f && std::isfinite(pixelsPerCssPixel) ? pixelsPerCssPixel : 0.f;
  }

  // ---- layout
  // Lays out every canvas for the current screen, whether or not anything changed: what
  // automation and tests call before they read rects.
  void Layout();
  // Lays out again only when something the layout reads changed since the last one (a node
  // shown, hidden, added, removed or moved in the tree below a canvas, a field of a rect,
  // panel group, canvas or device switch, the screen, the safe area, the input in use);
  // otherwise only the controls' tints follow their state. The frame's input hook and the draw
  // list use it, so a frame where nothing on screen moved costs a check, not a layout. True
  // when it laid out.
  bool LayoutIfChanged();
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
  struct WalkState;
  void WalkNode(Node* node, size_t index, const UiRect& parent, const UiRect& safe, const WalkState& state);
  std::vector<Canvas*> RootCanvases();
  void ApplyTints();
  void BuildDraw();

  Scene& scene_;
  int hookId_ = 0;
  Vec2 screen_{1920.f, 1080.f};
  Vec4 safeArea_{0.f};
  float pixelRatio_ = 0.f;
  std::vector<Ref<Component>> canvases_;
  std::vector<UiElement> elements_;
  uint64_t layoutCount_ = 0;
  // What the last layout read, checked by LayoutIfChanged: every node it visited (those it
  // stopped at too: an inactive node, a transparent group), in walk order, and the UI parts on
  // them. A node whose own parts changed is walked again from what its parent handed it, so a
  // meter's bar moving each frame lays out that bar, not the whole UI.
  struct WalkState {
    UiRect clip = kNoClip;
    float alpha = 1.f;
    float scale = 1.f;
    float screenHeight = 0.f;
    bool upright = false;  // taller than wide: rects take their portrait placement
    bool blocks = true;
    bool interactable = true;
    bool navigation = true;
    const Canvas* canvas = nullptr;
  };
  struct WatchedNode {
    NodeRef node;
    const Node* parent = nullptr;
    size_t index = 0;  // among the parent's children; SIZE_MAX for a canvas root
    size_t children = 0;
    size_t components = 0;
    bool activeSelf = false;
    bool shown = false;  // its rect was laid out
    uint32_t partsBegin = 0, partsEnd = 0;
    // The node's subtree in the three lists: [this entry, subtreeEnd) of watched_, and so on.
    uint32_t subtreeEnd = 0, subtreePartsEnd = 0, elementsBegin = 0, elementsEnd = 0;
    UiRect parentRect, safe;
    WalkState state;
    Ref<Component> deviceText;  // a key or button name the layout wrote into a text
    std::string deviceName;
  };
  struct WatchedPart {
    Ref<Component> part;
    const UiPart* raw = nullptr;
    bool enabled = false;
    uint64_t key = 0;
  };
  enum class Change { None, Fields, Shape };  // Fields: walk its subtree again; Shape: everything
  Change NodeChanged(const WatchedNode& w) const;
  bool RelayoutSubtree(size_t entry);
  void VisitNode(Node* node, const UiRect& parent, const UiRect& safe, WalkState state);
  std::vector<WatchedNode> watched_;
  std::vector<WatchedPart> watchedParts_;
  std::vector<WatchedNode> spareWatched_;  // a subtree walked again, before it goes in
  std::vector<WatchedPart> spareParts_;
  std::vector<UiElement> spareElements_;
  std::vector<Canvas*> laidRoots_;
  Vec2 laidScreen_{0.f};
  Vec4 laidSafeArea_{0.f};
  float laidPixelRatio_ = 0.f;
  bool laidOut_ = false;
  InputDevice device_{};  // read at each layout
  std::optional<Vec2> lastMouse_;
  std::map<int, Pointer> pointers_;
  std::set<int> endedOverUi_;  // released this frame over the UI
  Ref<Component> focus_;
  std::unique_ptr<UiAtlas> atlas_;
  UiDrawList drawList_;
};

}  // namespace engine
