#pragma once
// The command line of the game binary.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AppOptions {
  bool headless = false;
  double fps = 60;                // virtual clock of headless runs
  std::optional<uint64_t> seed;   // random seed; from the time of day when absent
  std::string profilePath;        // "" = the platform's user data folder
  std::optional<uint64_t> frames; // stop after this many frames
  std::string language;           // "" = from the system locale
  bool dev = false;               // development mode ("running inside the authoring tool")
  std::string scriptPath;
  std::string contentDir;         // "" = the content folder found next to the sources or binary
  // Window runs.
  bool windowed = false;
  bool fullscreen = false;
  int width = 0, height = 0;      // --resolution WxH
  std::string screenshotPath;     // written after --frames N
  bool touchEmulation = false;    // the mouse acts as a finger
  bool hrtf = false;              // --hrtf: head-related filtering of the sound for headphones
  // Pixels at the left, top, right and bottom edges that a notch, rounded corners or a home bar
  // cover (--safe-area L,T,R,B); the play controls stay inside them.
  float safeArea[4] = {0, 0, 0, 0};
  std::optional<uint64_t> benchmarkSteps;
  bool startupTimes = false;      // print where the start's time went once the full picture shows, then quit
  // --date "YYYY-MM-DD HH:MM:SS": the local date and time the game reads from its start on,
  // advancing with real time, as a script's `date` sets it later.
  std::optional<std::string> startDate;
  std::vector<std::string> raw;   // the arguments as given
};

struct ParseResult {
  AppOptions options;
  std::string error;  // non-empty: print usage and exit 2
  bool help = false;
};

ParseResult ParseCommandLine(int argc, const char* const* argv);
std::string Usage();

}  // namespace engine
