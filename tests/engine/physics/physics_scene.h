#pragma once
// Small scenes for the physics and navigation tests: boxes by name, layer and size, and a log
// capture that counts warnings.
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"

namespace physics_test {

inline engine::Node* AddBox(engine::Scene& scene, const std::string& name, const engine::Vec3& position,
                            const engine::Vec3& size, const char* layer = "Default", engine::Node* parent = nullptr,
                            bool trigger = false) {
  engine::Node* n = scene.CreateNode(name, parent);
  n->SetLayer(engine::Layers::NameToLayer(layer));
  n->SetPosition(position);
  n->AddComponent<engine::BoxCollider>(engine::Vec3(0.f), size, trigger);
  return n;
}

// Collects what is logged while it lives, without echoing it.
class LogCapture {
 public:
  LogCapture() {
    engine::Log::SetEcho(false);
    id_ = engine::Log::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
      lines.push_back({type, text});
    });
  }
  ~LogCapture() {
    engine::Log::RemoveListener(id_);
    engine::Log::SetEcho(true);
  }
  int Count(engine::LogType type) const {
    int n = 0;
    for (auto& l : lines) n += l.type == type;
    return n;
  }
  struct Line {
    engine::LogType type;
    std::string text;
  };
  std::vector<Line> lines;

 private:
  int id_ = 0;
};

}  // namespace physics_test
