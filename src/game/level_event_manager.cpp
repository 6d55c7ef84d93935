/*
 * Ties the installed rule object to the running game. SetLevel picks it by level name, StartLevel
 * begins its rules, and FixedUpdate steps whatever is installed unless the game is paused. Call
 * SetLevel before StartLevel, which takes the grace time from the stored level. Three of the rule
 * classes also expose their static state to inspection between AfterAwake and BeforeDestroy.
 */
#include "game/level_event_manager.h"

#include "engine/core/scene.h"
#include "entities/entity_manager.h"
#include "game/game_manager.h"
#include "game/level0.h"
#include "game/level0_1.h"
#include "game/level0_7.h"
#include "game/level_run.h"

namespace quarnel {

namespace {
using InspectFn = void (*)(engine::FieldList&);
// Bridges a plain function to the Inspectable interface, since the rule classes' state is static
// and has no object to register.
struct StaticInspectable : engine::Inspectable {
  explicit StaticInspectable(InspectFn f) : fn(f) {}
  void Inspect(engine::FieldList& fields) override { fn(fields); }
  InspectFn fn;
};
}  // namespace

struct LevelEventManager::RuleState {
  StaticInspectable level0{&Level0::InspectState};
  StaticInspectable level0_7{&Level0_7::InspectState};
  StaticInspectable levelRun{&LevelRun::InspectState};
};

void LevelEventManager::AfterAwake() {
  ruleState_ = std::make_shared<RuleState>();
  engine::Inspection& i = scene().inspection();
  i.Register("Level0", &ruleState_->level0);
  i.Register("Level0_7", &ruleState_->level0_7);
  i.Register("LevelRun", &ruleState_->levelRun);
}

// Unregister gets the same pointers that AfterAwake registered, so ruleState_ must still be alive
// here.
void LevelEventManager::BeforeDestroy() {
  engine::Inspection& i = scene().inspection();
  i.Unregister("Level0", &ruleState_->level0);
  i.Unregister("Level0_7", &ruleState_->level0_7);
  i.Unregister("LevelRun", &ruleState_->levelRun);
}

void LevelEventManager::FixedUpdate() {
  if (GameManager::Paused()) return;
  if (level) level->Updating();
}

std::unique_ptr<QuarnelLevel> LevelEventManager::RuleFor(const std::string& levelNumber) {
  if (levelNumber == "Level 0") return std::make_unique<Level0>();
  if (levelNumber == "Level 0.1") return std::make_unique<Level0_1>();
  if (levelNumber == "Level 0.7") return std::make_unique<Level0_7>();
  if (levelNumber == "Level Run") return std::make_unique<LevelRun>();
  return nullptr;
}

void LevelEventManager::SetLevel(const Level& newLevel) {
  LevelEventManager* m = instance;
  if (!m) return;
  m->StopAllRoutines();
  // The level is stored even when RuleFor returns null, so currentlevel can name one level while
  // the previous rule object goes on running.
  m->currentlevel = newLevel;
  if (auto rule = RuleFor(newLevel.levelNumber)) m->level = std::move(rule);
}

void LevelEventManager::StartLevel() {
  if (!instance) return;
  // Grace time starts even when no rule object is installed.
  if (EntityManager* em = EntityManager::instance) em->StartGrace(instance->currentlevel.graceSeconds);
  if (instance->level) instance->level->StartLevel();
}

void LevelEventManager::Inspect(engine::FieldList& f) {
  f.AddReadOnly("currentlevel", [this] { return nlohmann::json(currentlevel); }, "record");
  f.AddReadOnly("level", [this] { return level ? std::string(level->ClassName()) : std::string(); }, "string");
  f.AddReadOnly("sanity", [this] { return level ? level->GetSanity() : 0.f; }, "float");
}

}  // namespace quarnel
