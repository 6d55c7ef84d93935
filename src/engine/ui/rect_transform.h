#pragma once
// Rect layout of a UI node, placed inside its parent's rect as the platform's UI does:
// anchors pick a point or an edge span of the parent (0..1 each axis), the pivot is the point of
// this rect that sits at the anchor (0..1), anchoredPosition moves the pivot, and sizeDelta
// is the size beyond the anchor span (the plain size when both anchors coincide).
// Canvas units, y up. A UI node without a RectTransform fills its parent's rect.
// A screen taller than wide (a phone held upright) may place the node otherwise: `portrait`
// holds the fields that differ then, and the rest stay as authored.
#include <optional>
#include <string>

#include "engine/ui/ui_part.h"
#include "engine/ui/ui_rect.h"

namespace engine {

class RectTransform : public Behaviour<RectTransform, UiPart> {
 public:
  UiPartKind uiKind() const override { return UiPartKind::RectTransform; }
  // ---- authored layout
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 anchoredPosition{0.f};  // canvas units from the anchor point to the pivot
  Vec2 sizeDelta{100.f};       // canvas units
  bool safeArea = false;       // lay out inside the canvas's safe area instead of the parent
  // Upright placement: each field set here replaces the one above while the screen is taller
  // than wide. Code that moves a node (a scroll offset, a stick's knob) writes the fields above,
  // so such a node takes no upright anchoredPosition.
  struct Portrait {
    std::optional<Vec2> anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  };
  std::optional<Portrait> portrait;

  std::string TypeName() const override { return "RectTransform"; }
  uint64_t LayoutKey() const override {
    uint64_t h = MixKey(MixKey(MixKey(kKeySeed, anchorMin), anchorMax), pivot);
    h = MixKey(MixKey(MixKey(h, anchoredPosition), sizeDelta), uint64_t{safeArea});
    if (portrait)
      for (const auto* v : {&portrait->anchorMin, &portrait->anchorMax, &portrait->pivot, &portrait->anchoredPosition,
                            &portrait->sizeDelta})
        h = *v ? MixKey(MixKey(h, uint64_t{1}), **v) : MixKey(h, uint64_t{0});
    return h;
  }

  // The rect in the parent's space for a parent rect, all in canvas units.
  static UiRect Resolve(const UiRect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition,
                        Vec2 sizeDelta);
  UiRect Resolve(const UiRect& parent) const {
    return Resolve(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
  }
  // As placed on a screen of that orientation (upright: `portrait` over the fields above).
  UiRect Resolve(const UiRect& parent, bool upright) const;
  // Named anchor presets: "topLeft", "top", "topRight", "left", "center", "right",
  // "bottomLeft", "bottom", "bottomRight" (anchors and pivot at that point) and "stretch"
  // (anchors at the parent's corners, pivot centred). False for an unknown name.
  bool SetAnchorPreset(const std::string& name);

  // ---- as last laid out by the UI system (valid while the node is shown)
  const UiRect& canvasRect() const { return canvasRect_; }  // canvas units, y up
  const UiRect& screenRect() const { return screenRect_; }  // pixels, origin top left
  float canvasScale() const { return canvasScale_; }        // pixels per canvas unit
  uint64_t layoutFrame() const { return layoutFrame_; }     // UiSystem layout pass number

 private:
  friend class UiSystem;
  UiRect canvasRect_;
  UiRect screenRect_;
  float canvasScale_ = 1.f;
  uint64_t layoutFrame_ = 0;
};

}  // namespace engine
