/*
 * Runs the chase step by step. StartLevel rebuilds the group, its screams and the music count;
 * Updating then measures the distance, moves the group, shows the glare or kills by that distance,
 * and checks the slushies and the look back. Sanity reads the same static distance. The colour
 * fade runs beside this as a routine on the LevelEventManager. StartLevel must come first, because
 * Updating returns without camera grading or a group.
 */
#include "game/level_run.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/render/post_processing.h"
#include "engine/ui/image.h"
#include "game/game_manager.h"
#include "game_base/profile_keys.h"
#include "game/level_event_manager.h"
#include "game_base/game_events.h"
#include "game_base/scene_names.h"
#include "player/game_mechanics.h"
#include "player/player_movement.h"

namespace quarnel {

using engine::Color;
using engine::LerpColor;
using engine::Node;

engine::Ref<engine::PostProcessing> LevelRun::cp;
const Color LevelRun::dark(15.f / 255.f, 9.f / 255.f, 9.f / 255.f, 0.f);
const Color LevelRun::darkRed(41.f / 255.f, 15.f / 255.f, 15.f / 255.f, 0.f);
const Color LevelRun::red(94.f / 255.f, 12.f / 255.f, 12.f / 255.f, 0.f);
const Color LevelRun::brightRed(212.f / 255.f, 57.f / 255.f, 57.f / 255.f, 0.f);
engine::RoutineHandle LevelRun::fadeRoutine;
bool LevelRun::fadeRoutineSet = false;
engine::NodeRef LevelRun::levelRunEntities;
std::vector<engine::Ref<engine::AudioSource>> LevelRun::entitySounds;
float LevelRun::distance = 0.f;
int LevelRun::musicLoops = 0;
float LevelRun::musicPosition = 0.f;

namespace {
const Color kBlack(0.f, 0.f, 0.f, 1.f);

Node* PlayerNode() { return PlayerMovement::instance ? &PlayerMovement::instance->node() : nullptr; }

void SetFilter(const Color& c) {
  if (LevelRun::cp) LevelRun::cp->grading.colorFilter = c;
}
}  // namespace

// Sources that no longer exist are dropped before the draw, so the random index lands on a live
// one; with none left nothing is played or captioned.
void LevelRun::Scream() {
  std::vector<engine::AudioSource*> live;
  for (auto& s : entitySounds)
    if (s) live.push_back(s.get());
  engine::Scene* scene = engine::Scene::current();
  if (live.empty() || !scene) return;
  engine::AudioSource* scream = live[static_cast<size_t>(scene->random().Range(0, static_cast<int>(live.size())))];
  scream->Play();
  game_events::Publish(game_events::EntitySoundPlayed{sound_names::kLevelRunScreams, scream->node().position(), scream->maxDistance});
}

float LevelRun::AdvancePerStep() {
  engine::Scene* s = engine::Scene::current();
  const LevelEventManager* lem = LevelEventManager::instance;
  if (!s || !lem) return 0.f;
  return lem->currentlevel.chaseSpeed * s->time().fixedDeltaTime;
}

float LevelRun::GlareAlpha(float d) { return std::clamp((6.f - d) / 24.f, 0.f, 1.f); }

float LevelRun::ShownGlare(float d) {
  // Faint at the glare distance, then faster: a player sees it coming before it blinds.
  const float closing = std::clamp((kGlareDistance - d) / (kGlareDistance - kKillDistance), 0.f, 1.f);
  // At 5 units closing is 5/7, about 0.71, and its square times 0.5 gives 0.255; from 10 units out
  // it is 0.
  return kShownGlareMost * closing * closing;
}

void LevelRun::StartLevel() {
  engine::Scene* s = engine::Scene::current();
  LevelEventManager* lem = LevelEventManager::instance;
  if (!s || !lem) return;
  // Clearing the handle does not end a running fade; SetLevel does that through StopAllRoutines.
  // The cleared flag lets the next Updating start a new one.
  fadeRoutine = engine::RoutineHandle();
  fadeRoutineSet = false;

  Node* player = PlayerNode();
  Node* cam = player ? player->child(0) : nullptr;
  // The grading is looked up on the player's first child. Without it Updating returns at its first
  // line, so the group neither advances nor kills.
  cp = cam ? cam->GetComponent<engine::PostProcessing>() : nullptr;
  SetFilter(dark);

  Node* entities = s->Find(scene_paths::kEntities);
  if (!entities) entities = s->CreateNode(scene_paths::kEntities);
  Node* group = s->CreateNode("LevelRunEntities", entities);
  group->SetPosition(engine::Vec3(kGroupStartX, 0.f, 0.f));
  group->SetRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
  levelRunEntities = group;
  // The last chase's closing distance must not reach the meters before the first step measures.
  distance = player ? std::fabs(player->position().x - kGroupStartX) : kGroupStartX;

  entitySounds.clear();
  // Just the first entity of the level's record is cloned. Without one the group still advances
  // and kills, but entitySounds stays empty and Scream does nothing.
  if (!lem->currentlevel.entities.empty() && lem->currentlevel.entities.front()) {
    Node* clone = s->Instantiate(*lem->currentlevel.entities.front(), group);
    clone->SetLocalPosition(engine::Vec3(0.f));
    if (Node* audio = clone->FindChild(template_names::kAudio))
      for (auto& c : audio->components())
        if (auto* src = dynamic_cast<engine::AudioSource*>(c.get())) entitySounds.emplace_back(src);
  }
  Scream();
  musicLoops = 0;
  musicPosition = 0.f;
  AudioManager::Play(sound_names::kLevelRunMusic, 1.f);
}

void LevelRun::Updating() {
  if (!cp) return;
  Node* player = PlayerNode();
  Node* group = levelRunEntities.get();
  if (!player || !group) return;  // the group was deleted with the entities
  // Measured before the move below, so the distance used in this step leaves out the group's
  // latest advance.
  distance = std::fabs(player->position().x - group->position().x);
  group->SetPosition(group->position() - engine::Vec3(AdvancePerStep(), 0.f, 0.f));
  if (!fadeRoutineSet && LevelEventManager::instance) {
    fadeRoutineSet = true;
    fadeRoutine = LevelEventManager::instance->StartRoutine(FadeToRed());
  }
  // The effect is published from 10 units in, although its alpha stays 0 until 6. The kill test
  // sits inside, which works as long as kKillDistance is not above kGlareDistance.
  if (distance <= kGlareDistance) {
    game_events::Publish(game_events::EntityEffectShown{Color(1.f, 1.f, 1.f, 1.f), GlareAlpha(distance)});
    if (distance <= kKillDistance) {
      if (GameManager* gm = GameManager::instance) {
        gm->deathCause = "death_cause_crowd";
        gm->PlayerDied();
      }
    }
  }
  CheckSlushies();
  CheckRotation();
}

double LevelRun::MusicSeconds() {
  engine::AudioSource* music = AudioManager::currentMusic.get();
  if (!music) return 0.0;
  const double length = music->clip() ? music->clip()->length() : 0.0;
  // Two restarts of a 120 s track plus a position of 15 s make 255 s. Without a clip the length
  // counts as 0 and just the position remains.
  return musicLoops * length + music->time();
}

void LevelRun::CheckSlushies() {
  engine::AudioSource* music = AudioManager::currentMusic.get();
  GameMechanics* meters = GameMechanics::instance;
  engine::Scene* s = engine::Scene::current();
  if (!music || !meters || !s) return;
  // A looping track falls back to its start; a step spans far less than a pass, so a position
  // behind the last one is the loop beginning again, not a seek.
  const float position = music->time();
  if (music->loop && position < musicPosition) ++musicLoops;
  musicPosition = position;
  // At 255 s n is 5. A step pays at most one slushie, so a count of 3 catches up over two steps,
  // and a count already at n or above gets nothing.
  const int n = static_cast<int>(MusicSeconds() / kSecondsPerSlushie);
  if (n <= meters->galacticSlushies) return;
  meters->galacticSlushies = AddSaturated(meters->galacticSlushies, 1);
  engine::Prefs& prefs = s->prefs();
  prefs.SetInt(keys::kGalacticSlushie, AddSaturated(prefs.GetInt(keys::kGalacticSlushie), 1));
}

void LevelRun::CheckRotation() {
  Node* player = PlayerNode();
  if (!player) return;
  // Read back from the rotation, a yaw carries float noise of some 1e-5 degrees; the bounds
  // must hold for the yaw the player was turned to, so a thousandth of a degree decides.
  const float yaw = std::round(engine::ToEulerDegrees(player->rotation()).y * 1000.f) / 1000.f;
  // The bounds are exclusive: a player turned to 45 degrees whose yaw reads back as 45.00001 is
  // rounded to 45 and does not count. Written as a negation, the test also returns for NaN.
  if (!(yaw > 45.f && yaw < 135.f)) return;
  for (auto& s : entitySounds)
    if (s && s->isPlaying()) return;
  Scream();
}

float LevelRun::GetSanity() {
  // The factor is 1 from 50 units out, 0.5 at 26 and 0 from 2 down, so a base of 100 gives 50 at
  // 26 units.
  return QuarnelLevel::GetSanity() * std::clamp((distance - 2.f) / 48.f, 0.f, 1.f);
}

// Apart from the 6 second wait, progress is counted in physics steps: 25 from black to dark, 75 to
// red, then 200 pulses of 20 steps. Each blend counts from 1, so its last step is exactly the
// target colour and the next phase starts there without a jump. After the last pulse the filter
// stays red.
engine::Routine LevelRun::FadeToRed() {
  for (int i = 1; i <= 25; ++i) {
    SetFilter(LerpColor(kBlack, dark, i / 25.f));
    co_await engine::NextPhysicsStep{};
  }
  co_await engine::WaitSeconds{6.0};
  for (int j = 1; j <= 75; ++j) {
    SetFilter(LerpColor(dark, red, j / 75.f));
    co_await engine::NextPhysicsStep{};
  }
  for (int pulse = 0; pulse < 200; ++pulse) {
    for (int k = 1; k <= 10; ++k) {
      SetFilter(LerpColor(red, darkRed, k / 10.f));
      co_await engine::NextPhysicsStep{};
    }
    for (int l = 1; l <= 10; ++l) {
      SetFilter(LerpColor(darkRed, red, l / 10.f));
      co_await engine::NextPhysicsStep{};
    }
  }
}

void LevelRun::InspectState(engine::FieldList& f) {
  f.AddReadOnly("distance", [] { return distance; }, "float");
  f.AddReadOnly("advancePerStep", [] { return AdvancePerStep(); }, "float");
  f.AddReadOnly("levelRunEntities", [] { return levelRunEntities ? levelRunEntities->Path() : std::string(); }, "node");
  f.AddReadOnly("entitySounds", [] { return entitySounds.size(); }, "int");
  f.AddReadOnly("musicSeconds", [] { return MusicSeconds(); }, "float");
  f.AddReadOnly("fadeRoutine", [] { return static_cast<bool>(fadeRoutine); }, "bool");
  f.AddReadOnly("colorFilter", [] {
    if (!cp) return nlohmann::json(nullptr);
    const Color c = cp->grading.colorFilter;
    return nlohmann::json::array({c.r, c.g, c.b, c.a});
  }, "color");
  // Reads the alpha from the scene's image, not from GlareAlpha, so it reports what the effect
  // holds now; 0 when the node or its image is missing.
  f.AddReadOnly("glare", [] {
    engine::Scene* s = engine::Scene::current();
    Node* n = s ? s->Find(scene_paths::kEntityEffect) : nullptr;
    auto* img = n ? n->GetComponent<engine::Image>() : nullptr;
    return img ? img->color.a : 0.f;
  }, "float");
  f.AddReadOnly("shownGlare", [] {
    engine::Scene* s = engine::Scene::current();
    Node* n = s ? s->Find(scene_paths::kChaseGlare) : nullptr;
    auto* img = n ? n->GetComponent<engine::Image>() : nullptr;
    return img ? img->color.a : 0.f;
  }, "float");
  f.AddReadOnly("screaming", [] {
    for (auto& s : entitySounds)
      if (s && s->isPlaying()) return true;
    return false;
  }, "bool");
}

}  // namespace quarnel
