#pragma once
// The diagnostics' component types, by the names content uses.
namespace engine {
class ContentDb;
}

namespace quarnel {
void RegisterDiagnosticsComponents(engine::ContentDb& db);  // "LogMessageHandler"
}  // namespace quarnel
