/*
 * Registers enabled canvases with the scene's UiSystem, when there is one, and computes pixels per
 * canvas unit from the screen size.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/ui/ui_system.h"

namespace engine {

void Canvas::OnEnable() {
  if (auto* ui = UiSystem::Of(scene())) ui->AddCanvas(this);
}

void Canvas::OnDisable() {
  if (auto* ui = UiSystem::Of(scene())) ui->RemoveCanvas(this);
}

float Canvas::ScaleFactor(Vec2 screen, Vec2 reference, float match) {
  // Negated as a whole so that NaN sizes also end in scale 1.
  if (!(screen.x > 0 && screen.y > 0 && reference.x > 0 && reference.y > 0)) return 1.f;
  const float m = std::clamp(std::isfinite(match) ? match : 0.5f, 0.f, 1.f);
  const float logW = std::log2(screen.x / reference.x);
  const float logH = std::log2(screen.y / reference.y);
  // 3840x1080 against 1920x1080 at match 0.5 gives logs 1 and 0, so the scale is 2^0.5, about
  // 1.41.
  return std::exp2(logW + (logH - logW) * m);
}

float Canvas::ScaleFactor(Vec2 screen, Vec2 reference, float match, float pixelRatio) {
  const float blend = ScaleFactor(screen, reference, match);
  if (!(pixelRatio > 0.f) || !std::isfinite(pixelRatio)) return blend;
  return std::max(blend, kMinCssPixelsPerUnit * pixelRatio);
}

}  // namespace engine
