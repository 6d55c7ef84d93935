#pragma once
// A coloured rectangle, a rounded panel, or an icon from the UI atlas; partly filled for bars.
#include <string>

#include "engine/ui/ui_part.h"

namespace engine {

enum class ImageFill { None, Horizontal, Vertical };  // Horizontal fills from the left, Vertical from the bottom

class Image : public Behaviour<Image, UiPart> {
 public:
  UiPartKind uiKind() const override { return UiPartKind::Image; }
  Color color = kWhite;
  std::string icon;               // icon name in the atlas (see UiIcons::Names); empty: plain rect
  ImageFill fillMethod = ImageFill::None;
  float fillAmount = 1.f;         // 0..1, with a fill method
  float cornerRadius = 0.f;       // canvas units; rounded panel corners, plain rects only
  bool preserveAspect = true;     // icons keep their square shape, centred in the rect
  bool raycastTarget = true;      // takes touches (and so blocks what lies beneath) unless its colour alpha is 0

  std::string TypeName() const override { return "Image"; }

  // The multiplier a control puts on its target graphic (pressed, disabled); set by the UI
  // system every frame, not authored.
  const Color& tint() const { return tint_; }

 private:
  friend class UiSystem;
  Color tint_ = kWhite;
};

}  // namespace engine
