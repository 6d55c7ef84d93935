#pragma once
// "Level Run": a chase. A group of pursuers starts 50 units behind the player (at world x = 50)
// and advances along -x at the level's chase speed; the screen warms from black to pulsing red,
// a white glare grows as the group closes in, it screams when the player looks back, sanity
// follows the distance, the group kills within 3 units, and every 50 seconds of the level's
// music earn a galactic slushie.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/inspection.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "game/quarnel_level.h"

namespace engine {
class AudioSource;
class Node;
class PostProcessing;
}  // namespace engine

namespace quarnel {

class LevelRun : public QuarnelLevel {
 public:
  // ---- state, all static
  static engine::Ref<engine::PostProcessing> cp;  // the camera's grading; none until the first StartLevel
  static const engine::Color dark, darkRed, red, brightRed;  // the palette (brightRed is unused)
  static engine::RoutineHandle fadeRoutine;       // the colour routine of this entry into the level
  static bool fadeRoutineSet;                     // fadeRoutine was started (it stays set once it ends)
  static engine::NodeRef levelRunEntities;        // the pursuing group, "Entities/LevelRunEntities"
  static std::vector<engine::Ref<engine::AudioSource>> entitySounds;  // the group's screams
  static float distance;                          // |player x - group x| at the last physics step, units
  // The level's music loops: the seconds of it heard since StartLevel count the slushies, so
  // each pass pays on. Its position at the last step tells when it began again.
  static int musicLoops;                          // times the track began again
  static float musicPosition;                     // its playback position at the last step, seconds

  static constexpr float kGroupStartX = 50.f;      // world x of the group at the start
  static constexpr float kKillDistance = 3.f;      // the group catches the player
  static constexpr float kGlareDistance = 10.f;    // the glare is set within this distance
  static constexpr float kSecondsPerSlushie = 50.f;  // of the level's music

  // ---- the rules
  void StartLevel() override;
  void Updating() override;
  float GetSanity() override;
  const char* ClassName() const override { return "LevelRun"; }

  static void CheckSlushies();
  // Seconds of the level's music heard since StartLevel, every pass of the loop counted.
  static double MusicSeconds();
  static void CheckRotation();
  // One of the group's screams, at random, captioned as the entities' sounds are.
  static void Scream();
  static engine::Routine FadeToRed();

  // How far the group moves in one physics step: the level's chase speed times the step length.
  static float AdvancePerStep();
  // The glare's alpha at a distance: 0 from 6 units out, rising to 0.125 at 3.
  static float GlareAlpha(float distanceUnits);
  // What the player sees of the glare: over the red a white of 0.04 is lost, so the chase draws
  // its own haze from the glare distance in, unmistakable by 5 units (ChaseGlare below). The
  // rules' glare above stays as it is, on the entity effect. The screens draw it (ui/chase_glare.h).
  static constexpr float kShownGlareMost = 0.5f;  // alpha at the killing distance
  static float ShownGlare(float distanceUnits);

  static void InspectState(engine::FieldList& fields);
};

}  // namespace quarnel
