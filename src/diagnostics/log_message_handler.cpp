/*
 * Listens to the log while enabled and reacts to exceptions only, either by restarting the current
 * level or by asking the scene to quit.
 */
#include "diagnostics/log_message_handler.h"

#include "engine/app/app.h"
#include "game/game_manager.h"
#include "ui/ui_manager.h"

namespace quarnel {

void LogMessageHandler::OnEnable() {
  // A second subscription would overwrite the id and leave the first one impossible to remove.
  if (listener_) return;
  engine::Ref<LogMessageHandler> self(this);
  // The callback holds a Ref rather than this, so a message arriving after the component is gone
  // does nothing.
  listener_ = engine::Log::AddListener([self](const std::string& text, const std::string& stack, engine::LogType type) {
    if (self) self->HandleLog(text, stack, type);
  });
}

void LogMessageHandler::OnDisable() {
  if (!listener_) return;
  engine::Log::RemoveListener(listener_);
  listener_ = 0;
}

void LogMessageHandler::HandleLog(const std::string&, const std::string&, engine::LogType type) {
  GameManager* gm = GetComponentInParent<GameManager>();
  if (type != engine::LogType::Exception) return;
  engine::App* app = engine::App::current();
  if (app && app->devMode()) return;
  if (!gm || gm->gamePaused) {
    // The app ends at the close of this frame, through the same quit that saves the profile.
    scene().RequestQuit();
    return;
  }
  if (UIManager* ui = GetComponentInParent<UIManager>())
    StartRoutine(ui->UILevelTransition(gm->currentLevel.levelNumber, false));
}

}  // namespace quarnel
