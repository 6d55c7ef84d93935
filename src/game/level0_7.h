#pragma once
// "Level 0.7": now and then the lights flicker, by darkening the camera's colour filter and
// bringing it back, in one of three patterns; a flicker always ends on the filter it began with.
#include "engine/core/handle.h"
#include "engine/core/inspection.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "game/quarnel_level.h"

namespace engine {
class PostProcessing;
}

namespace quarnel {

class Level0_7 : public QuarnelLevel {
 public:
  static engine::Ref<engine::PostProcessing> cp;  // holds the colour filter of the camera's grading
  static engine::RoutineHandle lampsBlinking;     // the running flicker, or none

  static constexpr float kFlickerChancePerStep = 0.002f;
  static constexpr double kPauseAfterFlickerSeconds = 5.0;

  void StartLevel() override;
  void Updating() override;
  const char* ClassName() const override { return "Level0_7"; }

  // The flicker: the filter of step i (1-based) of a pattern, darkening towards black from
  // `old`; the number of steps of each pattern.
  static engine::Color FlickerStep(int pattern, int i, engine::Color old);
  static int FlickerSteps(int pattern);
  static engine::Routine LampsBlinking();

  static void InspectState(engine::FieldList& fields);
};

}  // namespace quarnel
