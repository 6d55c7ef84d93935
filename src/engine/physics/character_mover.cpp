#include "engine/physics/character_mover.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 Glm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }

constexpr float kBackOff = 1e-3f;  // stop this short of a hit, so the next sweep starts clear
constexpr float kMinMove = 1e-6f;
constexpr int kSlideIterations = 4;
constexpr int kMaxPieces = 64;  // a wildly long move is cut into at most this many pieces
constexpr int kDepenetrationIterations = 4;
constexpr float kGroundProbe = 0.01f;  // standing this close above a floor counts as on it

bool Collides(const btCollisionObject* obj, const btCollisionObject* self, LayerMask mask) {
  if (obj == self || obj->getUserIndex2() != 0) return false;  // itself, or a trigger
  return (mask >> static_cast<unsigned>(obj->getUserIndex())) & 1u;
}

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  const btCollisionObject* self;
  LayerMask mask;
  btVector3 dir;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
  bool hit = false;

  SweepCallback(const btCollisionObject* s, LayerMask m, const btVector3& d) : self(s), mask(m), dir(d) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Collides(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, mask);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A surface the move runs along or leaves does not stop it.
    if (n.dot(dir) > -1e-3f) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    normal = n;
    point = r.m_hitPointLocal;
    hit = true;
    return r.m_hitFraction;
  }
};

struct DeepestContact : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  LayerMask mask;
  float depth = 0.f;
  btVector3 push{0, 0, 0};

  DeepestContact(const btCollisionObject* s, LayerMask m) : self(s), mask(m) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Collides(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, mask);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const float d = -cp.getDistance();
    if (d <= depth) return 0;
    depth = d;
    // The normal on B points towards A: out of the obstacle when the capsule is A.
    push = a->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    return 0;
  }
};

}  // namespace

CharacterMover::CharacterMover() = default;

CharacterMover::CharacterMover(const CharacterMover& o)
    : Behaviour(o),
      radius(o.radius),
      height(o.height),
      center(o.center),
      stepOffset(o.stepOffset),
      slopeLimit(o.slopeLimit),
      skinWidth(o.skinWidth) {}

CharacterMover::~CharacterMover() = default;

CharacterMover::Shape CharacterMover::Effective() const {
  Shape s;
  s.radius = std::isfinite(radius) ? std::max(radius, 0.01f) : 0.5f;
  s.height = std::isfinite(height) ? std::max(height, 2.f * s.radius) : 2.f * s.radius;
  s.skin = std::isfinite(skinWidth) ? std::clamp(skinWidth, 0.f, s.radius) : 0.f;
  return s;
}

std::shared_ptr<btCollisionShape> CharacterMover::BuildShape(const Vec3&) const {
  const Shape s = Effective();
  return std::make_unique<btCapsuleShape>(s.radius, s.height - 2.f * s.radius);
}

void CharacterMover::EnsureShapes() {
  const Shape s = Effective();
  if (s.radius == built_.radius && s.height == built_.height && s.skin == built_.skin && sweepShape_) return;
  built_ = s;
  sweepShape_ = std::make_unique<btCapsuleShape>(s.radius + s.skin, s.height - 2.f * s.radius);
  ShapeChanged();
}

bool CharacterMover::Sweep(const Vec3& from, const Vec3& delta, Hit& hit) const {
  const float len = glm::length(delta);
  if (len < kMinMove) return false;
  btTransform a, b;
  a.setIdentity();
  b.setIdentity();
  a.setOrigin(Bt(from));
  b.setOrigin(Bt(from + delta));
  SweepCallback cb(collisionObject(), world()->CollisionMask(layer()), Bt(delta / len));
  world()->bullet().convexSweepTest(sweepShape_.get(), a, b, cb);
  if (!cb.hit) return false;
  hit.distance = cb.m_closestHitFraction * len;
  hit.normal = glm::normalize(Glm(cb.normal));
  hit.point = Glm(cb.point);
  return true;
}

Vec3 CharacterMover::Depenetrate(Vec3 c, uint32_t& flags) const {
  btCollisionObject* self = collisionObject();
  const btTransform saved = self->getWorldTransform();
  for (int i = 0; i < kDepenetrationIterations; ++i) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(Bt(c));
    self->setWorldTransform(t);
    DeepestContact cb(self, world()->CollisionMask(layer()));
    world()->bullet().contactTest(self, cb);
    if (cb.depth <= 1e-4f) break;
    const Vec3 n = glm::normalize(Glm(cb.push));
    if (!Finite(n)) break;
    if (n.y > 0.5f) flags |= kCollidedBelow;
    c += n * (cb.depth + built_.skin * 0.5f);
  }
  self->setWorldTransform(saved);
  return c;
}

Vec3 CharacterMover::SlideSideways(Vec3 c, const Vec3& d, float footY, uint32_t& flags) const {
  const float cosSlope = std::cos(glm::radians(std::clamp(slopeLimit, 0.f, 90.f)));
  const Vec3 wanted = d;
  Vec3 rest = d;
  for (int i = 0; i < kSlideIterations && glm::length(rest) > kMinMove; ++i) {
    Hit hit;
    if (!Sweep(c, rest, hit)) {
      c += rest;
      break;
    }
    const float len = glm::length(rest);
    const Vec3 dir = rest / len;
    c += dir * std::max(0.f, hit.distance - kBackOff);
    Vec3 n = hit.normal;
    // Too steep to walk, or touching above the climbable band: it is a wall, whatever its tilt.
    const bool wall = n.y < cosSlope || hit.point.y > footY + std::max(stepOffset, 0.f) + 0.01f;
    if (n.y < -0.1f && !wall) flags |= kCollidedAbove;
    if (wall) {
      if (n.y < -0.1f) flags |= kCollidedAbove;
      n.y = 0.f;
      if (glm::dot(n, n) < 1e-8f) break;
      n = glm::normalize(n);
      flags |= kCollidedSides;
    }
    rest = dir * std::max(0.f, len - hit.distance);
    rest -= n * glm::dot(rest, n);
    if (wall) rest.y = std::min(rest.y, 0.f);  // a wall never lifts the capsule
    if (glm::dot(rest, wanted) <= 0.f) break;  // turned back on itself: wedged in a corner
  }
  return c;
}

Vec3 CharacterMover::SurfaceNormal(const Vec3& c, const Hit& hit) const {
  // A capsule landing on the edge of a box gets a tilted contact normal although the face it
  // lands on is level. Ask the surface itself, just past the contact on the side away from the
  // capsule's axis, where the face it is resting on lies.
  Vec3 away = hit.point - c;
  away.y = 0.f;
  const float len = glm::length(away);
  away = len > 1e-6f ? away * (2e-3f / len) : Vec3(0.f);
  auto probe = world()->Raycast(hit.point + away + Vec3(0, 0.02f, 0), Vec3(0, -1, 0), 0.05f,
                                world()->CollisionMask(layer()), QueryTriggers::Ignore);
  return probe ? probe->normal : hit.normal;
}

Vec3 CharacterMover::SettleDown(Vec3 c, float drop, uint32_t& flags, float& standY) const {
  const float cosSlope = std::cos(glm::radians(std::clamp(slopeLimit, 0.f, 90.f)));
  Vec3 rest(0.f, -drop, 0.f);
  for (int i = 0; i < kSlideIterations && glm::length(rest) > kMinMove; ++i) {
    const float len = glm::length(rest);
    const Vec3 dir = rest / len;
    Hit hit;
    // Probe a little further than the drop, so standing within a hair of the floor counts.
    if (!Sweep(c, dir * (len + kGroundProbe), hit)) {
      c += rest;
      break;
    }
    c += dir * std::clamp(hit.distance - kBackOff, 0.f, len);
    Vec3 n = hit.normal;
    if (n.y > 0.f) flags |= kCollidedBelow;
    if (n.y < cosSlope && n.y > 0.f) n = SurfaceNormal(c, hit);
    if (n.y >= cosSlope) {  // a floor: stand on it
      standY = hit.point.y;
      break;
    }
    if (hit.distance >= len) break;  // only the probe touched
    // A steep face: slide down along it.
    rest = dir * (len - hit.distance);
    rest -= n * glm::dot(rest, n);
    if (rest.y >= 0.f) break;
  }
  return c;
}

Vec3 CharacterMover::MoveChunk(Vec3 c, const Vec3& d, uint32_t& flags) const {
  const Shape s = built_;
  const float footY = c.y - s.height * 0.5f - s.skin;
  const float climb = std::max(stepOffset, 0.f);
  const Vec3 side(d.x, 0.f, d.z);
  const bool walking = glm::dot(side, side) > kMinMove * kMinMove;
  const float rise = std::max(d.y, 0.f);
  const float fall = std::max(-d.y, 0.f);
  const Vec3 origin = c;
  const uint32_t flagsBefore = flags;

  auto attempt = [&](float lift) {
    c = origin;
    flags = flagsBefore;
    // Up: the move's own rise plus the step lift, as far as the ceiling allows.
    float liftDone = 0.f;
    if (rise + lift > 0.f) {
      Hit hit;
      float up = rise + lift;
      if (Sweep(c, Vec3(0.f, up, 0.f), hit)) {
        up = std::max(0.f, hit.distance - kBackOff);
        flags |= kCollidedAbove;
      }
      c.y += up;
      liftDone = std::max(0.f, up - rise);
    }
    if (walking) c = SlideSideways(c, side, footY, flags);
    // Down: give back the lift, then the move's own drop.
    float standY = -std::numeric_limits<float>::infinity();
    if (liftDone + fall > 0.f) c = SettleDown(c, liftDone + fall, flags, standY);
    return standY;
  };

  const float standY = attempt(walking ? climb : 0.f);
  // The lift carried the capsule onto the edge of something higher than a step: walk as if
  // there had been no lift.
  if (walking && climb > 0.f && standY > footY + climb + 0.01f) {
    attempt(0.f);
  } else if (walking && climb > 0.f && (flags & kCollidedSides)) {
    // The lift may have raised the capsule into something it passes under when it is not
    // lifted (a lintel just above its head): keep whichever way got further.
    const Vec3 lifted = c;
    const uint32_t liftedFlags = flags;
    auto progress = [&](const Vec3& p) { return glm::dot(Vec3(p.x - origin.x, 0.f, p.z - origin.z), side); };
    attempt(0.f);
    if (progress(c) <= progress(lifted) + kMinMove) {
      c = lifted;
      flags = liftedFlags;
    }
  }
  return c;
}

uint32_t CharacterMover::Move(const Vec3& displacement) {
  if (!isActiveAndEnabled()) {
    Log::Warning("CharacterMover.Move on " + (nodePtr() ? node().Path() : std::string("?")) +
                 ": the mover is not active");
    return kCollidedNone;
  }
  if (!Finite(displacement)) {
    Log::Warning("CharacterMover.Move on " + node().Path() + ": the displacement is not finite");
    return kCollidedNone;
  }
  Node& n = node();
  const Vec3 start = n.position();
  const Vec3 offset = n.rotation() * center;
  uint32_t flags = kCollidedNone;
  PhysicsWorld* w = PhysicsWorld::Of(scene());
  if (!w) {
    n.SetPosition(start + displacement);  // no world: nothing to collide with
  } else {
    EnsureShapes();
    if (!inWorld()) {
      n.SetPosition(start + displacement);
    } else {
      w->SyncTransforms();  // see where everything stands now, not at the last step
      Vec3 c = Depenetrate(start + offset, flags);
      const float len = glm::length(displacement);
      const float piece = std::max(built_.radius, 0.05f);
      const int pieces = std::clamp(static_cast<int>(std::ceil(len / piece)), 1, kMaxPieces);
      const Vec3 step = displacement / static_cast<float>(pieces);
      for (int i = 0; i < pieces; ++i) {
        const Vec3 before = c;
        c = MoveChunk(c, step, flags);
        // Fully blocked: the remaining pieces would be blocked the same way.
        if (glm::length(c - before) < kMinMove) break;
      }
      c = Depenetrate(c, flags);
      n.SetPosition(c - offset);
      SyncNow();
    }
  }
  flags_ = flags;
  const float dt = scene().time().deltaTime;
  velocity_ = dt > 0.f ? (n.position() - start) / dt : Vec3(0.f);
  return flags;
}

}  // namespace engine
