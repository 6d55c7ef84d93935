#include "engine/render/creature_motion.h"

#include <algorithm>
#include <cmath>

#include "engine/render/two_bone_ik.h"

namespace engine {

namespace {
constexpr float kTwoPi = 6.28318530718f;

std::string ResolveNames(const Skeleton& s, const std::vector<std::string>& names, std::vector<int>& out,
                         const char* what) {
  out.clear();
  for (const std::string& n : names) {
    const int i = s.Find(n);
    if (i < 0) return std::string(what) + " names no bone \"" + n + "\"";
    out.push_back(i);
  }
  return "";
}

void ApplyOffsets(const std::vector<GaitDef::Offset>& offsets, Pose& pose) {
  for (const GaitDef::Offset& o : offsets) pose.rotations[static_cast<size_t>(o.index)] *= EulerDegrees(o.degrees);
}

// Pitch of a bone by `degrees` about its own x axis, after what it has.
void Pitch(Pose& pose, int bone, float degrees) {
  pose.rotations[static_cast<size_t>(bone)] *= glm::angleAxis(glm::radians(degrees), Vec3(1, 0, 0));
}
}  // namespace

std::string GaitDef::Resolve(const Skeleton& s) {
  for (auto* list : {&restPose, &walkPose})
    for (Offset& o : *list) {
      o.index = s.Find(o.bone);
      if (o.index < 0) return "a pose names no bone \"" + o.bone + "\"";
    }
  for (Limb& l : limbs) {
    l.upperIndex = s.Find(l.upper);
    l.lowerIndex = s.Find(l.lower);
    if (l.upperIndex < 0) return "a limb names no bone \"" + l.upper + "\"";
    if (l.lowerIndex < 0) return "a limb names no bone \"" + l.lower + "\"";
    if (s.bones[static_cast<size_t>(l.lowerIndex)].parent != l.upperIndex)
      return "limb \"" + l.upper + "\"-\"" + l.lower + "\": the lower bone's parent must be the upper one";
    l.restTarget = s.bones[static_cast<size_t>(l.lowerIndex)].tail;
  }
  for (Swing& w : swings) {
    w.index = s.Find(w.bone);
    if (w.index < 0) return "a swing names no bone \"" + w.bone + "\"";
  }
  std::string e = ResolveNames(s, look, lookIndex, "look");
  if (e.empty()) e = ResolveNames(s, breathe, breatheIndex, "breathe");
  if (e.empty()) e = ResolveNames(s, twitch, twitchIndex, "twitch");
  if (!e.empty()) return e;
  if (lookShare.size() != look.size()) lookShare.assign(look.size(), look.empty() ? 0.f : 1.f / look.size());
  return "";
}

MotionPose EvaluateIdle(const Skeleton& s, const GaitDef& g, float seconds, const Twitch& twitch) {
  MotionPose m{Pose::Rest(s), {}};
  ApplyOffsets(g.restPose, m.pose);
  const float breath = std::sin(seconds * g.breathsPerSecond * kTwoPi);
  // The chest rises as the breath comes in: the breathing bones lift a little back and up.
  for (int b : g.breatheIndex) Pitch(m.pose, b, -g.breathDegrees * breath);
  m.pose.offset.y = 0.006f * breath;
  // A slow sway of the whole body, two unrelated rates so it never settles into a rhythm.
  const float sway = g.swayDegrees * (std::sin(seconds * 0.37f * kTwoPi) * 0.7f + std::sin(seconds * 0.11f * kTwoPi) * 0.3f);
  m.pose.rotations[0] = glm::angleAxis(glm::radians(sway), Vec3(0, 0, 1)) * m.pose.rotations[0];
  if (twitch.bone >= 0 && twitch.age < Twitch::kSeconds) {
    // Snaps there in the first fifth, eases back over the rest.
    const float x = twitch.age / Twitch::kSeconds;
    const float env = x < 0.2f ? x / 0.2f : 1.f - (x - 0.2f) / 0.8f;
    m.pose.rotations[static_cast<size_t>(twitch.bone)] *= EulerDegrees(twitch.degrees * env);
  }
  for (const GaitDef::Limb& l : g.limbs) m.targets.push_back(l.restTarget);
  return m;
}

MotionPose EvaluateWalk(const Skeleton& s, const GaitDef& g, float phase, float stride) {
  MotionPose m{Pose::Rest(s), {}};
  ApplyOffsets(g.walkPose, m.pose);
  for (const GaitDef::Swing& w : g.swings) {
    const float k = std::sin((phase + w.phase) * kTwoPi);
    m.pose.rotations[static_cast<size_t>(w.index)] *= EulerDegrees(w.degrees * k);
  }
  // Lowest while a foot passes under the body, twice per stride.
  m.pose.offset.y = -g.bob * (0.5f + 0.5f * std::cos(phase * 2.f * kTwoPi));
  const float duty = std::clamp(g.duty, 0.05f, 0.95f);
  for (const GaitDef::Limb& l : g.limbs) {
    float p = phase - l.phase;
    p -= std::floor(p);
    // Planted, the end moves back under the body as far as the body moves on; lifted, it swings
    // forward again along a smooth arc.
    const float reach = stride * duty * l.stepScale;
    Vec3 t = l.restTarget;
    if (p < duty) {
      t.z += reach * (0.5f - p / duty);
    } else {
      const float u = (p - duty) / (1.f - duty);
      const float eased = u * u * (3.f - 2.f * u);
      t.z += reach * (eased - 0.5f);
      t.y += g.stepHeight * std::sin(u * 3.14159265f);
    }
    m.targets.push_back(t);
  }
  return m;
}

MotionPose Blend(const MotionPose& a, const MotionPose& b, float t) {
  if (t <= 0.f) return a;
  if (t >= 1.f) return b;
  MotionPose m = a;
  m.pose.offset = glm::mix(a.pose.offset, b.pose.offset, t);
  for (size_t i = 0; i < m.pose.rotations.size() && i < b.pose.rotations.size(); ++i)
    m.pose.rotations[i] = glm::slerp(a.pose.rotations[i], b.pose.rotations[i], t);
  for (size_t i = 0; i < m.targets.size() && i < b.targets.size(); ++i) m.targets[i] = glm::mix(a.targets[i], b.targets[i], t);
  return m;
}

void TurnToward(const Skeleton& s, const GaitDef& g, const Vec3& target, float amount, Pose& pose) {
  if (g.lookIndex.empty() || amount <= 0.f) return;
  std::vector<BoneFrame> frames;
  ComputeFrames(s, pose, frames);
  const int head = g.lookIndex.back();
  const Vec3 from = frames[static_cast<size_t>(head)].position;
  const Vec3 d = target - from;
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  if (flat < 1e-4f && std::fabs(d.y) < 1e-4f) return;
  const float yaw = std::clamp(glm::degrees(std::atan2(d.x, d.z)), -g.lookYawDegrees, g.lookYawDegrees) * amount;
  const float pitch = std::clamp(glm::degrees(std::atan2(-d.y, flat)), -g.lookPitchDegrees, g.lookPitchDegrees) * amount;
  // Each look bone takes its share of the turn about the model's own axes, so the shares add up
  // along the chain whatever the bones' own tilt.
  for (size_t k = 0; k < g.lookIndex.size(); ++k) {
    const int b = g.lookIndex[k];
    const float share = g.lookShare[k];
    const Quat turn = glm::angleAxis(glm::radians(yaw * share), Vec3(0, 1, 0)) *
                      glm::angleAxis(glm::radians(pitch * share), Vec3(1, 0, 0));
    const int parent = s.bones[static_cast<size_t>(b)].parent;
    const Quat parentWorld = parent >= 0 ? frames[static_cast<size_t>(parent)].rotation : Quat(1, 0, 0, 0);
    const Quat world = parentWorld * pose.rotations[static_cast<size_t>(b)];
    pose.rotations[static_cast<size_t>(b)] = glm::inverse(parentWorld) * turn * world;
    ComputeFrames(s, pose, frames);
  }
}

void SolveLimbs(const Skeleton& s, const GaitDef& g, const std::vector<Vec3>& targets, Pose& pose) {
  std::vector<BoneFrame> frames;
  for (size_t k = 0; k < g.limbs.size() && k < targets.size(); ++k) {
    const GaitDef::Limb& l = g.limbs[k];
    ComputeFrames(s, pose, frames);
    const size_t up = static_cast<size_t>(l.upperIndex), lo = static_cast<size_t>(l.lowerIndex);
    const int parent = s.bones[up].parent;
    const Quat parentWorld = parent >= 0 ? frames[static_cast<size_t>(parent)].rotation : Quat(1, 0, 0, 0);
    // Upper bone: from where its segment now points (toward the lower bone's head) onto the knee.
    const Vec3 restSegment = s.bones[lo].head - s.bones[up].head;
    const TwoBoneSolution sol =
        SolveTwoBone(frames[up].position, targets[k], l.pole, glm::length(restSegment), s.Length(l.lowerIndex));
    const Vec3 now = glm::normalize(frames[up].rotation * restSegment);
    const Vec3 want = glm::normalize(sol.middle - frames[up].position);
    const Quat upperWorld = RotationBetween(now, want) * frames[up].rotation;
    pose.rotations[up] = glm::inverse(parentWorld) * upperWorld;
    // Lower bone: its own direction onto the end.
    const Quat lowerWorld = upperWorld * pose.rotations[lo];
    const Vec3 lowerNow = glm::normalize(lowerWorld * s.RestDirection(l.lowerIndex));
    const Vec3 lowerPos = frames[up].position + upperWorld * restSegment;
    const Vec3 lowerWant = glm::normalize(sol.end - lowerPos);
    pose.rotations[lo] = glm::inverse(upperWorld) * RotationBetween(lowerNow, lowerWant) * lowerWorld;
  }
}

}  // namespace engine
