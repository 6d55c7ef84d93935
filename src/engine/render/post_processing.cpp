/*
 * Turns the camera's post-processing settings into the uniforms of the full-screen pass, clamping
 * them and converting colours to linear. Two process-wide atomics hold the HDR support flag and
 * the player's brightness; the brightness reaches the uniforms even when no component is active.
 */
#include "engine/render/post_processing.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/render/material.h"

namespace engine {

namespace {
std::atomic<bool> gHdrSupported{false};
std::atomic<float> gBrightness{1.f};
}

bool PostProcessing::IsHdrTargetSupported() { return gHdrSupported.load(); }
void PostProcessing::SetHdrTargetSupported(bool supported) { gHdrSupported.store(supported); }

void PostProcessing::SetDisplayBrightness(float brightness) {
  gBrightness.store(std::isfinite(brightness) ? std::clamp(brightness, kMinBrightness, kMaxBrightness) : 1.f);
}

float PostProcessing::displayBrightness() { return gBrightness.load(); }

float PostProcessing::ApplyBrightness(float linear, float brightness) {
  const float b = std::isfinite(brightness) ? std::clamp(brightness, kMinBrightness, kMaxBrightness) : 1.f;
  // The inverse exponent keeps 0 and 1 in place and bends what lies between: 0.25 at brightness 2
  // becomes 0.25^0.5 = 0.5.
  return std::pow(std::clamp(linear, 0.f, 1.f), 1.f / b);
}

PostUniforms ComputePostUniforms(const PostProcessing* post, bool hdrTarget) {
  PostUniforms u;
  u.gamma = 1.f / gBrightness.load();
  if (!post || !post->isActiveAndEnabled()) return u;
  const VignetteSettings& v = post->vignette;
  if (v.enabled) {
    u.vignetteColor = SrgbToLinear(v.color);
    u.vignetteIntensity = std::clamp(v.intensity, 0.f, 1.f) * 3.f;
    u.vignetteSmoothness = std::clamp(v.smoothness, 0.01f, 1.f) * 5.f;
    u.vignetteCenter = v.center;
  }
  const ColorGradingSettings& g = post->grading;
  if (g.enabled) {
    Color filter = g.shownFilter ? *g.shownFilter : g.colorFilter;
    const float floor = std::clamp(g.filterFloor, 0.f, 1.f);
    const float brightest = std::max({filter.r, filter.g, filter.b});
    if (brightest < floor) {
      const float a = filter.a;
      // One factor for the three channels keeps the hue: (0.1, 0.05, 0) with a floor of 0.2
      // becomes (0.2, 0.1, 0). A filter near black would divide by almost zero, so it becomes a
      // grey at the floor.
      filter = brightest > 1e-4f ? filter * (floor / brightest) : Color(floor);
      filter.a = a;
    }
    u.colorFilter = SrgbToLinear(filter);
    // High dynamic range grading needs the unclamped image; without one it falls back quietly.
    const bool hdr = g.mode == GradingMode::HighDynamicRange && hdrTarget;
    u.gradingMode = hdr ? 1 : 0;
    // Both modes expose first; the low one then clamps to the displayable range before the filter.
    u.exposure = std::exp2(g.postExposure);
  }
  return u;
}

}  // namespace engine
