#include "engine/nav/nav_agent.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

const Vec3 kPlaceExtents(1.f, 2.f, 1.f);  // how far from the mesh a node may be and still be placed on it
constexpr float kArrived = 1e-3f;         // units: this close to the stopping point counts as there
constexpr int kMaxVisited = 16;

float PathLength(const std::vector<Vec3>& corners) {
  float sum = 0;
  for (size_t i = 1; i < corners.size(); ++i) sum += glm::distance(corners[i - 1], corners[i]);
  return sum;
}

// After moving from the corridor's first polygon through `visited`, make the corridor start at
// the polygon the agent is on now. False when the move ended off the corridor: on a line that
// runs along polygon edges the move may slip into a neighbour the corridor does not hold, and a
// corridor merged back through it would lead the agent back to the edge, to and fro for ever.
bool MergeCorridorStart(std::vector<uint32_t>& corridor, const dtPolyRef* visited, int nvisited) {
  int onPath = -1, onVisited = -1;
  for (int i = static_cast<int>(corridor.size()) - 1; i >= 0 && onPath < 0; --i)
    for (int j = nvisited - 1; j >= 0; --j)
      if (corridor[i] == visited[j]) {
        onPath = i;
        onVisited = j;
      }
  if (onPath < 0 || onVisited != nvisited - 1) return false;
  std::vector<uint32_t> merged;
  merged.reserve(static_cast<size_t>(nvisited - onVisited) + corridor.size() - static_cast<size_t>(onPath));
  for (int k = nvisited - 1; k >= onVisited; --k) merged.push_back(visited[k]);
  merged.insert(merged.end(), corridor.begin() + onPath + 1, corridor.end());
  corridor = std::move(merged);
  return true;
}

}  // namespace

NavAgent::NavAgent(const NavAgent& o)
    : Behaviour(o),
      speed(o.speed),
      acceleration(o.acceleration),
      angularSpeed(o.angularSpeed),
      stoppingDistance(o.stoppingDistance),
      autoBraking(o.autoBraking),
      updateRotation(o.updateRotation),
      isStopped(o.isStopped),
      areaMask(o.areaMask) {}

NavAgent::~NavAgent() {
  if (world_) world_->Unregister(this);
}

// ---- lifecycle

void NavAgent::OnEnable() {
  if (world_) return;
  world_ = NavMeshWorld::Of(scene());
  if (!world_) return;
  world_->Register(this);
  Place(node().position());
}

void NavAgent::OnDisable() {
  if (world_) world_->Unregister(this);
  Detach();
}

void NavAgent::Detach() {
  world_ = nullptr;
  polyRef_ = 0;
  ResetPath();
  velocity_ = Vec3(0.f);
}

bool NavAgent::Place(const Vec3& around) {
  meshVersion_ = world_->version();
  Vec3 nearest;
  polyRef_ = Finite(around) ? world_->NearestPoly(around, kPlaceExtents, areaMask, &nearest) : 0;
  if (!polyRef_) return false;
  position_ = nearest;
  WriteNode(position_);
  return true;
}

void NavAgent::WriteNode(const Vec3& pos) {
  node().SetPosition(pos);
  writtenVersion_ = node().transformVersion();
}

// ---- driving

bool NavAgent::SetDestination(const Vec3& target) {
  if (!Finite(target)) {
    Log::Warning("NavAgent.SetDestination on " + node().Path() + ": the target is not finite");
    return false;
  }
  if (!world_ || !isActiveAndEnabled()) return false;
  if (!polyRef_) {
    ResetPath();
    wanted_ = target;
    wantsDestination_ = true;
    return false;
  }
  return Plan(target);
}

bool NavAgent::Plan(const Vec3& target) {
  // A new destination keeps the agent's pace: a chaser that re-aims every step must not stop
  // dead and accelerate again each time.
  const float pace = currentSpeed_;
  ResetPath();
  Vec3 end;
  bool complete = false;
  if (!world_->PlanCorridor(polyRef_, position_, target, areaMask, corridor_, end, complete)) {
    corridor_.clear();
    return false;
  }
  destination_ = end;
  pathComplete_ = complete;
  hasPath_ = true;
  currentSpeed_ = pace;
  RefreshCorners();
  if (remaining_ <= stoppingDistance + kArrived) Arrive();
  return true;
}

void NavAgent::RefreshCorners() {
  world_->StraightPath(position_, destination_, corridor_, corners_);
  remaining_ = PathLength(corners_);
}

void NavAgent::Arrive() {
  hasPath_ = false;
  corridor_.clear();
  corners_.clear();
  remaining_ = 0.f;
  currentSpeed_ = 0.f;
  velocity_ = Vec3(0.f);
}

void NavAgent::ResetPath() {
  Arrive();
  wantsDestination_ = false;
  pathComplete_ = false;
}

bool NavAgent::Warp(const Vec3& position) {
  if (!Finite(position)) {
    Log::Warning("NavAgent.Warp on " + node().Path() + ": the position is not finite");
    return false;
  }
  ResetPath();
  if (!world_ || !isActiveAndEnabled()) {
    node().SetPosition(position);
    return false;
  }
  if (Place(position)) return true;
  WriteNode(position);
  return false;
}

// ---- the Navigation stage

void NavAgent::Step(float dt) {
  if (!world_) return;
  const dtNavMesh* mesh = world_->detourMesh();

  // Someone else moved the node: follow it, keeping the path's end.
  if (node().transformVersion() != writtenVersion_) {
    const bool wants = hasPath_ || wantsDestination_;
    const Vec3 target = hasPath_ ? destination_ : wanted_;
    writtenVersion_ = node().transformVersion();
    if (Place(node().position())) {
      if (wants) Plan(target);
    } else {
      ResetPath();
      wantsDestination_ = wants;
      wanted_ = target;
    }
  }

  // Tiles were swapped: stay on the mesh if it is still there, else report off-mesh and stop.
  if (world_->version() != meshVersion_) {
    meshVersion_ = world_->version();
    if (polyRef_ && !mesh->isValidPolyRef(polyRef_) && !Place(position_)) {
      ResetPath();
      velocity_ = Vec3(0.f);
      return;
    }
    if (!polyRef_ && Place(node().position()) && wantsDestination_) Plan(wanted_);
    if (hasPath_ &&
        std::any_of(corridor_.begin(), corridor_.end(), [mesh](uint32_t ref) { return !mesh->isValidPolyRef(ref); }))
      Plan(destination_);
  }

  if (!polyRef_ || !hasPath_ || isStopped || dt <= 0.f) {
    velocity_ = Vec3(0.f);
    if (!hasPath_ || isStopped) currentSpeed_ = 0.f;
    return;
  }
  RefreshCorners();
  if (corners_.size() < 2 || remaining_ <= stoppingDistance + kArrived) {
    Arrive();
    return;
  }

  // Speed: accelerate towards the top speed, brake so as to stop at the stopping point.
  const float left = remaining_ - stoppingDistance;
  float wantedSpeed = std::max(speed, 0.f);
  if (autoBraking && acceleration > 0.f) wantedSpeed = std::min(wantedSpeed, std::sqrt(2.f * acceleration * left));
  if (acceleration <= 0.f || wantedSpeed < currentSpeed_)
    currentSpeed_ = wantedSpeed;
  else
    currentSpeed_ = std::min(wantedSpeed, currentSpeed_ + acceleration * dt);
  float budget = std::min(currentSpeed_ * dt, left);

  // Walk the corners, each leg constrained to the mesh surface.
  dtQueryFilter filter;
  world_->FillFilter(areaMask, filter);
  dtNavMeshQuery* query = world_->detourQuery();
  Vec3 pos = position_;
  Vec3 heading(0.f);
  float moved = 0.f;
  bool replan = false;
  for (size_t i = 1; i < corners_.size() && budget > 1e-6f; ++i) {
    const Vec3 leg = corners_[i] - pos;
    const float d = glm::length(leg);
    if (d < 1e-6f) continue;
    const float take = std::min(d, budget);
    const Vec3 goal = pos + leg * (take / d);
    float result[3];
    dtPolyRef visited[kMaxVisited];
    int nvisited = 0;
    if (!dtStatusSucceed(
            query->moveAlongSurface(polyRef_, &pos.x, &goal.x, &filter, result, visited, &nvisited, kMaxVisited)) ||
        nvisited == 0)
      break;
    if (glm::dot(heading, heading) == 0.f) heading = leg / d;
    const Vec3 reached(result[0], result[1], result[2]);
    const float step = glm::distance(reached, pos);
    moved += step;
    budget -= take;
    pos = reached;
    if (!MergeCorridorStart(corridor_, visited, nvisited)) {
      polyRef_ = visited[nvisited - 1];
      replan = true;
      break;
    }
    polyRef_ = corridor_.front();
    if (step < take * 0.5f) break;  // held up by an edge the straight path did not foresee
  }
  float h;
  if (dtStatusSucceed(query->getPolyHeight(polyRef_, &pos.x, &h))) pos.y = h;
  velocity_ = (pos - position_) / dt;
  position_ = pos;
  if (updateRotation) TurnTowards(heading, dt);
  WriteNode(pos);
  if (replan) {
    // From where it stands now, without losing its pace.
    const float pace = currentSpeed_;
    const Vec3 v = velocity_;
    Plan(destination_);
    if (hasPath_) currentSpeed_ = pace;
    velocity_ = v;
    return;
  }
  remaining_ = std::max(0.f, remaining_ - moved);
  if (hasPath_ && remaining_ <= stoppingDistance + kArrived) {
    const Vec3 v = velocity_;
    Arrive();
    velocity_ = v;  // it did move this frame
  }
}

void NavAgent::TurnTowards(const Vec3& dir, float dt) {
  if (dir.x * dir.x + dir.z * dir.z < 1e-12f) return;
  const Vec3 f = node().forward();
  const float current = glm::degrees(std::atan2(f.x, f.z));
  const float target = glm::degrees(std::atan2(dir.x, dir.z));
  float delta = std::remainder(target - current, 360.f);
  const float maxTurn = std::max(angularSpeed, 0.f) * dt;
  delta = std::clamp(delta, -maxTurn, maxTurn);
  node().SetRotation(glm::angleAxis(glm::radians(current + delta), Vec3(0, 1, 0)));
}

}  // namespace engine
