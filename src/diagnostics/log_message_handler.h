#pragma once
// Turns an unhandled exception into a recovery: during play the level being played is entered
// again behind the usual fade (inventory, meters and play time stay); in a menu, the pause menu
// or on the death screen the app quits in order, saving the profile. Development mode (--dev)
// leaves the fault on screen for the developer instead.
//
// It must sit on, or below, the nodes carrying the GameManager and the UIManager: it looks for
// them on its own node and then on each ancestor.
#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "game_base/update_order.h"

namespace quarnel {

class LogMessageHandler : public engine::Behaviour<LogMessageHandler> {
 public:
  int UpdateOrder() const override { return update_order::kDiagnostics; }
  void OnEnable() override;   // subscribes to the log
  void OnDisable() override;  // and unsubscribes again

  void HandleLog(const std::string& logString, const std::string& stackTrace, engine::LogType type);

 private:
  int listener_ = 0;  // the log's id for the subscription, 0 while not subscribed
};

}  // namespace quarnel
