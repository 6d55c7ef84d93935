/*
 * Turns collider settings into Bullet shapes and keeps each collider's Bullet object in step with
 * its node. ApplyPose is the centre of it: it reads the node's pose, asks the virtual BuildShape
 * for a shape when there is none or the scale has changed, then writes the transform, bounds,
 * layer and trigger mark. Setters store the new value and go through ShapeChanged, which takes the
 * collider out of the world and adds it again. Box sets and meshes keep their costly Bullet data
 * in blocks shared between copies. Triangles and corners are worked out separately, from the
 * node's matrix.
 */
#include "engine/physics/collider.h"

#include <btBulletCollisionCommon.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Outward triangles of the unit-cube corner order used below: bit 0 = +x, bit 1 = +y, bit 2 = +z.
constexpr uint32_t kBoxTriangles[36] = {
    0, 3, 1, 0, 2, 3,  // -z
    4, 5, 7, 4, 7, 6,  // +z
    0, 4, 6, 0, 6, 2,  // -x
    1, 3, 7, 1, 7, 5,  // +x
    2, 6, 7, 2, 7, 3,  // +y
    0, 1, 5, 0, 5, 4,  // -y
};

void AppendTransformed(const Mat4& m, const Vec3* local, size_t count, const uint32_t* tris, size_t triIndexCount,
                       std::vector<Vec3>& positions, std::vector<uint32_t>& indices) {
  // Taken before the new positions go in, since the incoming indices count from 0. With 100
  // positions already there, the triangle 0, 3, 1 is appended as 100, 103, 101.
  const uint32_t base = static_cast<uint32_t>(positions.size());
  for (size_t i = 0; i < count; ++i) positions.push_back(Vec3(m * Vec4(local[i], 1.f)));
  // A mirroring scale flips the winding; flip it back so faces stay outward.
  const bool mirrored = glm::determinant(glm::mat3(m)) < 0.f;
  for (size_t i = 0; i + 2 < triIndexCount; i += 3) {
    indices.push_back(base + tris[i]);
    // Swapping the last two indices reverses the winding: under a scale of (-1, 1, 1) the
    // determinant is -1, so 0, 3, 1 is written as 0, 1, 3.
    indices.push_back(base + tris[mirrored ? i + 2 : i + 1]);
    indices.push_back(base + tris[mirrored ? i + 1 : i + 2]);
  }
}
}  // namespace

// ---- Collider

Collider::Collider() = default;

Collider::Collider(const Collider& other) : Component(other), isTrigger_(other.isTrigger_) {}

Collider::~Collider() { LeaveWorld(); }

void Collider::LeaveWorld() {
  if (world_) world_->Remove(this);
}

void Collider::SetTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::OnEnable() {
  if (auto* w = PhysicsWorld::Of(scene())) w->Add(this);
}

void Collider::OnDisable() { LeaveWorld(); }

void Collider::ShapeChanged() {
  // The world is held in a local because world_ marks membership and cannot be counted on once
  // Remove has run.
  if (PhysicsWorld* w = world_) {
    w->Remove(this);
    w->Add(this);
  } else if (isActiveAndEnabled()) {
    // It may have been kept out by the settings just fixed.
    if (PhysicsWorld* of = PhysicsWorld::Of(scene())) of->Add(this);
  }
}

void Collider::SyncNow() {
  if (world_) world_->SyncOne(this);
}

// Needs object_ to exist already. The result says whether there is a shape to use, not whether the
// pose was applied: a refused pose or scale still gives true while an older shape remains.
bool Collider::ApplyPose() {
  const Node& n = node();
  const Vec3 scale = scalesWithNode() ? glm::abs(n.lossyScale()) : Vec3(1.f);
  const Quat r = n.rotation();
  // A shape that keeps its size gets its offset rotated but not scaled. CharacterMover::Move
  // computes the same offset and subtracts it to get back to the node's position, so the two must
  // agree.
  const Vec3 center = scalesWithNode() ? n.TransformPoint(localCenter()) : n.position() + r * localCenter();
  // Recorded before the checks, so a pose that is refused still counts as seen.
  syncedVersion_ = n.transformVersion();
  if (!Finite(center) || !Finite(scale)) {
    Log::Warning("Collider on " + n.Path() +
                 ": its node's position or scale is not finite; the collider stays where it was");
    return shape_ != nullptr;
  }
  if (!shape_ || glm::any(glm::greaterThan(glm::abs(scale - syncedScale_), Vec3(1e-6f)))) {
    // Stored before building, so while an older shape exists, a scale that failed is not tried
    // again until it changes by more than the tolerance.
    syncedScale_ = scale;
    auto shape = BuildShape(scale);
    if (!shape) return shape_ != nullptr;  // an unusable new scale keeps the old shape
    shape_ = std::move(shape);
    object_->setCollisionShape(shape_.get());
  }
  const btTransform t(btQuaternion(r.x, r.y, r.z, r.w), btVector3(center.x, center.y, center.z));
  object_->setWorldTransform(t);
  btVector3 mn, mx;
  // The bounds are axis-aligned in world space, so they grow as the shape turns: a 2 × 2 × 2 box
  // turned 45° about y spans about 2.83 on x and z.
  shape_->getAabb(t, mn, mx);
  bounds_ = {Vec3(mn.x(), mn.y(), mn.z()), Vec3(mx.x(), mx.y(), mx.z())};
  layer_ = n.layer();
  // The mover's Collides filter reads both marks back from the Bullet object: the first as the bit
  // to test in the layer mask, the second as non-zero for a trigger.
  object_->setUserIndex(layer_);
  object_->setUserIndex2(isTrigger_ ? 1 : 0);
  return true;
}

// ---- BoxCollider

BoxCollider::BoxCollider(const Vec3& center, const Vec3& size, bool isTrigger) : center_(center), size_(size) {
  SetTrigger(isTrigger);
}

void BoxCollider::SetCenter(const Vec3& center) {
  center_ = center;
  ShapeChanged();
}

void BoxCollider::SetSize(const Vec3& size) {
  size_ = size;
  ShapeChanged();
}

std::shared_ptr<btCollisionShape> BoxCollider::BuildShape(const Vec3& scale) const {
  if (!Finite(size_) || !Finite(center_) || size_.x < 0 || size_.y < 0 || size_.z < 0) {
    Log::Error("BoxCollider on " + node().Path() + ": size and center must be finite and the size not negative");
    return nullptr;
  }
  // Bullet takes half extents: size (4, 2, 0.2) at scale (1, 1, 2) gives (2, 1, 0.2). The centre
  // is left out here because ApplyPose places the object there.
  const Vec3 h = size_ * 0.5f * scale;
  // The box constructor shrinks its rounding margin for thin boxes, so walls of a few
  // centimetres keep their true faces.
  return std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z));
}

namespace {
// The bits of the corner number choose the signs, so corner 5 (binary 101) is +x, -y, +z.
// kBoxTriangles relies on this numbering.
void LocalCorners(const Vec3& center, const Vec3& size, Vec3 (&corners)[8]) {
  const Vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i)
    corners[i] = center + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
}
}  // namespace

void BoxCollider::AppendWorldTriangles(std::vector<Vec3>& positions, std::vector<uint32_t>& indices) const {
  Vec3 corners[8];
  LocalCorners(center_, size_, corners);
  AppendTransformed(node().localToWorld(), corners, 8, kBoxTriangles, 36, positions, indices);
}

void BoxCollider::WorldCorners(Vec3 (&corners)[8]) const {
  LocalCorners(center_, size_, corners);
  const Mat4& m = node().localToWorld();
  for (Vec3& c : corners) c = Vec3(m * Vec4(c, 1.f));
}

// ---- BoxSetCollider

struct BoxSetCollider::Shared {
  std::vector<Box> boxes;
  // The compound holds plain pointers to these. Declared before it, they are destroyed after it.
  std::vector<std::unique_ptr<btBoxShape>> parts;
  std::unique_ptr<btCompoundShape> compound;
  bool usable = false;  // every box finite and not negative, and at least one
};

namespace {
bool UsableBoxes(const std::vector<BoxSetCollider::Box>& boxes) {
  if (boxes.empty()) return false;
  for (const auto& b : boxes)
    if (!Finite(b.center) || !Finite(b.size) || b.size.x < 0 || b.size.y < 0 || b.size.z < 0) return false;
  return true;
}

// The compound of the boxes at `scale`; the parts it points to live beside it in `into`.
void BuildCompound(BoxSetCollider::Shared& into, const Vec3& scale) {
  // The old compound goes before the parts it points to are cleared. The `true` gives the compound
  // a tree over its children, so a query need not test every box.
  into.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(into.boxes.size()));
  into.parts.clear();
  for (const auto& b : into.boxes) {
    // Centres scale along with sizes: a box at (3, 0, 0) of size (2, 2, 2) under scale (2, 1, 1)
    // moves to (6, 0, 0) with half extents (2, 1, 1).
    const Vec3 h = b.size * 0.5f * scale, c = b.center * scale;
    into.parts.push_back(std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z)));
    btTransform t;
    t.setIdentity();
    t.setOrigin(btVector3(c.x, c.y, c.z));
    into.compound->addChildShape(t, into.parts.back().get());
  }
}

// An unusable list is still stored, so boxes() returns what was set and BuildShape can log the
// reason.
std::shared_ptr<const BoxSetCollider::Shared> MakeShared(std::vector<BoxSetCollider::Box> boxes) {
  auto s = std::make_shared<BoxSetCollider::Shared>();
  s->boxes = std::move(boxes);
  s->usable = UsableBoxes(s->boxes);
  // Built once here, where the template is made, so every copy of the room shares it.
  if (s->usable) BuildCompound(*s, Vec3(1.f));
  return s;
}
}  // namespace

BoxSetCollider::BoxSetCollider(std::vector<Box> boxes) : shared_(MakeShared(std::move(boxes))) {}

// The cache of world boxes is not copied, since the copy follows its own node.
BoxSetCollider::BoxSetCollider(const BoxSetCollider& other) : Behaviour(other), shared_(other.shared_) {}

const std::vector<BoxSetCollider::Box>& BoxSetCollider::boxes() const {
  static const std::vector<Box> none;
  return shared_ ? shared_->boxes : none;
}

void BoxSetCollider::SetBoxes(std::vector<Box> boxes) {
  shared_ = MakeShared(std::move(boxes));
  // Replacing three boxes by three others changes neither the node's version nor the count, so
  // ReachesInto would go on using the old bounds without this.
  boundsVersion_ = ~0ull;
  ShapeChanged();
}

std::shared_ptr<btCollisionShape> BoxSetCollider::BuildShape(const Vec3& scale) const {
  if (!shared_ || !shared_->usable) {
    Log::Error("BoxSetCollider on " + node().Path() +
               ": it needs at least one box, and every box's size and center finite and the size not negative");
    return nullptr;
  }
  // The returned pointer addresses the compound but shares ownership of the whole block, so the
  // parts stay alive for as long as the shape is held, even after SetBoxes drops shared_.
  if (glm::all(glm::lessThanEqual(glm::abs(scale - Vec3(1.f)), Vec3(1e-6f))))
    return std::shared_ptr<btCollisionShape>(shared_, shared_->compound.get());
  // A scaled node gets a compound of its own; shapes shared between copies are never changed.
  auto own = std::make_shared<Shared>();
  own->boxes = shared_->boxes;
  own->usable = true;
  BuildCompound(*own, scale);
  return std::shared_ptr<btCollisionShape>(own, own->compound.get());
}

void BoxSetCollider::AppendWorldTriangles(std::vector<Vec3>& positions, std::vector<uint32_t>& indices) const {
  for (size_t i = 0; i < boxes().size(); ++i) AppendWorldTriangles(i, positions, indices);
}

void BoxSetCollider::AppendWorldTriangles(size_t i, std::vector<Vec3>& positions, std::vector<uint32_t>& indices) const {
  // at() throws std::out_of_range when `i` is not a valid box number.
  const Box& b = boxes().at(i);
  Vec3 corners[8];
  LocalCorners(b.center, b.size, corners);
  AppendTransformed(node().localToWorld(), corners, 8, kBoxTriangles, 36, positions, indices);
}

void BoxSetCollider::WorldCorners(size_t i, Vec3 (&corners)[8]) const {
  const Box& b = boxes().at(i);
  LocalCorners(b.center, b.size, corners);
  const Mat4& m = node().localToWorld();
  for (Vec3& c : corners) c = Vec3(m * Vec4(c, 1.f));
}

// Tests the world bounds of each box, so a turned box can answer yes where only its bounds reach.
// It refills a mutable cache, so calls on one collider must not overlap.
bool BoxSetCollider::ReachesInto(const Bounds& bounds) const {
  const auto& all = boxes();
  if (boundsVersion_ != node().transformVersion() || worldBoxes_.size() != all.size()) {
    worldBoxes_.clear();
    for (size_t i = 0; i < all.size(); ++i) {
      Vec3 corners[8];
      WorldCorners(i, corners);
      Bounds b{corners[0], corners[0]};
      for (const Vec3& c : corners) b.Encapsulate(c);
      worldBoxes_.push_back(b);
    }
    boundsVersion_ = node().transformVersion();
  }
  for (const Bounds& b : worldBoxes_)
    if (b.Intersects(bounds)) return true;
  return false;
}

// ---- MeshCollider

struct MeshCollider::SharedShape {
  // Each member points into the one above it: the tree reads the triangle array, which reads the
  // mesh's own buffers. Destruction runs in reverse, so keep this order.
  std::shared_ptr<const TriangleMesh> mesh;
  std::unique_ptr<btTriangleIndexVertexArray> triangles;
  std::unique_ptr<btBvhTriangleMeshShape> tree;
};

MeshCollider::MeshCollider(std::shared_ptr<const TriangleMesh> mesh, bool isTrigger) : mesh_(std::move(mesh)) {
  SetTrigger(isTrigger);
}

MeshCollider::~MeshCollider() {
  // The scaled shape in the world points into the shared tree: leave before it can go.
  LeaveWorld();
}

void MeshCollider::SetMesh(std::shared_ptr<const TriangleMesh> mesh) {
  mesh_ = std::move(mesh);
  ShapeChanged();
}

std::shared_ptr<btCollisionShape> MeshCollider::BuildShape(const Vec3& scale) const {
  if (!mesh_) {
    Log::Error("MeshCollider on " + node().Path() + " has no mesh");
    return nullptr;
  }
  // Keyed on the mesh pointer: a change of scale alone reuses the tree and skips validation, and
  // only a different mesh pays for a rebuild.
  if (!shared_ || shared_->mesh != mesh_) {
    if (std::string problem = mesh_->Validate(); !problem.empty()) {
      Log::Error("MeshCollider on " + node().Path() + ": " + problem);
      return nullptr;
    }
    auto s = std::make_shared<SharedShape>();
    s->mesh = mesh_;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(mesh_->triangleCount());
    // Bullet keeps these addresses and strides instead of copying the data, which is why the block
    // also holds the mesh.
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh_->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_numVertices = static_cast<int>(mesh_->positions.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh_->positions.data());
    part.m_vertexStride = sizeof(Vec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    s->triangles = std::make_unique<btTriangleIndexVertexArray>();
    s->triangles->addIndexedMesh(part, PHY_INTEGER);
    s->tree = std::make_unique<btBvhTriangleMeshShape>(s->triangles.get(), true);
    shared_ = std::move(s);
  }
  // The scaled wrapper does not own the tree; shared_ keeps it alive.
  return std::make_unique<btScaledBvhTriangleMeshShape>(shared_->tree.get(), btVector3(scale.x, scale.y, scale.z));
}

void MeshCollider::AppendWorldTriangles(std::vector<Vec3>& positions, std::vector<uint32_t>& indices) const {
  if (!mesh_) return;
  AppendTransformed(node().localToWorld(), mesh_->positions.data(), mesh_->positions.size(), mesh_->indices.data(),
                    mesh_->indices.size(), positions, indices);
}

}  // namespace engine
