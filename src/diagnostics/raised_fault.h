#pragma once
// A fault on demand, for scripts and tests that show the recovery from unhandled errors: the
// script command
//
//   raise TEXT
//
// makes a component throw an exception with that text from its Update in the next frame. Updates
// run in every frame, also in menus and while the game is paused, so the fault arrives there too,
// and it takes the same way as any real fault: the engine catches it and logs it as an exception.
#include <deque>
#include <string>

#include "engine/core/component.h"

namespace quarnel {

class RaisedFault : public engine::Behaviour<RaisedFault> {
 public:
  std::deque<std::string> pending;  // one exception per frame, oldest first

  void Update() override;
};

// Queues a fault on the component beside the game's managers (added on first use).
void RaiseFault(engine::Scene& scene, const std::string& text);
void InstallDiagnosticsScripting();

}  // namespace quarnel
