#pragma once
// Named timings the game reports for the benchmark mode (for example each room change).
// Main thread only; kept only while recording is on, so normal runs pay a flag test.
#include <map>
#include <string>
#include <vector>

namespace engine {

class Metrics {
 public:
  static bool recording();
  static void SetRecording(bool on);
  static void Record(const std::string& name, double seconds);
  static const std::map<std::string, std::vector<double>>& All();
  static void Clear();
};

}  // namespace engine
