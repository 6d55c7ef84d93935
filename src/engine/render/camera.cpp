/*
 * Builds the view and projection matrices and picks the camera to draw with. An enabled camera
 * registers with its scene's renderer, and slot_ holds the link used to leave it again.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/render/renderer.h"

namespace engine {

Mat4 Camera::ViewMatrix() const {
  const Mat4 world = glm::translate(Mat4(1.f), node().position()) * glm::mat4_cast(node().rotation());
  // A point 5 units ahead has z = 5 in camera space and leaves the mirror with z = -5.
  return glm::scale(Mat4(1.f), Vec3(1.f, 1.f, -1.f)) * glm::inverse(world);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  const float fov = glm::radians(std::clamp(fieldOfView, 1.f, 179.f));
  const float n = std::max(nearClip, 1e-4f);
  // Keeps far beyond near, since equal planes would divide by zero.
  const float f = std::max(farClip, n * 1.001f);
  return glm::perspective(fov, aspect > 0 ? aspect : 1.f, n, f);
}

Camera* Camera::Active(const Scene& scene) {
  if (Renderer* r = Renderer::Of(scene)) return r->activeCamera();
  // Without a renderer (headless), the same rule over the tree.
  Camera* best = nullptr;
  for (Camera* c : const_cast<Scene&>(scene).root().GetComponentsInChildren<Camera>())
    if (c->isActiveAndEnabled() && (!best || c->depth > best->depth)) best = c;
  return best;
}

void Camera::OnEnable() {
  if (Renderer* r = Renderer::Of(scene())) r->Add(this);
}

void Camera::OnDisable() {
  if (slot_.renderer) slot_.renderer->Remove(this);
}

Camera::~Camera() {
  if (slot_.renderer) slot_.renderer->Remove(this);
}

}  // namespace engine
