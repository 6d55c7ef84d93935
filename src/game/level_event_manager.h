#pragma once
// Holds the level being played and its rule object: installs a fresh rule object whenever the
// level switch runs, and steps it every physics step while the game runs. The rules' own
// routines (the flicker of "Level 0.7", the red fade of "Level Run") run on this component, so
// installing a new rule object ends them.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "records/content_model.h"
#include "game_base/manager.h"
#include "game/quarnel_level.h"
#include "game_base/update_order.h"

namespace quarnel {

class LevelEventManager : public Manager<LevelEventManager>, public engine::Inspectable {
 public:
  static constexpr const char* kName = "LevelEventManager";

  // ---- fields
  Level currentlevel;                   // the level whose rule object is installed (a copy)
  std::shared_ptr<QuarnelLevel> level;  // the installed rule object; none until the first SetLevel

  // ---- lifecycle
  int UpdateOrder() const override { return update_order::kLevelRules; }
  void AfterAwake() override;
  void FixedUpdate() override;
  void BeforeDestroy() override;

  // Stops the rules' routines and installs the rule class named by the level. A name without
  // a rule class leaves the previous rule object in place.
  static void SetLevel(const Level& level);
  // The installed rule object starts its rules; nothing when none is installed.
  static void StartLevel();
  // The rule class for a level name, or null for a name that has none.
  static std::unique_ptr<QuarnelLevel> RuleFor(const std::string& levelNumber);

  void Inspect(engine::FieldList& fields) override;

 private:
  struct RuleState;  // the rule classes' static fields, as script paths "Level0.bacteriaSpawn"
  std::shared_ptr<RuleState> ruleState_;
};

}  // namespace quarnel
