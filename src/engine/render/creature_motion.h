#pragma once
// The procedural clips of a creature and how they combine, as pure functions of a skeleton, a
// gait from content and time, so the animator only keeps the clock and the state.
//
//   idle   the rest pose, breathing, a slow sway and the occasional twitch
//   walk   the walk pose, swinging parts and, for every limb, a foot (or hand) that is planted
//          while the body passes over it and lifted forward for the rest of the stride
// The clips blend by the creature's speed; the limbs then reach their blended targets on the
// floor by two-bone IK, and the spine and head turn toward what the creature looks at.
#include <string>
#include <vector>

#include "engine/render/skeleton.h"

namespace engine {

struct GaitDef {
  struct Offset {
    std::string bone;
    Vec3 degrees{0.f};  // pitch, yaw, roll as EulerDegrees reads them
    int index = -1;
  };
  struct Limb {
    std::string upper, lower;  // the lower bone's parent is the upper one
    float phase = 0.f;         // 0..1 through the stride at which this limb's stance starts
    Vec3 pole{0.f, 0.f, 1.f};  // where the middle joint bends, model space
    float stepScale = 1.f;     // share of the stride this limb covers
    int upperIndex = -1, lowerIndex = -1;
    Vec3 restTarget{0.f};      // where the end rests: the lower bone's rest tail
  };
  struct Swing {
    std::string bone;
    Vec3 degrees{0.f};  // amplitude per axis at full walk
    float phase = 0.f;
    int index = -1;
  };

  std::vector<Offset> restPose, walkPose;
  std::vector<Limb> limbs;
  std::vector<Swing> swings;
  std::vector<std::string> look;     // bones sharing the turn toward a target, root first
  std::vector<float> lookShare;      // per look bone; sums to about 1 (filled evenly when empty)
  std::vector<std::string> breathe;  // bones that rise and fall with the breath
  std::vector<std::string> twitch;   // bones a twitch may jerk
  std::vector<int> lookIndex, breatheIndex, twitchIndex;

  float duty = 0.6f;               // share of a limb's stride spent planted
  float stepHeight = 0.12f;        // units a foot lifts
  float bob = 0.04f;               // units the body dips twice per stride
  float holdSeconds = 0.f;         // > 0: the pose moves in jerks, held this long between updates
  float breathsPerSecond = 0.25f;
  float breathDegrees = 2.f;
  float swayDegrees = 1.f;
  float twitchesPerSecond = 0.2f;
  float twitchDegrees = 8.f;
  float lookYawDegrees = 70.f;
  float lookPitchDegrees = 30.f;

  // Finds every named bone; the first problem as a message ("" when all is well).
  std::string Resolve(const Skeleton& s);
};

// A pose with the targets its limbs reach for (model space, one per limb).
struct MotionPose {
  Pose pose;
  std::vector<Vec3> targets;
};

struct Twitch {
  int bone = -1;        // -1: none running
  Vec3 degrees{0.f};
  float age = 0.f;      // seconds since it began
  static constexpr float kSeconds = 0.18f;
};

MotionPose EvaluateIdle(const Skeleton& s, const GaitDef& g, float seconds, const Twitch& twitch);
// `phase` 0..1 through the stride; `stride` the units one full stride covers.
MotionPose EvaluateWalk(const Skeleton& s, const GaitDef& g, float phase, float stride);
// a at t <= 0, b at t >= 1; rotations slerp, offsets and targets move in a straight line.
MotionPose Blend(const MotionPose& a, const MotionPose& b, float t);
// Turns the look bones toward `target` (model space) by `amount` 0..1 of the way, within limits.
void TurnToward(const Skeleton& s, const GaitDef& g, const Vec3& target, float amount, Pose& pose);
// Bends every limb so that its end meets its target.
void SolveLimbs(const Skeleton& s, const GaitDef& g, const std::vector<Vec3>& targets, Pose& pose);

}  // namespace engine
