/*
 * Runs the part of each physics step that the hostile species have in common and holds the
 * operations their routines can call. FixedUpdate measures the player through UpdateStatus, lets a
 * parked entity return, gets the agent enabled and only then hands over to the species hooks. The
 * fields UpdateStatus writes are the shared state: ReappearIfFar and EntityLook read them instead
 * of measuring again. Initialize has to come first, since it finds the player and the agent the
 * rest works through.
 */
#include "entities/entity.h"

#include <algorithm>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/animator.h"
#include "entities/entity_manager.h"
#include "game_base/game_events.h"
#include "game_base/layers.h"
#include "game_base/player_state.h"
#include "game_base/profile_keys.h"
#include "game_base/scene_names.h"
#include "game_base/sound_player.h"

namespace quarnel {

using engine::Node;
using engine::Vec3;

// The clamp keeps rounding from pushing the cosine past 1, where acos returns NaN. A zero vector
// gives 0, so both turned tests in UpdateStatus come out false for a player exactly at the eye
// point.
float AngleDegrees(const Vec3& a, const Vec3& b) {
  const double la = glm::length(a), lb = glm::length(b);
  if (la * lb < 1e-15) return 0.f;
  const double c = std::clamp(static_cast<double>(glm::dot(a, b)) / (la * lb), -1.0, 1.0);
  return static_cast<float>(std::acos(c) * 180.0 / 3.14159265358979323846);
}

// ---- the species frame

void Entity::FixedUpdate() {
  if (!FrameRuns()) return;
  // Must come before ReappearIfFar, which decides on the distance measured here.
  UpdateStatus();
  if (!active) {
    ReappearIfFar(ShowsBodyOnReappearing());
    // Tested again because ReappearIfFar may just have set it; an entity that came back goes on
    // with the rest of this same step.
    if (!active) {
      InactiveStep();
      return;
    }
  }
  // With no mesh point in reach the step ends here, AfterSpeciesStep included, and the next
  // physics step tries again.
  if (!AgentEnabled() && !EnableAgent()) return;
  if (!activeRoutine && AgentOnMesh() && !EntityManager::GraceHolds()) SpeciesStep();
  AfterSpeciesStep();
}

// ---- shared operations

void Entity::Initialize() {
  player = scene().Find(scene_paths::kPlayer);
  agent = engine::Ref<engine::NavAgent>(GetComponent<engine::NavAgent>());
  if (Node* audio = node().FindChild(template_names::kAudio); audio && SoundPlayer::current())
    SoundPlayer::current()->BuildSources(audio, sounds);
  // An entity starts parked and hidden; ReappearIfFar brings it in once the player is 30 units
  // away and the attacker slot is empty.
  EntityAppearance(false, false);
}

// The two flags are independent: an entity can take part while its body is hidden. The animator
// follows the body, not the active flag.
void Entity::EntityAppearance(bool isActive, bool visible) {
  active = isActive;
  ShowModel(visible);
  if (engine::Animator* a = BodyAnimator()) a->SetEnabled(visible);
}

// Distance and currentRoom are refreshed for parked entities too, because ReappearIfFar and
// EntityManager::CheckRooms depend on them; the sight flags keep their last values until the
// entity is active. Without a player nothing changes, so a distance never measured stays 0 and the
// entity stays parked.
void Entity::UpdateStatus() {
  Node* p = player.get();
  if (!p) return;
  const Vec3 P = p->position();
  const Vec3 F = node().position();
  const Vec3 E = F + Vec3(0, kEyeHeight, 0);
  distance = glm::length(P - E);

  auto* physics = engine::PhysicsWorld::Of(scene());
  // One mask serves the floor ray and the sight line, so only colliders in it block sight.
  const engine::LayerMask roomLayer = layers::kRoomMask;
  if (physics) {
    // The room's root is two levels above the floor node that was hit. A miss keeps the last room.
    if (auto hit = physics->Raycast(F, Vec3(0, -1, 0), kFloorRayUnits, roomLayer); hit && hit->node) {
      Node* room = hit->node->parent() ? hit->node->parent()->parent() : nullptr;
      if (room && room != currentRoom.get()) currentRoom = room;
    }
  }
  if (!active) return;

  playerHidden = PlayerState::current() && PlayerState::current()->Hidden();
  const Vec3 D = E - P;
  bool blocked = false;
  if (physics && distance > 0.f) blocked = physics->Raycast(P, D, distance, roomLayer).has_value();
  colliderBetween = blocked || playerHidden;
  // D runs from the player to the entity, so facing the player means an angle of 90 or more, not
  // less. For the player's view 180 is looking straight at the eye point, and 125 allows 55
  // degrees off that.
  entityTurnedToPlayer = AngleDegrees(D, node().forward()) >= 90.f;
  playerTurnedToEntity = AngleDegrees(-D, p->forward()) >= 125.f;
  // With a triggerRadius of 20 and a clear line, a player 18 units in front is seen, 18 units
  // behind is not, and 12 units behind is. A radius below 15 therefore changes nothing.
  entitySeesPlayer = !colliderBetween && ((entityTurnedToPlayer && distance <= triggerRadius) || distance <= kNoticeUnits);
  playerSeesEntity = playerTurnedToEntity && !colliderBetween;
}

bool Entity::EnableAgent() {
  engine::NavAgent* a = agent.get();
  if (!a) return false;
  if (a->enabled()) return true;
  // The point found is only a test that the mesh is near; the warp below goes to the node's own
  // position, read before the agent is switched on.
  if (!NearestMeshPoint(node().position(), kAgentSearchUnits)) return false;
  const Vec3 here = node().position();
  a->SetEnabled(true);
  a->Warp(here);
  return true;
}

void Entity::PlaySound(const std::string& name) {
  auto it = std::find_if(sounds.begin(), sounds.end(), [&](const SoundRecord& s) { return s.soundName == name; });
  if (it == sounds.end()) {
    engine::Log::Warning("Sound " + name + " not found!");
    return;
  }
  SoundRecord& s = *it;
  const int n = static_cast<int>(s.clips.size());
  if (n == 0) return;
  engine::Random& rnd = random();
  // Drawing again until the index differs keeps a clip from playing twice running. With a single
  // clip the loop is skipped, as it could never end.
  int index = rnd.Range(0, n);
  while (n >= 2 && index == s.lastSound) index = rnd.Range(0, n);
  s.lastSound = index;
  engine::AudioSource* source = nullptr;
  // A shared source is loaded with the chosen clip; otherwise each clip plays from the source at
  // its own index.
  if (s.useOneSource) {
    source = s.sources.empty() ? nullptr : s.sources[0].get();
    if (source) source->SetClip(s.clips[index]);
  } else if (index < static_cast<int>(s.sources.size())) {
    source = s.sources[index].get();
  }
  // A source still sounding is left to finish, and then no event goes out either.
  if (source && !source->isPlaying()) {
    source->Play();
    game_events::Publish(game_events::EntitySoundPlayed{name, node().position(), s.maxDistance});
  }
}

// Sanity is read back after the change to choose the outcome: 75 damage takes 100 to 25 and plays
// the hit sound, while 70 ends below zero and publishes the kill. Exactly 0 does not kill.
void Entity::HitPlayer(int32_t damage) {
  PlayerState* m = PlayerState::current();
  if (!m) return;
  m->SetSanity(m->Sanity() - static_cast<float>(damage));
  if (m->Sanity() > 3.f)
    SoundPlayer::Play(sound_names::kPlayerHit, 0.f);
  else if (m->Sanity() < 0.f)
    game_events::Publish(game_events::PlayerKilled{HarmCause()});
}

void Entity::InstantKillPlayer(const std::string& cause) {
  PlayerState* m = PlayerState::current();
  if (!m) return;
  const int maximum = scene().prefs().GetInt(keys::kUpgradeSanity);
  // Only a player at or below a quarter of the maximum is killed. With a maximum of 100, sanity 26
  // drops to 0 and survives, while 25 is set to -100 and the event follows.
  m->SetSanity(m->Sanity() > maximum * 0.25f ? 0.f : -100.f);
  if (m->Sanity() < 0.f) game_events::Publish(game_events::PlayerKilled{cause.empty() ? HarmCause() : cause});
}

// ---- pieces of the species frame

bool Entity::HoldsSlot() const {
  EntityManager* em = EntityManager::instance;
  return em && em->attackingEntity.get() == this;
}

// Without a manager the slot counts as empty, so entities may still return, though HoldsSlot is
// then false for all of them.
bool Entity::SlotEmpty() {
  EntityManager* em = EntityManager::instance;
  return !em || !em->attackingEntity;
}

// While another entity holds the slot nobody returns, which keeps those parked that
// EntityManager::AddAttackingEntity switched off.
void Entity::ReappearIfFar(bool visible) {
  if (distance >= kReappearUnits && SlotEmpty()) EntityAppearance(true, visible);
}




void Entity::StopAllSounds() {
  for (auto& s : sounds)
    for (auto& src : s.sources)
      if (src && src->isPlaying()) src->Stop();
}

bool Entity::ModelShown() const {
  Node* m = node().FindChild(template_names::kModel);
  return m && m->activeSelf();
}

void Entity::ShowModel(bool shown) {
  if (Node* m = node().FindChild(template_names::kModel)) m->SetActive(shown);
}

engine::Animator* Entity::BodyAnimator() const { return GetComponent<engine::Animator>(); }

// ---- navigation helpers

std::optional<Vec3> Entity::NearestMeshPoint(const Vec3& point, float radius) const {
  auto* nav = engine::NavMeshWorld::Of(scene());
  if (!nav) return std::nullopt;
  return nav->SamplePosition(point, radius, kAreaMask);
}

void Entity::SetDestination(const Vec3& target) {
  if (engine::NavAgent* a = agent.get(); a && a->enabled()) a->SetDestination(target);
}

void Entity::StopAgent() {
  if (engine::NavAgent* a = agent.get(); a && a->enabled()) {
    a->SetDestination(node().position());
    a->ResetPath();
  }
}

bool Entity::AgentHasPath() const { return agent && agent->hasPath(); }
float Entity::AgentRemainingDistance() const { return agent ? agent->remainingDistance() : 0.f; }
float Entity::AgentStoppingDistance() const { return agent ? agent->stoppingDistance : 0.f; }
// Takes effect on a disabled agent too, unlike SetDestination and StopAgent, which skip it.
void Entity::SetAgentSpeed(float unitsPerSecond) {
  if (agent) agent->speed = unitsPerSecond;
}
void Entity::WarpAgent(const Vec3& to) {
  // A disabled agent cannot carry the node along, so the node is moved directly.
  if (engine::NavAgent* a = agent.get(); a && a->enabled()) a->Warp(to);
  else node().SetPosition(to);
}
bool Entity::AgentOnMesh() const { return agent && agent->isOnNavMesh(); }
bool Entity::AgentEnabled() const { return agent && agent->enabled(); }
// Without a player this is the entity's own position, so distances to it come out as 0.
Vec3 Entity::PlayerPosition() const { return player ? player->position() : node().position(); }
Vec3 Entity::PlayerForward() const { return player ? player->forward() : Vec3(0, 0, 1); }

bool Entity::PlayerFlashlightOn() {
  const PlayerState* m = PlayerState::current();
  return m && m->FlashlightOn();
}

void Entity::EntityEffect(const engine::Color& colour, float alpha) {
  game_events::Publish(game_events::EntityEffectShown{colour, alpha});
}

void Entity::ReportEncounter(const std::string& speciesName) {
  game_events::Publish(game_events::EntityMet{speciesName});
}

void Entity::ReportEscape(const std::string& speciesName) {
  game_events::Publish(game_events::EntityEscaped{speciesName});
}



// ---- inspection

void Entity::Inspect(engine::FieldList& f) {
  f.Add("entityName", entityName);
  f.Add("active", active);
  f.Add("hearsPlayerRunning", hearsPlayerRunning);
  f.Add("walkspeed", walkspeed);
  f.Add("runspeed", runspeed);
  f.Add("triggerRadius", triggerRadius);
  f.Add("colliderBetween", colliderBetween);
  f.Add("entityTurnedToPlayer", entityTurnedToPlayer);
  f.Add("playerTurnedToEntity", playerTurnedToEntity);
  f.Add("attackingPlayer", attackingPlayer);
  f.Add("entitySeesPlayer", entitySeesPlayer);
  f.Add("playerSeesEntity", playerSeesEntity);
  f.Add("playerHidden", playerHidden);
  f.Add("distance", distance);
  // References are shown as node paths, or null when empty.
  f.AddReadOnly("currentRoom", [this] { return currentRoom ? nlohmann::json(currentRoom->Path()) : nlohmann::json(nullptr); }, "node");
  f.Add("entityNumber", entityNumber);
  f.AddReadOnly("player", [this] { return player ? nlohmann::json(player->Path()) : nlohmann::json(nullptr); }, "node");
  f.AddReadOnly("sounds", [this] {
    nlohmann::json list = nlohmann::json::array();
    for (auto& s : sounds) list.push_back(s.soundName);
    return list;
  }, "list");
  // What a script can wait for: the entity's sounds with a source sounding now.
  f.AddReadOnly("soundsPlaying", [this] {
    nlohmann::json list = nlohmann::json::array();
    for (auto& s : sounds)
      if (std::any_of(s.sources.begin(), s.sources.end(), [](const auto& src) { return src && src->isPlaying(); }))
        list.push_back(s.soundName);
    return list;
  }, "list");
  f.AddReadOnly("agentSpeed", [this] { return agent ? agent->speed : 0.f; }, "float");
  f.AddReadOnly("agentHasPath", [this] { return AgentHasPath(); }, "bool");
  f.AddReadOnly("agentOnNavMesh", [this] { return AgentOnMesh(); }, "bool");
  f.AddReadOnly("modelShown", [this] { return ModelShown(); }, "bool");
}

}  // namespace quarnel
