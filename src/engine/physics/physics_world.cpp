#include "engine/physics/physics_world.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"

namespace engine {

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 Glm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }

// Owns the world on behalf of the scene: it sits on the root, whose components go last when the
// scene is torn down, after every collider below.
class PhysicsWorldHost : public Component {
 public:
  std::unique_ptr<PhysicsWorld> world;
  ~PhysicsWorldHost() override { world.reset(); }
};

bool Wanted(const btCollisionObject* obj, LayerMask mask, QueryTriggers triggers) {
  if (!(mask & (1u << static_cast<unsigned>(obj->getUserIndex())))) return false;
  return triggers == QueryTriggers::Collide || obj->getUserIndex2() == 0;
}

// Slab test against a box of half extents `h` centred on the origin, with the ray in the box's
// frame. Rays that start inside the box do not hit it. `axis` gets the axis of the face hit.
bool RaySlab(const btVector3& o, const btVector3& d, const btVector3& h, float length, float& tHit, int& axis) {
  float tNear = -BT_LARGE_FLOAT, tFar = BT_LARGE_FLOAT;
  axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    const float inv = 1.f / d[i];
    float t0 = (-h[i] - o[i]) * inv, t1 = (h[i] - o[i]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > tNear) {
      tNear = t0;
      axis = i;
    }
    tFar = std::min(tFar, t1);
    if (tNear > tFar) return false;
  }
  if (axis < 0 || tNear < 0.f || tNear > length) return false;
  tHit = tNear;
  return true;
}

// The outward normal in world space of the face along `axis` that a ray along `d` (box frame) enters.
btVector3 FaceNormal(const btMatrix3x3& basis, const btVector3& d, int axis) {
  btVector3 n(0, 0, 0);
  n[axis] = d[axis] > 0 ? -1.f : 1.f;
  return basis * n;
}

// Slab test against an oriented box.
bool RayBox(const btTransform& t, const btBoxShape* box, const btVector3& from, const btVector3& dir, float length,
            float& tHit, btVector3& normal) {
  const btMatrix3x3& basis = t.getBasis();
  const btVector3 o = (from - t.getOrigin()) * basis;  // into the box's frame
  const btVector3 d = dir * basis;
  int axis;
  if (!RaySlab(o, d, box->getHalfExtentsWithMargin(), length, tHit, axis)) return false;
  normal = FaceNormal(basis, d, axis);
  return true;
}

struct RayHitRecord {
  const btCollisionObject* object;
  float distance;
  btVector3 normal;
};

// Walks the broadphase along the ray and tests each candidate exactly: boxes by slab test,
// other shapes through Bullet.
struct RayCollector : btBroadphaseRayCallback {
  btVector3 from, to, dir;
  float length;
  LayerMask mask;
  QueryTriggers triggers;
  bool all;
  RayHitRecord best{nullptr, 0, btVector3(0, 0, 0)};
  std::vector<RayHitRecord> hits;

  RayCollector(const btVector3& f, const btVector3& d, float len, LayerMask m, QueryTriggers tr, bool everyHit)
      : from(f), to(f + d * len), dir(d), length(len), mask(m), triggers(tr), all(everyHit) {
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = d[i] == 0.f ? BT_LARGE_FLOAT : 1.f / d[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.f;
    }
    m_lambda_max = len;
    best.distance = len;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!Wanted(obj, mask, triggers)) return true;
    float t;
    btVector3 n;
    if (!Test(obj, t, n)) return true;
    if (all)
      hits.push_back({obj, t, n});
    else if (!best.object || t < best.distance)
      best = {obj, t, n};
    return true;
  }

  bool Test(const btCollisionObject* obj, float& t, btVector3& n) const {
    const btCollisionShape* shape = obj->getCollisionShape();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE)
      return RayBox(obj->getWorldTransform(), static_cast<const btBoxShape*>(shape), from, dir,
                    all ? length : best.distance, t, n);
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE)
      if (const int hit = RayBoxes(obj, static_cast<const btCompoundShape*>(shape), t, n); hit >= 0) return hit > 0;
    btTransform tf, tt;
    tf.setIdentity();
    tt.setIdentity();
    tf.setOrigin(from);
    tt.setOrigin(to);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    btCollisionWorld::rayTestSingle(tf, tt, const_cast<btCollisionObject*>(obj), shape, obj->getWorldTransform(), cb);
    if (!cb.hasHit()) return false;
    t = cb.m_closestHitFraction * length;
    n = cb.m_hitNormalWorld.safeNormalize();
    if (n.dot(dir) > 0) n = -n;  // two-sided triangles: face the origin
    return true;
  }

  // A set of boxes (a room's walls): the nearest box the ray meets, 1 for a hit and 0 for none.
  // The ray goes into the set's frame once; its boxes are only moved within it, and few enough
  // that testing each beats walking the compound's own tree. -1 for a compound of anything else
  // (a part that is no box, or turned), which Bullet tests.
  int RayBoxes(const btCollisionObject* obj, const btCompoundShape* set, float& t, btVector3& n) const {
    const btTransform& world = obj->getWorldTransform();
    const btMatrix3x3& basis = world.getBasis();
    const btVector3 o = (from - world.getOrigin()) * basis;
    const btVector3 d = dir * basis;
    float reach = all ? length : best.distance;
    int hitAxis = -1;
    for (int i = 0; i < set->getNumChildShapes(); ++i) {
      const btCollisionShape* part = set->getChildShape(i);
      const btTransform& local = set->getChildTransform(i);
      float partT;
      int axis;
      if (part->getShapeType() != BOX_SHAPE_PROXYTYPE || local.getBasis() != btMatrix3x3::getIdentity()) return -1;
      if (!RaySlab(o - local.getOrigin(), d, static_cast<const btBoxShape*>(part)->getHalfExtentsWithMargin(), reach,
                   partT, axis))
        continue;
      reach = partT;
      hitAxis = axis;
    }
    if (hitAxis < 0) return 0;
    t = reach;
    n = FaceNormal(basis, d, hitAxis);
    return 1;
  }
};

RaycastHit MakeHit(const RayHitRecord& r, const btVector3& from, const btVector3& dir) {
  auto* c = static_cast<Collider*>(r.object->getUserPointer());
  RaycastHit hit;
  hit.collider = c;
  hit.node = c ? c->nodePtr() : nullptr;
  hit.distance = r.distance;
  hit.point = Glm(from + dir * r.distance);
  hit.normal = Glm(r.normal);
  return hit;
}

struct BoundsCollector : btBroadphaseAabbCallback {
  Bounds bounds;
  LayerMask mask;
  QueryTriggers triggers;
  std::vector<Collider*>* out;
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!Wanted(obj, mask, triggers)) return true;
    auto* c = static_cast<Collider*>(obj->getUserPointer());
    if (c && c->worldBounds().Intersects(bounds) && c->ReachesInto(bounds)) out->push_back(c);
    return true;
  }
};

}  // namespace

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  // Nothing here asks for overlapping pairs, so none are kept.
  btNullPairCache pairs;
  btDbvtBroadphase broadphase{&pairs};
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  // Kept between bounds queries: the navigation asks one per tile, dozens in a change of room,
  // and the broadphase's own query allocates a stack each time.
  btAlignedObjectArray<const btDbvtNode*> boundsStack;
};

// ---- lifetime

PhysicsWorld& PhysicsWorld::Install(Scene& scene) {
  if (PhysicsWorld* existing = Of(scene)) return *existing;
  auto* host = scene.root().AddComponent<PhysicsWorldHost>();
  host->world = std::make_unique<PhysicsWorld>(&scene);
  return *host->world;
}

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) { return scene.GetService<PhysicsWorld>(); }

PhysicsWorld::PhysicsWorld(Scene* scene) : scene_(scene), impl_(std::make_unique<Impl>()) {
  // Pairs are never wanted: skip the pair search Bullet would run on every insert and move.
  impl_->broadphase.m_deferedcollide = true;
  // The project's matrix as it stands now; the game sets it up before any world exists.
  for (int a = 0; a < Layers::kCount; ++a)
    for (int b = 0; b < Layers::kCount; ++b)
      if (Layers::DefaultCollide(a, b)) layerMatrix_[a] |= Layers::Bit(b);
  if (scene_) {
    scene_->SetService<PhysicsWorld>(this);
    syncHook_ = scene_->AddStageHook(Stage::PhysicsSync, "physics sync", [this] { SyncTransforms(); });
    TakeInLiveColliders();
  }
}

PhysicsWorld::~PhysicsWorld() {
  for (Collider* c : colliders_) {
    impl_->world.removeCollisionObject(c->object_.get());
    c->object_.reset();
    c->shape_.reset();
    c->world_ = nullptr;
  }
  colliders_.clear();
  for (ColliderListener* l : std::vector<ColliderListener*>(listeners_)) l->PhysicsWorldDestroyed();
  if (scene_) {
    scene_->RemoveStageHook(syncHook_);
    if (scene_->GetService<PhysicsWorld>() == this) scene_->SetService<PhysicsWorld>(nullptr);
  }
}

void PhysicsWorld::TakeInLiveColliders() {
  for (Collider* c : scene_->root().GetComponentsInChildren<Collider>())
    if (c->isActiveAndEnabled() && !c->inWorld()) Add(c);
}

btCollisionWorld& PhysicsWorld::bullet() const { return impl_->world; }

// ---- membership

void PhysicsWorld::Add(Collider* c) {
  if (c->world_ || !c->nodePtr()) return;
  c->object_ = std::make_unique<btCollisionObject>();
  c->object_->setUserPointer(c);
  c->object_->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  c->shape_.reset();
  if (!c->ApplyPose()) {
    c->object_.reset();
    return;
  }
  impl_->world.addCollisionObject(c->object_.get());
  c->world_ = this;
  c->worldIndex_ = colliders_.size();
  colliders_.push_back(c);
  fresh_.push_back(c);
  ++membershipChanges_;
  ColliderEvent e;
  e.kind = ColliderEvent::Kind::Added;
  e.collider = c;
  e.after = c->bounds_;
  e.layer = c->layer_;
  e.isTrigger = c->isTrigger();
  Notify(e);
}

void PhysicsWorld::Remove(Collider* c) {
  if (c->world_ != this) return;
  impl_->world.removeCollisionObject(c->object_.get());
  Collider* last = colliders_.back();
  colliders_[c->worldIndex_] = last;
  last->worldIndex_ = c->worldIndex_;
  colliders_.pop_back();
  c->world_ = nullptr;
  std::erase(fresh_, c);
  ++membershipChanges_;
  ColliderEvent e;
  e.kind = ColliderEvent::Kind::Removed;
  e.collider = c;
  e.before = c->bounds_;
  e.layerBefore = c->layer_;
  e.isTrigger = c->isTrigger();
  c->object_.reset();
  c->shape_.reset();
  Notify(e);
}

void PhysicsWorld::SyncOne(Collider* c) {
  const Node& n = c->node();
  if (n.transformVersion() == c->syncedVersion_ && n.layer() == c->layer_) return;
  const Bounds before = c->bounds_;
  const int layerBefore = c->layer_;
  c->ApplyPose();
  impl_->world.updateSingleAabb(c->object_.get());
  ColliderEvent e;
  e.kind = ColliderEvent::Kind::Moved;
  e.collider = c;
  e.before = before;
  e.after = c->bounds_;
  e.layerBefore = layerBefore;
  e.layer = c->layer_;
  e.isTrigger = c->isTrigger();
  Notify(e);
}

void PhysicsWorld::SyncTransforms() {
  // By index: a listener never adds colliders, but a collider may leave if its node went bad.
  for (size_t i = 0; i < colliders_.size(); ++i) SyncOne(colliders_[i]);
  fresh_.clear();
  if (membershipChanges_ > 0 || rebalanceDebt_ > 0) {
    // Bullet balances its tree during the pair search this world never runs. A few reinsertions
    // per collider that came or went keep rays fast; a full rebuild would cost milliseconds.
    // Paid in the frames after the one the colliders came or went in, a few at each sync: a
    // change of room brings a few hundred colliders, and their thousand passes at once were a
    // tenth of the frame that changed room. A full debt is paid down whatever the frame.
    const uint64_t frame = scene_ ? scene_->time().frameCount : 0;
    if (membershipChanges_ > 0) changedFrame_ = frame;
    rebalanceDebt_ = std::min<size_t>(rebalanceDebt_ + membershipChanges_ * 4, kMaxRebalanceDebt);
    membershipChanges_ = 0;
    if (!scene_ || frame != changedFrame_ || rebalanceDebt_ == kMaxRebalanceDebt) {
      const size_t passes = std::min<size_t>(rebalanceDebt_, kRebalancePassesPerSync);
      impl_->broadphase.m_sets[0].optimizeIncremental(static_cast<int>(passes));
      rebalanceDebt_ -= passes;
    }
  }
  if (scene_) {
    syncedFrame_ = scene_->time().frameCount;
    syncedStep_ = scene_->time().stepCount;
  }
}

void PhysicsWorld::SyncIfStale() {
  if (scene_ && (scene_->time().frameCount != syncedFrame_ || scene_->time().stepCount != syncedStep_)) {
    SyncTransforms();
    return;
  }
  // Colliders added since the last sync are often placed right after they are added (a clone
  // moved into place, a component added before the node is positioned): look at them each time.
  for (size_t i = 0; i < fresh_.size(); ++i) SyncOne(fresh_[i]);
}

void PhysicsWorld::AddListener(ColliderListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void PhysicsWorld::RemoveListener(ColliderListener* listener) { std::erase(listeners_, listener); }

void PhysicsWorld::Notify(const ColliderEvent& e) {
  for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->ColliderChanged(e);
}

// ---- layer table

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) return false;
  return (layerMatrix_[a] >> b) & 1u;
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) {
    Log::Warning("SetLayersCollide: layer out of range (" + std::to_string(a) + ", " + std::to_string(b) + ")");
    return;
  }
  if (collide) {
    layerMatrix_[a] |= 1u << b;
    layerMatrix_[b] |= 1u << a;
  } else {
    layerMatrix_[a] &= ~(1u << b);
    layerMatrix_[b] &= ~(1u << a);
  }
}

LayerMask PhysicsWorld::CollisionMask(int layer) const {
  return layer >= 0 && layer < Layers::kCount ? layerMatrix_[layer] : 0;
}

// ---- queries

bool PhysicsWorld::ValidRay(const Vec3& origin, const Vec3& direction, float maxDistance, Vec3& unitDir,
                            float& length) const {
  if (!Finite(origin)) {
    Log::Warning("Raycast: the origin is not finite");
    return false;
  }
  const float len2 = glm::dot(direction, direction);
  if (!Finite(direction) || len2 < 1e-12f) {
    Log::Warning("Raycast: the direction is zero or not finite");
    return false;
  }
  if (std::isnan(maxDistance) || maxDistance < 0.f) {
    Log::Warning("Raycast: the maximum distance is negative or NaN");
    return false;
  }
  if (maxDistance == 0.f) return false;
  unitDir = direction / std::sqrt(len2);
  length = std::min(maxDistance, kMaxRayLength);
  return true;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                LayerMask mask, QueryTriggers triggers) {
  Vec3 d;
  float length;
  if (!ValidRay(origin, direction, maxDistance, d, length)) return std::nullopt;
  SyncIfStale();
  RayCollector rc(Bt(origin), Bt(d), length, mask, triggers, false);
  impl_->broadphase.rayTest(rc.from, rc.to, rc);
  if (!rc.best.object) return std::nullopt;
  return MakeHit(rc.best, rc.from, rc.dir);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 LayerMask mask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  Vec3 d;
  float length;
  if (!ValidRay(origin, direction, maxDistance, d, length)) return out;
  SyncIfStale();
  RayCollector rc(Bt(origin), Bt(d), length, mask, triggers, true);
  impl_->broadphase.rayTest(rc.from, rc.to, rc);
  std::sort(rc.hits.begin(), rc.hits.end(),
            [](const RayHitRecord& a, const RayHitRecord& b) { return a.distance < b.distance; });
  out.reserve(rc.hits.size());
  for (const auto& h : rc.hits) out.push_back(MakeHit(h, rc.from, rc.dir));
  return out;
}

void PhysicsWorld::CollidersInBounds(const Bounds& bounds, LayerMask mask, std::vector<Collider*>& out,
                                     QueryTriggers triggers) {
  if (!Finite(bounds.min) || !Finite(bounds.max)) {
    Log::Warning("CollidersInBounds: the bounds are not finite");
    return;
  }
  SyncIfStale();
  BoundsCollector bc;
  bc.bounds = bounds;
  bc.mask = mask;
  bc.triggers = triggers;
  bc.out = &out;
  struct Leaves : btDbvt::ICollide {
    BoundsCollector* into;
    void Process(const btDbvtNode* leaf) override { into->process(static_cast<const btBroadphaseProxy*>(leaf->data)); }
  } leaves;
  leaves.into = &bc;
  const btDbvtVolume volume = btDbvtVolume::FromMM(Bt(bounds.min), Bt(bounds.max));
  // Both of the broadphase's trees, moving and fixed, as its own query walks them.
  for (const btDbvt& tree : impl_->broadphase.m_sets)
    tree.collideTVNoStackAlloc(tree.m_root, volume, impl_->boundsStack, leaves);
}

}  // namespace engine
