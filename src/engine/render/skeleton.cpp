/*
 * Looks up and validates bones, then turns a pose into bone placements and skin matrices. Check
 * enforces the order that ComputeFrames depends on, parents before children, and SkinMatrix takes
 * one of the resulting frames.
 */
#include "engine/render/skeleton.h"

#include <set>

namespace engine {

int Skeleton::Find(const std::string& name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

Vec3 Skeleton::RestDirection(int bone) const {
  const Bone& b = bones[static_cast<size_t>(bone)];
  const Vec3 d = b.tail - b.head;
  const float len = glm::length(d);
  // A bone without length points up rather than dividing by zero.
  return len > 0 ? d / len : Vec3(0, 1, 0);
}

float Skeleton::Length(int bone) const {
  const Bone& b = bones[static_cast<size_t>(bone)];
  return glm::length(b.tail - b.head);
}

std::string Skeleton::Check() const {
  if (bones.empty()) return "a skeleton needs at least one bone";
  if (bones.size() > static_cast<size_t>(kMaxBones))
    return "a skeleton has at most " + std::to_string(kMaxBones) + " bones, found " + std::to_string(bones.size());
  std::set<std::string> names;
  for (size_t i = 0; i < bones.size(); ++i) {
    const Bone& b = bones[i];
    if (b.name.empty()) return "bone " + std::to_string(i) + " has no name";
    if (!names.insert(b.name).second) return "two bones are named \"" + b.name + "\"";
    if (i == 0 ? b.parent != -1 : (b.parent < 0 || b.parent >= static_cast<int>(i)))
      return "bone \"" + b.name + "\": the first bone is the root, every other names an earlier bone as parent";
    // Written as a negated comparison so that NaN fails too; the radius test below works the same
    // way.
    if (!(glm::length(b.tail - b.head) > 1e-4f)) return "bone \"" + b.name + "\" has no length";
    if (!(b.radiusHead > 0 && b.radiusTail > 0)) return "bone \"" + b.name + "\": radii must be greater than 0";
  }
  return "";
}

// One pass is enough because a parent's frame is finished before its children read it. Bones
// beyond the pose's rotations get no rotation of their own. With the root head at (0, 1, 0) turned
// 90 degrees about z, a child head at (0, 2, 0) lands at (-1, 1, 0).
void ComputeFrames(const Skeleton& s, const Pose& pose, std::vector<BoneFrame>& out) {
  out.resize(s.bones.size());
  for (size_t i = 0; i < s.bones.size(); ++i) {
    const Bone& b = s.bones[i];
    const Quat local = i < pose.rotations.size() ? pose.rotations[i] : Quat(1, 0, 0, 0);
    if (b.parent < 0) {
      out[i].position = b.head + pose.offset;
      out[i].rotation = local;
    } else {
      const BoneFrame& p = out[static_cast<size_t>(b.parent)];
      out[i].position = p.position + p.rotation * (b.head - s.bones[static_cast<size_t>(b.parent)].head);
      out[i].rotation = p.rotation * local;
    }
  }
}

// Read right to left: bring the rest head to the origin, rotate, then move to the posed head. In
// the rest pose these cancel to identity.
Mat4 SkinMatrix(const Skeleton& s, int bone, const BoneFrame& f) {
  return glm::translate(Mat4(1.f), f.position) * glm::mat4_cast(f.rotation) *
         glm::translate(Mat4(1.f), -s.bones[static_cast<size_t>(bone)].head);
}

}  // namespace engine
