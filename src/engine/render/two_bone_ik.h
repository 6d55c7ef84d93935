#pragma once
// Two-bone inverse kinematics (a thigh and a shin, an upper arm and a forearm): where the middle
// joint and the end go so that the end meets a target, bending toward a pole.
#include "engine/core/math.h"

namespace engine {

struct TwoBoneSolution {
  Vec3 middle{0.f};  // knee or elbow
  Vec3 end{0.f};     // foot or hand
  bool reached = false;  // false: the target lies out of reach (too far, or too near the root)
};

// `root` is the hip or shoulder, `upper` and `lower` the bones' lengths (> 0), `pole` the way the
// middle joint bends (any vector not along root -> target; another is found if it is). Out of
// reach, the chain points straight at the target (too far) or folds as far as it can (too near).
TwoBoneSolution SolveTwoBone(const Vec3& root, const Vec3& target, const Vec3& pole, float upper, float lower);

// The smallest rotation that turns unit vector `from` onto unit vector `to`.
Quat RotationBetween(const Vec3& from, const Vec3& to);

}  // namespace engine
