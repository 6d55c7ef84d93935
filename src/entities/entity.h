#pragma once
// What every hostile entity shares: perceiving the player, showing and hiding its body, its own
// positional sounds, the two ways it harms the player, and the frame of every physics step
// (FixedUpdate below), whose choice of a status routine each species makes in SpeciesStep. The
// walkers (Bacteria, Skin Stealer) and the stalkers (Lurker, Smiler) share the rest of the frame
// in their middle classes (walker.h, stalker.h).
//
// Node layout of an entity template: on the root the species component, a NavAgent and, for
// walkers, an Animator with "Speed"; a child "Audio" that receives the audio sources; a child
// "Model" holding the visible body.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "game_base/sound_record.h"
#include "game_base/update_order.h"

namespace engine {
class NavAgent;
class Animator;
}  // namespace engine

namespace quarnel {

class Entity : public engine::Component, public engine::Inspectable {
 public:
  int UpdateOrder() const override { return update_order::kEntities; }

  // ---- fields, in their declared order
  std::string entityName;              // authored display name; nothing reads it
  bool active = false;                 // takes part in the game: perceives, runs routines, may hunt
  bool hearsPlayerRunning = false;     // authored; nothing reads it
  float walkspeed = 1.f;               // units per second: searching, creeping
  float runspeed = 4.f;                // units per second: chasing
  float triggerRadius = 20.f;          // units: a facing entity sees the player within it
  bool colliderBetween = false;        // the sight line is blocked, or the player hides
  bool entityTurnedToPlayer = false;   // the player is in the entity's front half-space
  bool playerTurnedToEntity = false;   // the player looks within 55 degrees of the entity
  bool attackingPlayer = false;        // authored; nothing reads or writes it
  bool entitySeesPlayer = false;
  bool playerSeesEntity = false;
  bool playerHidden = false;           // copy of GameMechanics.hidden, taken while active
  float distance = 0.f;                // units from the player to the eye point (one unit above the feet)
  engine::NodeRef currentRoom;         // root of the placed room the entity stands in
  int32_t entityNumber = 0;            // spawn sequence number; 0 when never registered
  engine::NodeRef player;              // the node "Player"
  engine::Ref<engine::NavAgent> agent; // the entity's own navigation agent
  std::vector<SoundRecord> sounds;  // its own positional sound set
  engine::RoutineHandle activeRoutine; // the running status routine, empty when none

  // ---- the species frame, in every physics step: perceive; an inactive entity comes back when
  // far enough away (else its inactive step ends the frame); reach the navigation mesh; with no
  // status routine running, the agent on the mesh and the level's start grace over, the species
  // chooses one (SpeciesStep); then the rest of its step (AfterSpeciesStep).
  void FixedUpdate() final;

  // ---- shared operations
  void Initialize();
  void EntityAppearance(bool isActive, bool visible);
  void UpdateStatus();
  bool EnableAgent();
  void PlaySound(const std::string& name);
  void HitPlayer(int32_t damage);
  // A scare the player feels (a charge, a lunge, a scream).
  static void Scare();
  // `cause`: the string-table key the death screen names; empty for the species' own.
  void InstantKillPlayer(const std::string& cause = {});
  // The species' key for the death screen: "death_cause_" and the species.
  virtual std::string HarmCause() const { return "death_cause_unknown"; }

  // ---- constants of the perception model and the frame
  static constexpr float kEyeHeight = 1.f;           // units above the entity's position
  static constexpr float kFloorRayUnits = 1.f;
  static constexpr float kNoticeUnits = 15.f;        // sees the player whatever its facing
  static constexpr float kReappearUnits = 30.f;      // an inactive entity comes back this far away
  static constexpr float kAgentSearchUnits = 5.f;    // EnableAgent's reach to the navigation mesh
  static constexpr int kAreaMask = 1;                // the first area type only

  // Entity fields by name for scripts and the debug overlay; species add theirs.
  void Inspect(engine::FieldList& fields) override;
  std::string TypeName() const override { return "Entity"; }

 protected:
  Entity() = default;
  Entity(const Entity&) = default;

  // ---- what the species and their middle classes put into the frame
  // False for an entity that gave up: its steps do nothing until it is destroyed.
  virtual bool FrameRuns() const { return true; }
  // Whether an entity coming back shows its body at once.
  virtual bool ShowsBodyOnReappearing() const = 0;
  // The step of an entity that stays inactive.
  virtual void InactiveStep() {}
  // The choice of a status routine (into activeRoutine), when the frame allows one.
  virtual void SpeciesStep() = 0;
  // The end of every active step that reached the mesh, after the choice or without one.
  virtual void AfterSpeciesStep() {}

  // ---- pieces of the species frame
  // True while this entity holds the attacker slot.
  bool HoldsSlot() const;
  static bool SlotEmpty();
  // Step 3: an inactive entity far enough away, with the slot empty, comes back.
  void ReappearIfFar(bool visible);
  // Stops every playing source of the sound set.
  void StopAllSounds();
  bool ModelShown() const;
  void ShowModel(bool shown);
  engine::Animator* BodyAnimator() const;

  // ---- navigation helpers
  // The nearest mesh point within `radius` of `point` (area mask 1), if any.
  std::optional<engine::Vec3> NearestMeshPoint(const engine::Vec3& point, float radius) const;
  void SetDestination(const engine::Vec3& target);
  void StopAgent();  // destination := own position
  bool AgentHasPath() const;
  float AgentRemainingDistance() const;
  float AgentStoppingDistance() const;
  void SetAgentSpeed(float unitsPerSecond);
  void WarpAgent(const engine::Vec3& to);
  bool AgentOnMesh() const;
  bool AgentEnabled() const;
  engine::Vec3 PlayerPosition() const;
  engine::Vec3 PlayerForward() const;
  // The player's flashlight light is on (switched by the item, off with an empty battery).
  static bool PlayerFlashlightOn();
  // Tints the full-screen entity overlay.
  static void EntityEffect(const engine::Color& colour, float alpha);

  // The daily missions' reports of an encounter and of an escape.
  void ReportEncounter(const std::string& speciesName);
  void ReportEscape(const std::string& speciesName);
};

// Angle in degrees in [0, 180] between two vectors; 0 when their lengths' product is below 1e-15.
float AngleDegrees(const engine::Vec3& a, const engine::Vec3& b);

}  // namespace quarnel
