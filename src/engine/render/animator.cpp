/*
 * Moves a creature's body according to its speed, either by posing a skeleton or by swinging
 * separate part nodes. Start seeds the random sequence and records rest transforms. Update then
 * turns speed into a stride phase and an eased amount, which StepSkeleton uses when a skinned body
 * with a usable gait was found, and StepSwing otherwise; StepFace may follow either. Nodes are set
 * from their recorded rest values, not their current ones, so errors do not build up.
 */
#include "engine/render/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/core/log.h"
#include "engine/render/creature_content.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

namespace {
constexpr float kTwoPi = 6.28318530718f;
const char* const kPartNames[] = {"Body", "LegL", "LegR", "ArmL", "ArmR", "Eyes", "Grin"};
uint32_t gAnimatorSeeds = 0x9e3779b9u;

// Depth-first: a child's whole subtree is searched before its next sibling, and the first match
// wins. The starting node itself is not tested.
Node* FindBelow(Node& from, const std::string& name) {
  for (size_t i = 0; i < from.childCount(); ++i) {
    Node* c = from.child(i);
    if (c->name() == name) return c;
    if (Node* deeper = FindBelow(*c, name)) return deeper;
  }
  return nullptr;
}

MeshRenderer* FindSkinnedBody(Node& from) {
  for (MeshRenderer* r : from.GetComponentsInChildren<MeshRenderer>(true))
    if (r->mesh && r->mesh->skinned()) return r;
  return nullptr;
}
}  // namespace

float Animator::GetFloat(const std::string& name) const {
  auto it = parameters_.find(name);
  return it == parameters_.end() ? 0.f : it->second;
}

void Animator::SetLookTarget(const Vec3& world, bool looking) {
  lookTarget_ = world;
  looking_ = looking;
}

float Animator::NextRandom() {
  // The product wraps at 32 bits. The top 24 bits divided by 2^24 give 0 up to just under 1 and
  // fit a float exactly.
  seed_ = seed_ * 1664525u + 1013904223u;
  return static_cast<float>(seed_ >> 8) / 16777216.f;
}

// Takes the current local transforms as the rest pose, so it has to run before any step has moved
// the nodes. Without a gait, a skinned body or a successful resolve, body_ stays null and Update
// falls back to StepSwing.
void Animator::FindParts() {
  parts_.clear();
  for (const char* name : kPartNames) {
    if (Node* n = FindBelow(node(), name))
      parts_[name] = Part{n->ref(), n->localPosition(), n->localRotation(), n->localScale()};
  }
  body_ = nullptr;
  attached_.clear();
  if (!gait) return;
  body_ = FindSkinnedBody(node());
  if (!body_) return;
  std::string error;
  resolved_ = ResolvedGait(gait, body_->mesh->skeleton(), &error);
  if (!resolved_) {
    Log::Warning("Animator on " + node().name() + ": " + error);
    body_ = nullptr;
    return;
  }
  const Skeleton& s = *body_->mesh->skeleton();
  pose_ = Pose::Rest(s);
  for (auto& [path, bone] : attachments) {
    Node* n = node().Find(path);
    const int b = s.Find(bone);
    if (n && b >= 0) attached_.push_back({n->ref(), b, n->localPosition(), n->localRotation()});
  }
}

void Animator::Start() {
  // Each Start moves the shared counter on, so animators get different seeds.
  seed_ = (gAnimatorSeeds += 0x6d2b79f5u);
  nextTwitch_ = 0.5f + NextRandom() * 2.f;
  clock_ = NextRandom() * 10.f;  // creatures of one kind do not breathe in step
  FindParts();
}

void Animator::Update() {
  const float dt = time().deltaTime;
  // A zero step would divide by zero in the speed measurement; returning keeps the last pose.
  if (dt <= 0.f) return;
  // ---- speed: the parameter the entity writes, or the node's own movement
  float unitsPerSecond = 0.f;
  if (speedFromMotion) {
    const Vec3 p = node().position();
    if (hasLastPosition_) {
      const Vec3 d = p - lastPosition_;
      float instant = std::sqrt(d.x * d.x + d.z * d.z) / dt;
      if (instant > 30.f) instant = 0.f;  // a warp, not a walk
      measuredSpeed_ += (instant - measuredSpeed_) * std::min(1.f, dt * 8.f);
    }
    lastPosition_ = p;
    hasLastPosition_ = true;
    unitsPerSecond = measuredSpeed_;
  } else {
    unitsPerSecond = std::max(0.f, GetFloat(speedParameter) * speedScale);
  }
  // Overrides after the measuring, so lastPosition_ stays current and releasing the hold causes no
  // false jump in speed.
  if (heldSpeed >= 0.f) unitsPerSecond = heldSpeed;
  const float target = fullSwingSpeed > 0 ? std::min(unitsPerSecond / fullSwingSpeed, 1.f) : 0.f;
  // Ease the motion in and out over about a fifth of a second, so stopping does not snap.
  amount_ += (target - amount_) * std::min(1.f, dt * 10.f);
  // Uses the uncapped speed, so the stride keeps matching the ground above fullSwingSpeed. At 3.2
  // units per second, a stride of 1.6 and dt 0.1, the phase moves on by 0.2.
  if (strideLength > 0) phase_ = std::fmod(phase_ + dt * unitsPerSecond / strideLength, 1.f);
  attention_ += ((looking_ ? 1.f : 0.f) - attention_) * std::min(1.f, dt * 4.f);
  clock_ += dt;
  if (body_) StepSkeleton(dt);
  else StepSwing(dt);
  if (faceAlive > 0.f) StepFace(dt);
}

void Animator::StepSwing(float) {
  const float s = std::sin(phase_ * kTwoPi);
  for (auto& [name, part] : parts_) {
    Node* n = part.node.get();
    if (!n || name == "Eyes" || name == "Grin") continue;
    if (name == "Body") {
      n->SetLocalPosition(part.restPosition + Vec3(0, bobHeight * amount_ * std::fabs(s), 0));
      continue;
    }
    // "LegL" gives true and true, "ArmR" false and false, so both keep the sign; "LegR" and "ArmL"
    // differ and are negated.
    const bool left = name.back() == 'L';
    const bool leg = name[0] == 'L';
    float degrees = (leg ? legSwingDegrees : armSwingDegrees) * amount_ * s;
    if (left != leg) degrees = -degrees;  // right leg and left arm swing the other way
    n->SetLocalRotation(part.restRotation * glm::angleAxis(glm::radians(degrees), Vec3(1, 0, 0)));
  }
}

void Animator::StepFace(float dt) {
  // A face that is only a face: the eyes never quite hold still and close now and then; the
  // grin breathes, and stretches wider while it watches the player.
  blinkIn_ -= dt;
  blinkAge_ += dt;
  if (blinkIn_ <= 0.f) {
    blinkAge_ = 0.f;
    blinkIn_ = 2.5f + NextRandom() * 5.f;
  }
  // Half a sine wave over 0.16 s, strongest at 0.08 s. With faceAlive at 1 the eyes then shrink to
  // 0.15 of their rest height.
  const float blink = blinkAge_ < 0.16f ? std::sin(blinkAge_ / 0.16f * 3.14159265f) : 0.f;
  const float k = faceAlive;
  if (auto it = parts_.find("Eyes"); it != parts_.end())
    if (Node* n = it->second.node.get()) {
      const Vec3 drift(std::sin(clock_ * 0.7f) * 0.006f + std::sin(clock_ * 2.9f) * 0.002f,
                       std::sin(clock_ * 0.53f + 1.f) * 0.004f, 0.f);
      n->SetLocalPosition(it->second.restPosition + drift * k);
      n->SetLocalScale(it->second.restScale * Vec3(1.f, 1.f - 0.85f * blink * k, 1.f));
    }
  if (auto it = parts_.find("Grin"); it != parts_.end())
    if (Node* n = it->second.node.get()) {
      const float breath = std::sin(clock_ * 0.3f * kTwoPi);
      const float wide = 1.f + (0.025f * breath + 0.08f * attention_) * k;
      const float tall = 1.f + (0.04f * breath - 0.04f * attention_) * k;
      n->SetLocalScale(it->second.restScale * Vec3(wide, tall, 1.f));
      n->SetLocalRotation(it->second.restRotation * glm::angleAxis(glm::radians(1.5f * k * std::sin(clock_ * 0.41f)), Vec3(0, 0, 1)));
    }
}

void Animator::StepSkeleton(float dt) {
  const Skeleton& s = *body_->mesh->skeleton();
  const GaitDef& g = *resolved_;
  // ---- twitches: now and then one bone jerks
  nextTwitch_ -= dt;
  twitch_.age += dt;
  if (nextTwitch_ <= 0.f && !g.twitchIndex.empty()) {
    twitch_.bone = g.twitchIndex[static_cast<size_t>(NextRandom() * g.twitchIndex.size()) % g.twitchIndex.size()];
    twitch_.degrees = Vec3(NextRandom() * 2.f - 1.f, NextRandom() * 2.f - 1.f, NextRandom() * 2.f - 1.f) * g.twitchDegrees;
    twitch_.age = 0.f;
    // The floor keeps the division finite at a rate of 0. At 0.5 twitches per second the wait is
    // 0.6 to 3.4 s.
    const float rate = std::max(g.twitchesPerSecond, 0.01f);
    nextTwitch_ = (0.3f + NextRandom() * 1.4f) / rate;
  }
  // ---- a held pose jerks on only every `holdSeconds`
  if (g.holdSeconds > 0.f) {
    held_ += dt;
    // Returning here leaves pose, matrices and riders as they were, while phase and clock have
    // already moved on, so the next jerk catches up at once. The fmod below keeps the overshoot:
    // 0.26 s against a hold of 0.25 carries 0.01 over.
    if (held_ < g.holdSeconds && !pose_.rotations.empty()) return;
    held_ = std::fmod(held_, g.holdSeconds);
  }
  // ---- clips, blend, turn, limbs
  const MotionPose idle = EvaluateIdle(s, g, clock_, twitch_);
  const MotionPose walk = EvaluateWalk(s, g, phase_, strideLength);
  MotionPose m = Blend(idle, walk, amount_);
  if (attention_ > 0.01f) {
    const Vec3 local = body_->node().InverseTransformPoint(lookTarget_);
    TurnToward(s, g, local, attention_, m.pose);
  }
  SolveLimbs(s, g, m.targets, m.pose);
  pose_ = m.pose;
  // ---- skin matrices and riders
  ComputeFrames(s, pose_, frames_);
  body_->boneMatrices.resize(s.bones.size());
  for (size_t i = 0; i < s.bones.size(); ++i) body_->boneMatrices[i] = SkinMatrix(s, static_cast<int>(i), frames_[i]);
  for (const Attached& a : attached_) {
    Node* n = a.node.get();
    if (!n) continue;
    const BoneFrame& f = frames_[static_cast<size_t>(a.bone)];
    // The rider keeps its rest offset from the bone's head, turned with the bone. With no rotation
    // and the frame at the rest head, this gives back restPosition.
    n->SetLocalPosition(f.position + f.rotation * (a.restPosition - s.bones[static_cast<size_t>(a.bone)].head));
    n->SetLocalRotation(f.rotation * a.restRotation);
  }
}

}  // namespace engine
