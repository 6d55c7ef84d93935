/*
 * Lets content attach the log handler to a node by name, without any fields to read.
 */
#include "diagnostics/diagnostics_components.h"

#include "diagnostics/log_message_handler.h"
#include "engine/content/content_db.h"

namespace quarnel {

void RegisterDiagnosticsComponents(engine::ContentDb& db) {
  db.components().Register<LogMessageHandler>("LogMessageHandler");
}

}  // namespace quarnel
