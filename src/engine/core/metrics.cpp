/*
 * Collects timings by name in one process-wide state. Switching recording off keeps what was
 * collected until Clear.
 */
#include "engine/core/metrics.h"

namespace engine {

namespace {
struct State {
  bool on = false;
  std::map<std::string, std::vector<double>> samples;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

bool Metrics::recording() { return S().on; }
void Metrics::SetRecording(bool on) { S().on = on; }
void Metrics::Record(const std::string& name, double seconds) {
  // The first sample of a name creates its list through operator[].
  if (S().on) S().samples[name].push_back(seconds);
}
const std::map<std::string, std::vector<double>>& Metrics::All() { return S().samples; }
void Metrics::Clear() { S().samples.clear(); }

}  // namespace engine
