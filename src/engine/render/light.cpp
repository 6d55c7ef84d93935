/*
 * Adds a light to its scene's renderer when enabled and removes it through slot_ when disabled or
 * destroyed.
 */
#include "engine/render/light.h"

#include "engine/core/scene.h"
#include "engine/render/renderer.h"

namespace engine {

void Light::OnEnable() {
  if (Renderer* r = Renderer::Of(scene())) r->Add(this);
}

void Light::OnDisable() {
  if (slot_.renderer) slot_.renderer->Remove(this);
}

Light::~Light() {
  if (slot_.renderer) slot_.renderer->Remove(this);
}

}  // namespace engine
