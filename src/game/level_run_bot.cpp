#include "game/level_run_bot.h"

#include "engine/app/app.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "game/game_manager.h"
#include "game/level_run.h"
#include "player/player_movement.h"
#include "player/player_walker.h"

namespace quarnel {

ChaseOutcome PlayChase(engine::App& app, ChaseBot bot, double limitSeconds) {
  ChaseOutcome out;
  engine::Scene& scene = app.scene();
  auto* input = engine::Input::Of(scene);
  GameManager* gm = GameManager::instance;
  if (!input || !gm || !PlayerMovement::instance) return out;
  engine::Node& player = PlayerMovement::instance->node();
  const double start = scene.time().gameTime;
  const float startX = player.position().x;
  PlayerWalker walker(scene);
  input->KeyDown("Left Shift");
  if (bot == ChaseBot::HoldForward) input->KeyDown("W");
  // A game that stands still (a card, a menu) without being over ends the run too, so a bot
  // never waits for ever: four times the frames the limit takes at 60 a second.
  const double frameLimit = limitSeconds * 60.0 * 4.0;
  for (double frame = 0; !app.quitting() && frame < frameLimit; ++frame) {
    if (gm->gamePaused) {
      out.caught = true;
      break;
    }
    if (scene.time().gameTime - start >= limitSeconds) break;
    if (bot == ChaseBot::Steer) {
      const engine::Vec3 p = player.position();
      walker.Steer(engine::Vec3(p.x - kChaseBotLookaheadUnits, p.y, 0.f));
    }
    app.RunFrame();
  }
  walker.Release();
  input->KeyUp("Left Shift");
  if (bot == ChaseBot::HoldForward) input->KeyUp("W");
  out.seconds = scene.time().gameTime - start;
  out.lead = LevelRun::distance;
  out.travelled = startX - player.position().x;
  return out;
}

}  // namespace quarnel
