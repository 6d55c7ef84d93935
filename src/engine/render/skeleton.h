#pragma once
// A creature's skeleton and the description of its body over it, as content gives them.
//
// Bones are authored in the model space of the rest pose (feet on y = 0, facing +z). A bone
// rotates about its head; its rest orientation is the model's own, so a pose is one local
// rotation per bone plus an offset of the whole body. Skin matrices carry a rest-space vertex to
// where its bone has taken it.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// GLES 3.0 guarantees 256 vertex uniform vectors: 48 bones of four vectors leave room for the
// view and the rest of the creature shader.
inline constexpr int kMaxBones = 48;

struct Bone {
  std::string name;
  int parent = -1;          // index of an earlier bone; -1 for the root
  Vec3 head{0.f};           // rest, model space
  Vec3 tail{0.f, 0.1f, 0.f};
  float radiusHead = 0.05f; // body thickness at the head and tail, units
  float radiusTail = 0.05f;
};

// An ellipsoid of flesh riding on a bone (a skull, a chest, a jaw), rest model space.
struct BodyBlob {
  int bone = 0;
  Vec3 center{0.f};
  Vec3 radii{0.1f};
};

struct Skeleton {
  std::vector<Bone> bones;
  int Find(const std::string& name) const;  // -1 when missing
  Vec3 RestDirection(int bone) const;       // unit vector head to tail
  float Length(int bone) const;
  // An error message for a malformed skeleton ("" when it is sound): no bones, too many, a
  // parent that is not an earlier bone, a repeated name, a bone of no length, a radius <= 0.
  std::string Check() const;
};

struct BodyDef {
  Skeleton skeleton;
  std::vector<BodyBlob> blobs;
  float cellSize = 0.04f;  // the surface's sampling step, units
  float blend = 0.05f;     // how far flesh of neighbouring parts flows together, units
};

// A pose of a skeleton.
struct Pose {
  Vec3 offset{0.f};             // the whole body, model space
  std::vector<Quat> rotations;  // per bone, local to its parent
  static Pose Rest(const Skeleton& s) { return {Vec3(0.f), std::vector<Quat>(s.bones.size(), Quat(1, 0, 0, 0))}; }
};

// World placement of each bone in model space: its head's position and its rotation.
struct BoneFrame {
  Vec3 position{0.f};
  Quat rotation{1, 0, 0, 0};
};
void ComputeFrames(const Skeleton& s, const Pose& pose, std::vector<BoneFrame>& out);
// Skin matrix of a bone from its frame: rest model space -> posed model space.
Mat4 SkinMatrix(const Skeleton& s, int bone, const BoneFrame& frame);

}  // namespace engine
