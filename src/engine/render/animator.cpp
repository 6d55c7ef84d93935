/*
 * Poses a body's child nodes from a speed parameter. Start records where each found part rests,
 * and Update turns the speed into an eased swing amount and a stride phase, then writes each pose
 * as an offset from that rest, so errors do not build up over frames.
 */
#include "engine/render/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"

namespace engine {

namespace {
constexpr float kTwoPi = 6.28318530718f;
const char* const kPartNames[] = {"Body", "LegL", "LegR", "ArmL", "ArmR"};

Node* FindBelow(Node& from, const std::string& name) {
  for (size_t i = 0; i < from.childCount(); ++i) {
    Node* c = from.child(i);
    if (c->name() == name) return c;
    if (Node* deeper = FindBelow(*c, name)) return deeper;
  }
  return nullptr;
}
}  // namespace

float Animator::GetFloat(const std::string& name) const {
  auto it = parameters_.find(name);
  return it == parameters_.end() ? 0.f : it->second;
}

void Animator::FindParts() {
  parts_.clear();
  for (const char* name : kPartNames) {
    // The pose held right now becomes the rest pose, so calling this during a swing would make the
    // swing permanent.
    if (Node* n = FindBelow(node(), name)) parts_[name] = Part{n->ref(), n->localPosition(), n->localRotation()};
  }
}

void Animator::Start() { FindParts(); }

void Animator::Update() {
  const float dt = time().deltaTime;
  const float unitsPerSecond = std::max(0.f, GetFloat(speedParameter) * speedScale);
  const float target = fullSwingSpeed > 0 ? std::min(unitsPerSecond / fullSwingSpeed, 1.f) : 0.f;
  // Ease the swing in and out over about a fifth of a second, so stopping does not snap.
  amount_ += (target - amount_) * std::min(1.f, dt * 10.f);
  // At 3.2 units per second and a stride of 1.6 the phase gains 2 a second, and fmod wraps it
  // below 1.
  if (strideLength > 0) phase_ = std::fmod(phase_ + dt * unitsPerSecond / strideLength, 1.f);
  const float s = std::sin(phase_ * kTwoPi);
  for (auto& [name, part] : parts_) {
    Node* n = part.node.get();
    if (!n) continue;
    if (name == "Body") {
      n->SetLocalPosition(part.restPosition + Vec3(0, bobHeight * amount_ * std::fabs(s), 0));
      continue;
    }
    const bool left = name.back() == 'L';
    const bool leg = name[0] == 'L';
    float degrees = (leg ? legSwingDegrees : armSwingDegrees) * amount_ * s;
    if (left != leg) degrees = -degrees;  // right leg and left arm swing the other way
    n->SetLocalRotation(part.restRotation * glm::angleAxis(glm::radians(degrees), Vec3(1, 0, 0)));
  }
}

}  // namespace engine
