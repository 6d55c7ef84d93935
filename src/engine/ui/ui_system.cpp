#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

// Owns the system on the scene's root, so it lives and dies with the scene.
struct UiSystemHost : Component {
  std::unique_ptr<UiSystem> system;
  std::string TypeName() const override { return "UiSystemHost"; }
};

Selectable* AsSelectable(const Ref<Component>& r) { return static_cast<Selectable*>(r.get()); }

}  // namespace


// ---- installation

UiSystem& UiSystem::Install(Scene& scene) {
  if (UiSystem* existing = Of(scene)) return *existing;
  // The input hook must run first so this frame's touches are already in.
  if (!scene.GetService<Input>()) Input::Install(scene);
  auto* host = scene.root().AddComponent<UiSystemHost>();
  host->system = std::make_unique<UiSystem>(scene);
  return *host->system;
}

UiSystem* UiSystem::Of(const Scene& scene) { return scene.GetService<UiSystem>(); }

UiSystem::UiSystem(Scene& scene) : scene_(scene), atlas_(std::make_unique<UiAtlas>()) {
  scene_.SetService<UiSystem>(this);
  scene_.SetService<UiDrawSource>(this);
  hookId_ = scene_.AddStageHook(Stage::Input, "ui events", [this] { ReadInput(); });
  // Canvases that woke before the system existed.
  for (Canvas* c : scene_.root().GetComponentsInChildren<Canvas>())
    if (c->isActiveAndEnabled()) AddCanvas(c);
}

UiSystem::~UiSystem() {
  scene_.RemoveStageHook(hookId_);
  if (scene_.GetService<UiSystem>() == this) scene_.SetService<UiSystem>(nullptr);
  if (scene_.GetService<UiDrawSource>() == this) scene_.SetService<UiDrawSource>(nullptr);
}

void UiSystem::SetScreenSize(Vec2 pixels) {
  if (pixels.x > 0 && pixels.y > 0 && std::isfinite(pixels.x) && std::isfinite(pixels.y)) screen_ = pixels;
}

void UiSystem::AddCanvas(Canvas* canvas) {
  for (auto& c : canvases_)
    if (c.get() == canvas) return;
  canvases_.emplace_back(canvas);
}

void UiSystem::RemoveCanvas(Canvas* canvas) {
  std::erase_if(canvases_, [canvas](const Ref<Component>& c) { return !c || c.get() == canvas; });
}

// ---- layout

std::vector<Canvas*> UiSystem::RootCanvases() {
  std::erase_if(canvases_, [](const Ref<Component>& c) { return !c; });
  std::vector<Canvas*> roots;
  for (auto& ref : canvases_) {
    auto* c = static_cast<Canvas*>(ref.get());
    if (!c->isActiveAndEnabled()) continue;
    // A canvas inside another is laid out as part of it.
    const Node* parent = c->node().parent();
    if (parent && parent->GetComponentInParent<Canvas>()) continue;
    roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return roots;
}

void UiSystem::Layout() {
  ++layoutCount_;
  elements_.clear();
  watched_.clear();
  watchedParts_.clear();
  const Input* input = scene_.GetService<Input>();
  device_ = input ? input->lastDevice() : InputDevice::None;
  laidRoots_ = RootCanvases();
  laidScreen_ = screen_;
  laidSafeArea_ = safeArea_;
  laidPixelRatio_ = pixelRatio_;
  laidOut_ = true;
  for (Canvas* c : laidRoots_) {
    WalkState s;
    s.scale = c->ScaleFactor(screen_, pixelRatio_);
    s.screenHeight = screen_.y;
    s.upright = screen_.y > screen_.x;
    s.canvas = c;
    const Vec2 units = screen_ / s.scale;
    const UiRect full{Vec2(0.f), units};
    // Insets are pixels, top and bottom given in screen terms; canvas units grow upwards.
    const UiRect safe{Vec2(safeArea_.x, safeArea_.w) / s.scale, units - Vec2(safeArea_.z, safeArea_.y) / s.scale};
    WalkNode(&c->node(), SIZE_MAX, full, safe, s);
  }
  ApplyTints();
}

UiSystem::Change UiSystem::NodeChanged(const WatchedNode& w) const {
  const Node* n = w.node.get();
  if (!n || n->activeSelf() != w.activeSelf || n->childCount() != w.children || n->components().size() != w.components)
    return Change::Shape;
  // Moved in the tree: the draw order changed with it, beyond the node's own subtree.
  if (w.index != SIZE_MAX && (n->parent() != w.parent || w.parent->child(w.index) != n)) return Change::Shape;
  for (uint32_t i = w.partsBegin; i < w.partsEnd; ++i) {
    const WatchedPart& p = watchedParts_[i];
    if (!p.part) return Change::Shape;
    if (p.part->enabled() != p.enabled || p.raw->LayoutKey() != p.key) return Change::Fields;
  }
  const bool textChanged =
      w.deviceText.get() && static_cast<const Text*>(w.deviceText.get())->text() != w.deviceName;
  return textChanged ? Change::Fields : Change::None;
}

bool UiSystem::RelayoutSubtree(size_t entry) {
  const WatchedNode old = watched_[entry];
  Node* node = old.node.get();
  if (!node || old.index == SIZE_MAX) return false;
  // Walk it into the spare lists, then take the result only where the subtree kept its shape:
  // the same nodes shown and hidden, the same parts, the same elements. Anything else (a node
  // appearing, a group fading to nothing) lays out everything, so layout numbers stay exact.
  std::swap(watched_, spareWatched_);
  std::swap(watchedParts_, spareParts_);
  std::swap(elements_, spareElements_);
  watched_.clear();
  watchedParts_.clear();
  elements_.clear();
  WalkNode(node, old.index, old.parentRect, old.safe, old.state);
  std::swap(watched_, spareWatched_);
  std::swap(watchedParts_, spareParts_);
  std::swap(elements_, spareElements_);
  const size_t count = old.subtreeEnd - entry;
  if (spareWatched_.size() != count || spareParts_.size() != old.subtreePartsEnd - old.partsBegin ||
      spareElements_.size() != old.elementsEnd - old.elementsBegin)
    return false;
  for (size_t k = 0; k < count; ++k)
    if (spareWatched_[k].node.get() != watched_[entry + k].node.get() || spareWatched_[k].shown != watched_[entry + k].shown)
      return false;
  const auto shift = [](uint32_t& v, size_t by) { v += static_cast<uint32_t>(by); };
  for (size_t k = 0; k < count; ++k) {
    WatchedNode& w = spareWatched_[k];
    shift(w.partsBegin, old.partsBegin);
    shift(w.partsEnd, old.partsBegin);
    shift(w.subtreePartsEnd, old.partsBegin);
    shift(w.elementsBegin, old.elementsBegin);
    shift(w.elementsEnd, old.elementsBegin);
    shift(w.subtreeEnd, entry);
    watched_[entry + k] = std::move(w);
  }
  std::move(spareParts_.begin(), spareParts_.end(), watchedParts_.begin() + old.partsBegin);
  std::copy(spareElements_.begin(), spareElements_.end(), elements_.begin() + old.elementsBegin);
  return true;
}

bool UiSystem::LayoutIfChanged() {
  const Input* input = scene_.GetService<Input>();
  if (!laidOut_ || screen_ != laidScreen_ || safeArea_ != laidSafeArea_ || pixelRatio_ != laidPixelRatio_ ||
      (input ? input->lastDevice() : InputDevice::None) != device_ || RootCanvases() != laidRoots_) {
    Layout();
    return true;
  }
  bool laid = false;
  for (size_t i = 0; i < watched_.size();) {
    const Change change = NodeChanged(watched_[i]);
    if (change == Change::None) {
      ++i;
      continue;
    }
    if (change == Change::Shape || !RelayoutSubtree(i)) {
      Layout();
      return true;
    }
    laid = true;
    i = watched_[i].subtreeEnd;
  }
  // Tints follow presses, focus and interactable flags, which change without moving anything.
  for (const UiElement& e : elements_)
    if (e.image) e.image->tint_ = kWhite;
  ApplyTints();
  return laid;
}

void UiSystem::WalkNode(Node* node, size_t index, const UiRect& parentRect, const UiRect& safe, const WalkState& s) {
  const size_t me = watched_.size();
  WatchedNode& watch = watched_.emplace_back();
  watch.node = node->ref();
  watch.parent = node->parent();
  watch.index = index;
  watch.children = node->childCount();
  watch.components = node->components().size();
  watch.activeSelf = node->activeSelf();
  watch.partsBegin = watch.partsEnd = static_cast<uint32_t>(watchedParts_.size());
  watch.elementsBegin = static_cast<uint32_t>(elements_.size());
  watch.parentRect = parentRect;
  watch.safe = safe;
  watch.state = s;
  VisitNode(node, parentRect, safe, s);
  WatchedNode& done = watched_[me];  // the children's entries may have moved the list
  done.subtreeEnd = static_cast<uint32_t>(watched_.size());
  done.subtreePartsEnd = static_cast<uint32_t>(watchedParts_.size());
  done.elementsEnd = static_cast<uint32_t>(elements_.size());
}

void UiSystem::VisitNode(Node* node, const UiRect& parentRect, const UiRect& safe, WalkState s) {
  if (!node->activeInHierarchy()) return;
  RectTransform* rt = nullptr;
  PanelGroup* group = nullptr;
  Image* image = nullptr;
  Text* text = nullptr;
  Selectable* control = nullptr;
  DeviceVisibility* forDevice = nullptr;
  bool mask = false;
  for (auto& comp : node->components()) {
    auto* part = dynamic_cast<UiPart*>(comp.get());
    if (!part) continue;
    // Disabled parts are watched too: enabling one changes the layout.
    watchedParts_.push_back({Ref<Component>(part), part, part->enabled(), part->LayoutKey()});
    if (!part->enabled()) continue;
    switch (part->uiKind()) {
      case UiPartKind::RectTransform: rt = static_cast<RectTransform*>(part); break;
      case UiPartKind::PanelGroup: group = static_cast<PanelGroup*>(part); break;
      case UiPartKind::Image: image = static_cast<Image*>(part); break;
      case UiPartKind::Text: text = static_cast<Text*>(part); break;
      case UiPartKind::Control: control = control ? control : static_cast<Selectable*>(part); break;
      case UiPartKind::RectMask: mask = true; break;
      case UiPartKind::DeviceVisibility: forDevice = static_cast<DeviceVisibility*>(part); break;
      default: break;
    }
  }
  WatchedNode& watch = watched_.back();  // this node's entry: nothing was added since
  watch.partsEnd = static_cast<uint32_t>(watchedParts_.size());
  if (forDevice) {
    const bool touch = device_ == InputDevice::None || device_ == InputDevice::Touch;
    if (forDevice->forTouch != touch) return;
    const std::string& name = device_ == InputDevice::Gamepad ? forDevice->gamepad : forDevice->keyboard;
    if (text && !name.empty()) {
      if (text->text() != name) text->SetText(name);
      watch.deviceText = Ref<Component>(text);
      watch.deviceName = name;
    }
  }
  // The canvas node itself is the whole screen, whatever its own rect says.
  UiRect rect = parentRect;
  if (rt && node != &s.canvas->node())
    rect = rt->Resolve(rt->safeArea ? safe : parentRect, s.upright);
  if (group) {
    s.alpha *= std::clamp(std::isfinite(group->alpha) ? group->alpha : 0.f, 0.f, 1.f);
    s.blocks = s.blocks && group->blocksRaycasts;
    s.interactable = s.interactable && group->interactable;
    s.navigation = s.navigation && group->navigation;
  }
  // Nothing below a fully transparent group draws or takes touches.
  if (s.alpha <= 0.f) return;
  const UiRect pixels{Vec2(rect.min.x * s.scale, s.screenHeight - rect.max.y * s.scale),
                      Vec2(rect.max.x * s.scale, s.screenHeight - rect.min.y * s.scale)};
  watched_.back().shown = true;  // still this node's entry: no child was walked yet
  if (rt) {
    rt->canvasRect_ = rect;
    rt->screenRect_ = pixels;
    rt->canvasScale_ = s.scale;
    rt->layoutFrame_ = layoutCount_;
  }
  if (image) image->tint_ = kWhite;
  if (image || text || control) {
    UiElement e;
    e.node = node;
    e.rect = pixels;
    e.clip = s.clip;
    e.alpha = s.alpha;
    e.scale = s.scale;
    e.blocksRaycasts = s.blocks;
    e.groupInteractable = s.interactable;
    e.navigation = s.navigation;
    e.image = image;
    e.text = text;
    e.control = control;
    e.canvas = s.canvas;
    elements_.push_back(e);
  }
  if (mask) s.clip = s.clip.Intersect(pixels);
  for (size_t i = 0, n = node->childCount(); i < n; ++i) WalkNode(node->child(i), i, rect, safe, s);
}

void UiSystem::ApplyTints() {
  Selectable* focused = focus();
  for (const UiElement& e : elements_)
    if (e.control)
      if (Image* target = e.control->TargetImage())
        target->tint_ = e.control->CurrentTint(e.control == focused, e.groupInteractable && e.control->interactable);
}

const UiElement* UiSystem::ElementOf(const Node* node) const {
  for (const UiElement& e : elements_)
    if (e.node == node) return &e;
  return nullptr;
}

// ---- hits and pointers

UiRect UiSystem::TouchRect(const UiElement& e) const {
  if (!e.control) return e.rect;
  UiRect r = e.rect;
  if (e.control->touchRow && e.node->parent())
    if (const auto* row = e.node->parent()->GetComponent<RectTransform>())
      r = {glm::min(r.min, row->screenRect().min), glm::max(r.max, row->screenRect().max)};
  const Vec2 slop = e.control->touchSlop * e.scale;
  return {r.min - slop, r.max + slop};
}

UiHit UiSystem::HitTest(Vec2 p) const {
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    const UiElement& e = *it;
    if (!e.blocksRaycasts || !e.clip.Contains(p)) continue;
    if (!e.rect.Contains(p) && !(e.control && TouchRect(e).Contains(p))) continue;
    // A fully transparent image (a fade overlay at rest) lets touches through.
    const bool target = e.control || (e.image && e.image->raycastTarget && e.image->color.a > 0.f) ||
                        (e.text && e.text->raycastTarget);
    if (!target) continue;
    UiHit hit;
    hit.node = e.node;
    // The nearest control at or above the element handles it, up to the canvas.
    for (const Node* n = e.node; n && !hit.control; n = n->parent()) {
      for (auto& comp : n->components())
        if (auto* s = dynamic_cast<Selectable*>(comp.get()); s && s->isActiveAndEnabled()) {
          hit.control = s;
          break;
        }
      if (e.canvas && n == &e.canvas->node()) break;
    }
    hit.usable = hit.control && hit.control->IsInteractable();
    return hit;
  }
  return {};
}

void UiSystem::PointerDown(int id, Vec2 p) {
  if (pointers_.count(id)) PointerCancel(id);  // a lost release: start over
  Pointer& ptr = pointers_[id];
  ptr.press = ptr.position = p;
  const UiHit hit = HitTest(p);
  ptr.overUi = hit.node != nullptr;
  if (!hit.usable) return;
  UiPointerEvent e{id, p, p, Vec2(0.f)};
  Selectable* control = hit.control;
  bool taken = false;
  Scene::Guard(control, "OnPointerDown", [&] { taken = control->OnPointerDown(e); });
  if (!taken) return;
  ptr.target = Ref<Component>(control);
  ++control->press_.count;
  control->press_.inside = true;
}

void UiSystem::PointerMove(int id, Vec2 p) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Pointer& ptr = it->second;
  const Vec2 delta = p - ptr.position;
  ptr.position = p;
  Selectable* control = AsSelectable(ptr.target);
  if (!control) return;
  UiPointerEvent e{id, ptr.press, p, delta};
  // A press inside a scroll view that travels far enough becomes a scroll: the control lets
  // go (no click) and the scroll view takes the finger from its press point.
  if (!dynamic_cast<ScrollView*>(control) && control->node().parent())
    if (auto* scroll = control->node().parent()->GetComponentInParent<ScrollView>();
        scroll && scroll->isActiveAndEnabled() && scroll->IsInteractable()) {
      const auto* rt = scroll->GetComponent<RectTransform>();
      const float scale = rt && rt->canvasScale() > 0 ? rt->canvasScale() : 1.f;
      if (std::fabs(p.y - ptr.press.y) > scroll->dragThreshold * scale) {
        --control->press_.count;
        Scene::Guard(control, "OnPointerCancel", [&] { control->OnPointerCancel(e); });
        ptr.target = Ref<Component>(scroll);
        ++scroll->press_.count;
        scroll->press_.inside = true;
        Scene::Guard(scroll, "OnPointerDown", [&] { scroll->OnPointerDown(e); });
        return;
      }
    }
  control->press_.inside = HitTest(p).control == control;
  Scene::Guard(control, "OnPointerDrag", [&] { control->OnPointerDrag(e); });
}

void UiSystem::PointerUp(int id, Vec2 p) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Pointer ptr = it->second;
  pointers_.erase(it);
  if (ptr.overUi) endedOverUi_.insert(id);
  Selectable* control = AsSelectable(ptr.target);
  if (!control) return;
  --control->press_.count;
  // Released over itself: the control still on top there, so a cover that appeared meanwhile
  // or a slide onto another control does not click.
  const bool over = HitTest(p).control == control;
  UiPointerEvent e{id, ptr.press, p, p - ptr.position};
  Scene::Guard(control, "OnPointerUp", [&] { control->OnPointerUp(e, over); });
}

void UiSystem::PointerCancel(int id) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Pointer ptr = it->second;
  pointers_.erase(it);
  if (ptr.overUi) endedOverUi_.insert(id);
  Selectable* control = AsSelectable(ptr.target);
  if (!control) return;
  --control->press_.count;
  UiPointerEvent e{id, ptr.press, ptr.position, Vec2(0.f)};
  Scene::Guard(control, "OnPointerCancel", [&] { control->OnPointerCancel(e); });
}

bool UiSystem::IsPointerOverUi(int id) const {
  auto it = pointers_.find(id);
  if (it != pointers_.end()) return it->second.overUi;
  return endedOverUi_.count(id) != 0;
}

Selectable* UiSystem::PointerTarget(int id) const {
  auto it = pointers_.find(id);
  return it == pointers_.end() ? nullptr : AsSelectable(it->second.target);
}

void UiSystem::ReleaseDeadTargets() {
  // A control switched off or destroyed mid-press lets go of its pointers.
  for (auto& [id, ptr] : pointers_) {
    if (!ptr.target) continue;
    Selectable* control = AsSelectable(ptr.target);
    if (control->isActiveAndEnabled()) continue;
    --control->press_.count;
    UiPointerEvent e{id, ptr.press, ptr.position, Vec2(0.f)};
    Scene::Guard(control, "OnPointerCancel", [&] { control->OnPointerCancel(e); });
    ptr.target = nullptr;
  }
}

// ---- the input hook

void UiSystem::ReadInput() {
  endedOverUi_.clear();
  if (Input* input = scene_.GetService<Input>()) SetScreenSize(input->screenSize());
  LayoutIfChanged();
  ReleaseDeadTargets();
  ReadDevicePointers();
  ReadFocusKeys();
}

void UiSystem::ReadDevicePointers() {
  Input* input = scene_.GetService<Input>();
  if (!input) return;
  std::set<int> seen;
  for (const Touch& t : input->touches()) {
    seen.insert(t.fingerId);
    switch (t.phase) {
      case TouchPhase::Began:
        PointerDown(t.fingerId, t.position);
        pointers_[t.fingerId].fromInput = true;
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        if (auto it = pointers_.find(t.fingerId); it != pointers_.end() && it->second.position != t.position)
          PointerMove(t.fingerId, t.position);
        break;
      case TouchPhase::Ended: PointerUp(t.fingerId, t.position); break;
      case TouchPhase::Canceled: PointerCancel(t.fingerId); break;
    }
  }
  // A finger the device stopped reporting without an end.
  std::vector<int> lost;
  for (auto& [id, ptr] : pointers_)
    if (ptr.fromInput && id >= 0 && !seen.count(id)) lost.push_back(id);
  for (int id : lost) PointerCancel(id);

  // The mouse acts as a pointer unless it is the look (captured) or already emulates finger 0.
  if (input->touchEmulation || input->pointerCaptured()) {
    if (pointers_.count(kMousePointer)) PointerCancel(kMousePointer);
    return;
  }
  const Vec2 m = input->mousePosition();
  // The mouse over a control highlights it as keyboard focus does, so both show the same thing
  // and a key press goes on from where the mouse was. Only a pointer that moves counts: where it
  // happens to rest when the game starts must not steal focus from the first control.
  if (lastMouse_ && m != *lastMouse_ && !input->GetMouseButton(0)) {
    const UiHit hit = HitTest(m);
    if (hit.usable && hit.control->takesFocus()) SetFocus(hit.control);
  }
  lastMouse_ = m;
  if (input->GetMouseButtonDown(0)) PointerDown(kMousePointer, m);
  else if (auto it = pointers_.find(kMousePointer); it != pointers_.end() && it->second.position != m) PointerMove(kMousePointer, m);
  if (input->GetMouseButtonUp(0) || (!input->GetMouseButton(0) && pointers_.count(kMousePointer))) PointerUp(kMousePointer, m);
}

void UiSystem::ReadFocusKeys() {
  Input* input = scene_.GetService<Input>();
  if (!input) return;
  if (input->GetKeyDown("Tab")) FocusNext(input->GetKey("Left Shift") || input->GetKey("Right Shift"));
  struct Dir {
    const char* key;
    const char* pad;
    Vec2 dir;
  };
  static const Dir dirs[] = {{"Up", "dpup", {0, -1}}, {"Down", "dpdown", {0, 1}}, {"Left", "dpleft", {-1, 0}}, {"Right", "dpright", {1, 0}}};
  for (const Dir& d : dirs)
    if (input->GetKeyDown(d.key) || input->GetPadButtonDown(d.pad)) Navigate(d.dir);
  if (input->GetKeyDown("Return") || input->GetKeyDown("Keypad Enter") || input->GetKeyDown("Space") ||
      input->GetPadButtonDown("a"))
    Submit();
}

// ---- focus

std::vector<Selectable*> UiSystem::FocusCandidates() const {
  std::vector<Selectable*> out;
  for (const UiElement& e : elements_)
    if (e.control && e.blocksRaycasts && e.navigation && e.groupInteractable && e.control->takesFocus() &&
        e.control->IsInteractable() && !e.rect.empty())
      out.push_back(e.control);
  return out;
}

Selectable* UiSystem::focus() const { return AsSelectable(focus_); }

void UiSystem::SetFocus(Selectable* control) { focus_ = Ref<Component>(control); }

void UiSystem::Navigate(Vec2 dir) {
  const auto candidates = FocusCandidates();
  Selectable* current = focus();
  if (!current || std::find(candidates.begin(), candidates.end(), current) == candidates.end()) {
    SetFocus(candidates.empty() ? nullptr : candidates.front());
    return;
  }
  bool kept = false;
  Scene::Guard(current, "OnNavigate", [&] { kept = current->OnNavigate(dir); });
  if (kept) return;
  const Vec2 from = ElementOf(&current->node())->rect.center();
  // The nearest control ahead, with a step sideways costing twice a step along: from a corner
  // button, Down lands on the first row of the column beside it. (A score of dot / distance
  // squared preferred the second row there, as it peaks at a distance along equal to the
  // offset sideways.)
  Selectable* best = nullptr;
  float bestCost = 0.f;
  for (Selectable* c : candidates) {
    if (c == current) continue;
    const Vec2 v = ElementOf(&c->node())->rect.center() - from;
    const float along = glm::dot(v, dir);
    if (along <= 0.f) continue;
    const float cost = along + 2.f * std::fabs(v.x * dir.y - v.y * dir.x);
    if (!best || cost < bestCost) bestCost = cost, best = c;
  }
  if (best) SetFocus(best);
}

void UiSystem::FocusFirstIn(const Node& screen) {
  Layout();
  for (Selectable* c : FocusCandidates())
    for (const Node* n = &c->node(); n; n = n->parent())
      if (n == &screen) return SetFocus(c);
}

void UiSystem::FocusNext(bool backwards) {
  const auto candidates = FocusCandidates();
  if (candidates.empty()) return SetFocus(nullptr);
  auto it = std::find(candidates.begin(), candidates.end(), focus());
  if (it == candidates.end()) return SetFocus(backwards ? candidates.back() : candidates.front());
  const size_t i = static_cast<size_t>(it - candidates.begin()), n = candidates.size();
  SetFocus(candidates[backwards ? (i + n - 1) % n : (i + 1) % n]);
}

void UiSystem::Submit() {
  Selectable* current = focus();
  const auto candidates = FocusCandidates();
  if (!current || std::find(candidates.begin(), candidates.end(), current) == candidates.end()) {
    // Enter on a screen where nothing is focused yet takes its first control, as a dialog's
    // default button: a player pressing Enter on the title screen means Play.
    if (candidates.empty()) return;
    current = candidates.front();
    SetFocus(current);
  }
  Scene::Guard(current, "OnSubmit", [current] { current->OnSubmit(); });
}

// ---- automation

std::string UiSystem::PressBlockReason(Selectable& control) {
  Layout();
  const Node& n = control.node();
  if (!control.isActiveAndEnabled()) return n.Path() + " is not active";
  for (const Node* a = &n; a; a = a->parent())
    for (auto& comp : a->components())
      if (auto* g = dynamic_cast<const PanelGroup*>(comp.get()); g && g->enabled()) {
        if (!(g->alpha > 0.f)) return n.Path() + " is hidden: " + a->Path() + " has alpha 0";
        if (!g->blocksRaycasts) return n.Path() + " is blocked: " + a->Path() + " does not take input";
        if (!g->interactable) return n.Path() + " is not interactable: " + a->Path() + " is not interactable";
      }
  if (!control.interactable) return n.Path() + " is not interactable";
  const UiElement* e = ElementOf(&n);
  if (!e) return n.Path() + " is not shown on any canvas";
  if (e->rect.empty()) return n.Path() + " has no area on screen";
  const UiHit hit = HitTest(e->rect.center());
  if (hit.control != &control) return n.Path() + " is covered by " + (hit.node ? hit.node->Path() : std::string("nothing"));
  return "";
}

bool UiSystem::Press(Selectable& control, std::string* why) {
  std::string reason = PressBlockReason(control);
  if (!reason.empty()) {
    if (why) *why = reason;
    return false;
  }
  const Vec2 c = ElementOf(&control.node())->rect.center();
  PointerDown(kScriptPressPointer, c);
  PointerUp(kScriptPressPointer, c);
  return true;
}

}  // namespace engine
