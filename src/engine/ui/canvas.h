#pragma once
// The root of a UI tree: its rect covers the whole screen, in canvas units scaled from a
// reference resolution so a layout authored for 1920x1080 keeps its proportions on any screen.
#include "engine/ui/ui_part.h"

namespace engine {

class Canvas : public Behaviour<Canvas, UiPart> {
 public:
  UiPartKind uiKind() const override { return UiPartKind::Canvas; }
  Vec2 referenceResolution{1920.f, 1080.f};
  // 0 scales by the width alone, 1 by the height alone; between, a blend in log space, so a
  // screen twice as wide and half as tall as the reference keeps scale 1 at 0.5.
  float matchWidthOrHeight = 0.5f;
  int sortOrder = 0;  // higher draws on top and takes touches first

  std::string TypeName() const override { return "Canvas"; }
  uint64_t LayoutKey() const override {
    return MixKey(MixKey(MixKey(kKeySeed, referenceResolution), matchWidthOrHeight), uint64_t(int64_t{sortOrder}));
  }
  void OnEnable() override;
  void OnDisable() override;

  // Pixels per canvas unit for a screen size.
  static float ScaleFactor(Vec2 screenPixels, Vec2 referenceResolution, float matchWidthOrHeight);
  // The same with a floor where the device's pixels per CSS pixel are known (a browser page):
  // on a small phone the blend alone shrinks a 120-unit button to 40 CSS px and 32-unit
  // letters to 11, below what a finger hits and an eye reads, so a unit never drops under
  // kMinCssPixelsPerUnit CSS px. 0 (not known, as on the desktop) keeps the blend alone.
  static constexpr float kMinCssPixelsPerUnit = 0.3667f;
  static float ScaleFactor(Vec2 screenPixels, Vec2 referenceResolution, float matchWidthOrHeight, float pixelRatio);
  float ScaleFactor(Vec2 screenPixels, float pixelRatio = 0.f) const {
    return ScaleFactor(screenPixels, referenceResolution, matchWidthOrHeight, pixelRatio);
  }
};

}  // namespace engine
