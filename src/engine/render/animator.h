#pragma once
// A small animation controller: named float parameters and procedural motion of a body.
//
// Skeletal mode (a `gait` from content and a skinned MeshRenderer somewhere below): every frame
// the idle and walk clips of creature_motion.h are evaluated, blended by the speed, the limbs
// reach the floor by IK, the look bones turn toward the look target while one is set, and the
// skin matrices go to the body's renderer. Nodes named in `attachments` (eyes, a face) ride on
// their bones; they and the body must share the skeleton's model space (identity between them).
//
// Limb-swing mode (no gait), for bodies of separate parts, child nodes found by name anywhere
// below the animator's node:
//   "Body"            bobs up and down twice per stride
//   "LegL", "LegR"    swing about their local x axis in opposite phase (pivot at the node: put
//                     the node at the hip and the leg mesh below it)
//   "ArmL", "ArmR"    swing opposite to the leg on the same side
//   "Eyes", "Grin"    with `faceAlive` > 0: the eyes drift and now and then blink, the grin
//                     breathes and widens while the look target is set
// Missing parts are skipped.
//
// The stride rate follows the parameter named by `speedParameter` ("Speed"): units per second =
// parameter x `speedScale` (50 when the parameter holds units moved per 0.02 s physics step), or
// the node's own movement with `speedFromMotion`; one full stride covers `strideLength` units.
// The motion grows with speed up to `fullSwingSpeed` and settles back to rest.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/creature_motion.h"

namespace engine {

class MeshRenderer;

class Animator : public Behaviour<Animator> {
 public:
  // ---- parameters
  void SetFloat(const std::string& name, float value) { parameters_[name] = value; }
  float GetFloat(const std::string& name) const;  // 0 for a parameter never set
  bool HasParameter(const std::string& name) const { return parameters_.count(name) != 0; }
  const std::map<std::string, float>& parameters() const { return parameters_; }

  // ---- stride
  std::string speedParameter = "Speed";
  float speedScale = 1.f;       // parameter -> units per second
  bool speedFromMotion = false; // measure the node's own movement instead of reading the parameter
  float strideLength = 1.6f;    // units per full stride
  float fullSwingSpeed = 3.f;   // units per second at which the motion is full
  // >= 0: the units per second the motion shows whatever the parameter or the movement says, for
  // a creature a script holds in place to be pictured at rest or walking; < 0: off.
  float heldSpeed = -1.f;
  float phase() const { return phase_; }  // 0..1 through the stride
  float walkAmount() const { return amount_; }  // eased 0 (at rest) .. 1 (full walk)

  // ---- limb-swing mode
  float legSwingDegrees = 28.f;
  float armSwingDegrees = 18.f;
  float bobHeight = 0.05f;      // units
  float faceAlive = 0.f;        // 0 still .. 1 full motion of "Eyes" and "Grin"

  // ---- skeletal mode
  std::shared_ptr<const GaitDef> gait;  // resolved against the body's skeleton at load
  std::vector<std::pair<std::string, std::string>> attachments;  // node path below this node -> bone
  // Where to look (world space) while `looking`; the turn eases in and out.
  void SetLookTarget(const Vec3& world, bool looking);
  float attention() const { return attention_; }  // eased 0..1
  const MeshRenderer* body() const { return body_; }
  const Pose& pose() const { return pose_; }      // the last pose, after IK and the turn

  void Start() override;
  void Update() override;

 private:
  struct Part {
    NodeRef node;
    Vec3 restPosition{0.f};
    Quat restRotation{1.f, 0.f, 0.f, 0.f};
    Vec3 restScale{1.f};
  };
  struct Attached {
    NodeRef node;
    int bone = -1;
    Vec3 restPosition{0.f};
    Quat restRotation{1.f, 0.f, 0.f, 0.f};
  };
  void FindParts();
  void StepSwing(float dt);
  void StepFace(float dt);
  void StepSkeleton(float dt);
  float NextRandom();  // 0..1, the animator's own sequence: never the game's random draws

  std::map<std::string, float> parameters_;
  std::map<std::string, Part> parts_;  // by body-part name; resolved at Start
  float phase_ = 0.f;
  float amount_ = 0.f;  // eased motion amount 0..1
  Vec3 lastPosition_{0.f};
  bool hasLastPosition_ = false;
  float measuredSpeed_ = 0.f;
  // skeletal state
  MeshRenderer* body_ = nullptr;
  std::shared_ptr<const GaitDef> resolved_;  // `gait` with its bones found in the body's skeleton
  std::vector<Attached> attached_;
  Pose pose_;
  std::vector<BoneFrame> frames_;
  Twitch twitch_;
  float clock_ = 0.f;        // seconds of motion
  float held_ = 0.f;         // seconds since the last jerk of a held pose
  float nextTwitch_ = 1.f;   // seconds until the next twitch
  Vec3 lookTarget_{0.f};
  bool looking_ = false;
  float attention_ = 0.f;
  float blinkIn_ = 2.f;      // face: seconds until the next blink
  float blinkAge_ = 1.f;
  uint32_t seed_ = 0;
};

}  // namespace engine
