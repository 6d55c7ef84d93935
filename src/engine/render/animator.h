#pragma once
// A small animation controller: named float parameters and procedural motion of a body.
//
// Body convention (child nodes found by name anywhere below the animator's node):
//   "Body"            bobs up and down twice per stride
//   "LegL", "LegR"    swing about their local x axis in opposite phase (pivot at the node: put
//                     the node at the hip and the leg mesh below it)
//   "ArmL", "ArmR"    swing opposite to the leg on the same side
// Missing parts are skipped. The stride rate follows the parameter named by `speedParameter`
// ("Speed"): units per second = parameter x `speedScale` (50 when the parameter holds units moved
// per 0.02 s physics step); one full stride (left and right step) covers `strideLength` units.
// The swing grows with speed up to `fullSwingSpeed` and settles back to the rest pose at rest.
#include <map>
#include <string>

#include "engine/core/component.h"

namespace engine {

class Animator : public Behaviour<Animator> {
 public:
  // ---- parameters
  void SetFloat(const std::string& name, float value) { parameters_[name] = value; }
  float GetFloat(const std::string& name) const;  // 0 for a parameter never set
  bool HasParameter(const std::string& name) const { return parameters_.count(name) != 0; }
  const std::map<std::string, float>& parameters() const { return parameters_; }

  // ---- procedural walk
  std::string speedParameter = "Speed";
  float speedScale = 1.f;       // parameter -> units per second
  float strideLength = 1.6f;    // units per full stride
  float fullSwingSpeed = 3.f;   // units per second at which the swing is full
  float legSwingDegrees = 28.f;
  float armSwingDegrees = 18.f;
  float bobHeight = 0.05f;      // units
  float phase() const { return phase_; }  // 0..1 through the stride

  void Start() override;
  void Update() override;

 private:
  struct Part {
    NodeRef node;
    Vec3 restPosition{0.f};
    Quat restRotation{1.f, 0.f, 0.f, 0.f};
  };
  void FindParts();
  std::map<std::string, float> parameters_;
  std::map<std::string, Part> parts_;  // by body-part name; resolved at Start
  float phase_ = 0.f;
  float amount_ = 0.f;  // eased swing amount 0..1
};

}  // namespace engine
