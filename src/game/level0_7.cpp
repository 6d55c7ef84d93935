/*
 * Flickers the lights by writing the camera's colour filter from a routine. Updating rolls a
 * chance while no flicker is running and starts LampsBlinking on the level event manager; the
 * routine picks a pattern, asks FlickerStep for the filter of each physics step and restores the
 * saved one. The static handle is the lock between the two: the routine empties it when it is
 * done.
 */
#include "game/level0_7.h"

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/render/post_processing.h"
#include "game/level_event_manager.h"
#include "player/player_movement.h"

namespace quarnel {

using engine::Color;
using engine::LerpColor;

engine::Ref<engine::PostProcessing> Level0_7::cp;
engine::RoutineHandle Level0_7::lampsBlinking;

namespace {
const Color kBlack(0.f, 0.f, 0.f, 1.f);

// The grading on the player's first child, the camera; null when the player or it is missing.
engine::PostProcessing* CameraGrading() {
  PlayerMovement* pm = PlayerMovement::instance;
  engine::Node* cam = pm ? pm->node().child(0) : nullptr;
  return cam ? cam->GetComponent<engine::PostProcessing>() : nullptr;
}
}  // namespace

void Level0_7::StartLevel() {
  // A routine that was stopped midway never reaches the line that empties the handle, so a new
  // entry into the level empties it here; a handle left set would keep Updating from starting a
  // flicker.
  lampsBlinking = engine::RoutineHandle();
  cp = CameraGrading();
}

void Level0_7::Updating() {
  LevelEventManager* lem = LevelEventManager::instance;
  if (lampsBlinking || !lem) return;
  // At 0.002 a step, a flicker starts after some 500 eligible steps on average.
  if (engine::Scene* s = engine::Scene::current(); s && s->random().Value() <= kFlickerChancePerStep)
    lampsBlinking = lem->StartRoutine(LampsBlinking());
}

int Level0_7::FlickerSteps(int pattern) {
  switch (pattern) {
    case 0: return 15;
    case 1: return 10;
    default: return 16;
  }
}

Color Level0_7::FlickerStep(int pattern, int i, Color old) {
  const float f = static_cast<float>(i);
  switch (pattern) {
    case 0:  // dark and back, twice
      // Traced for pattern 0: step 5 has weight 1 and is black, step 6 is a fifth of the way back,
      // step 12 is black again, and step 15 has weight 1 and is the old filter.
      if (i <= 5) return LerpColor(old, kBlack, f / 5.f);
      if (i <= 10) return LerpColor(kBlack, old, (f - 5.f) / 5.f);
      if (i <= 12) return LerpColor(old, kBlack, (f - 10.f) / 2.f);
      return LerpColor(kBlack, old, (f - 12.f) / 3.f);
    case 1:  // dark and back, once
      if (i <= 7) return LerpColor(old, kBlack, f / 7.f);
      return LerpColor(kBlack, old, (f - 7.f) / 3.f);
    default:  // down to half, a held second, down to half again
      if (i <= 7) return LerpColor(old, kBlack, f / 14.f);
      if (i <= 11) return LerpColor(kBlack, old, (f - 5.f) / 4.f);
      if (i <= 14) return LerpColor(old, kBlack, (f - 11.f) / 6.f);
      return LerpColor(kBlack, old, (f - 13.f) / 2.f);
  }
}

engine::Routine Level0_7::LampsBlinking() {
  engine::Scene* s = engine::Scene::current();
  if (!cp || !s) {
    lampsBlinking = engine::RoutineHandle();
    co_return;
  }
  // Read before the first write. Every step blends from this saved colour, so the darkening does
  // not build on itself.
  const Color old = cp->grading.colorFilter;
  const int pattern = s->random().Range(0, 3);
  const int steps = FlickerSteps(pattern);
  for (int i = 1; i <= steps; ++i) {
    if (cp) cp->grading.colorFilter = FlickerStep(pattern, i, old);
    if (pattern == 2 && i == 11) co_await engine::WaitSeconds{1.0};
    co_await engine::NextPhysicsStep{};
  }
  if (cp) cp->grading.colorFilter = old;
  // The handle stays set during this pause, which keeps Updating from rolling for a new flicker
  // until it is over.
  co_await engine::WaitSeconds{kPauseAfterFlickerSeconds};
  lampsBlinking = engine::RoutineHandle();
}

void Level0_7::InspectState(engine::FieldList& f) {
  f.AddReadOnly("lampsBlinking", [] { return static_cast<bool>(lampsBlinking); }, "bool");
  f.AddReadOnly("colorFilter", [] {
    if (!cp) return nlohmann::json(nullptr);
    const Color c = cp->grading.colorFilter;
    return nlohmann::json::array({c.r, c.g, c.b, c.a});
  }, "color");
}

}  // namespace quarnel
