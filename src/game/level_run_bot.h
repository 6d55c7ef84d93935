#pragma once
// Two bots that play "Level Run", to measure how much the chase asks of a player: one holds
// forward and run and never steers; the other runs along the navigation mesh toward a point far
// ahead along -x, steering round what stands in the way as the `walk` command does. Both play
// through the real game's input, so they meet the same collisions and the same crowd a player
// does. Used by the chase's tests and its benchmark.
namespace engine {
class App;
}

namespace quarnel {

enum class ChaseBot { HoldForward, Steer };

struct ChaseOutcome {
  double seconds = 0;  // game time from the call to the catch, or the limit when never caught
  bool caught = false;
  float lead = 0;       // units between the player and the crowd at the end
  float travelled = 0;  // units gained along -x
};

// Plays the running "Level Run" game of `app` with `bot` for at most `limitSeconds` of game
// time (and four times the frames that takes at 60 a second), frame by frame, and lets go of
// the input at the end.
ChaseOutcome PlayChase(engine::App& app, ChaseBot bot, double limitSeconds);

// How far ahead along -x the steering bot aims: past the next room's far end would be off the
// live mesh, within it the walk always has somewhere to go.
inline constexpr float kChaseBotLookaheadUnits = 40.f;

}  // namespace quarnel
