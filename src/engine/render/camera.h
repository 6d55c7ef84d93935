#pragma once
// The eye of the 3D view. The active camera is the enabled one on an active node with the highest
// depth (the first registered wins a tie). It looks along its node's +z with +y up.
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/render/render_slot.h"

namespace engine {

class Scene;

class Camera : public Behaviour<Camera> {
 public:
  float fieldOfView = 60.f;     // vertical, degrees
  float nearClip = 0.05f;       // units
  float farClip = 200.f;        // units
  Color clearColor = kBlack;    // sRGB
  float depth = 0.f;            // the highest wins
  LayerMask cullingMask = Layers::kAll;

  // World to OpenGL eye space: the engine's +z forward becomes GL's -z (a mirror in z).
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;

  static Camera* Active(const Scene& scene);

  void OnEnable() override;
  void OnDisable() override;
  ~Camera() override;

 private:
  friend class Renderer;
  RenderSlot slot_;
};

}  // namespace engine
