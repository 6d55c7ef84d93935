/*
 * Turns the command line into an AppOptions and supplies the help text. ParseCommandLine copies
 * the arguments into options.raw, then walks that list once by index, and an option that takes a
 * value moves the index past it. Errors are returned as text in ParseResult::error. Options read
 * before an error stay set, so a caller has to check error before using them.
 */
#include "engine/app/options.h"

#include <charconv>
#include <cstdio>

#include "engine/core/clock.h"

namespace engine {

// Written by hand, apart from the branches in ParseCommandLine: a new option has to be added in
// both places.
std::string Usage() {
  return "usage: quarnel [options]\n"
         "  --headless            run without a window, on a virtual clock\n"
         "  --fps N               frames per second of the virtual clock (default 60)\n"
         "  --seed N              seed of the random source\n"
         "  --profile PATH        the saved profile file (default: the user data folder)\n"
         "  --frames N            stop after N frames\n"
         "  --lang CODE           language of the texts (en, de); default from the system locale\n"
         "  --dev                 development mode\n"
         "  --script FILE         run an automation script (see docs/scripting.md)\n"
         "  --content DIR         the content folder\n"
         "  --windowed | --fullscreen | --resolution WxH\n"
         "  --screenshot PATH     write a PNG after --frames N (window runs)\n"
         "  --touch               the mouse acts as a finger\n"
         "  --hrtf                positional sound filtered for headphones (HRTF)\n"
         "  --safe-area L,T,R,B   pixels a notch or home bar covers at each edge (a phone's safe area)\n"
         "  --benchmark N         run N physics steps of scripted play and print figures\n"
         "  --startup-times       print where the start went once the first full picture shows, then quit\n"
         "  --date \"YYYY-MM-DD HH:MM:SS\"  the local date and time the game starts at (tests, checks)\n"
         "  --help\n";
}

namespace {
// Accepts decimal digits only, up to the 64-bit maximum. The end check rejects leftovers: "12x"
// stops at the x. An empty word, a sign or an overflow comes back as an error code, with `out`
// untouched.
bool ParseUnsigned(const std::string& s, uint64_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

ParseResult ParseCommandLine(int argc, const char* const* argv) {
  ParseResult r;
  AppOptions& o = r.options;
  // Filled completely before the loop, because `f` below refers into this vector and growing it
  // could leave that reference dangling. argv[0], the program name, is left out.
  for (int i = 1; i < argc; ++i) o.raw.emplace_back(argv[i]);
  auto& a = o.raw;
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string& f = a[i];
    // Takes the next argument whatever it looks like, even one starting with dashes. `f` still
    // names the option after `i` moves, so messages built later quote the right one.
    auto value = [&](std::string& out) {
      if (i + 1 >= a.size()) {
        r.error = f + " needs a value";
        return false;
      }
      out = a[++i];
      return true;
    };
    auto number = [&](uint64_t& out) {
      std::string v;
      if (!value(v)) return false;
      if (!ParseUnsigned(v, out)) {
        r.error = f + " needs a whole number, got \"" + v + "\"";
        return false;
      }
      return true;
    };
    std::string s;
    uint64_t n = 0;
    if (f == "--help" || f == "-h") {
      // Parsing goes on after this, so help and an error can both be set.
      r.help = true;
    } else if (f == "--headless") {
      o.headless = true;
    } else if (f == "--fps") {
      if (!number(n)) return r;
      // Zero must not pass: HeadlessHost computes its frame length as 1.0 / fps.
      if (n == 0 || n > 10000) {
        r.error = "--fps must be between 1 and 10000";
        return r;
      }
      o.fps = static_cast<double>(n);
    } else if (f == "--seed") {
      if (!number(n)) return r;
      o.seed = n;
    } else if (f == "--profile") {
      if (!value(o.profilePath)) return r;
    } else if (f == "--frames") {
      if (!number(n)) return r;
      o.frames = n;
    } else if (f == "--lang") {
      if (!value(o.language)) return r;
    } else if (f == "--dev") {
      o.dev = true;
    } else if (f == "--script") {
      if (!value(o.scriptPath)) return r;
    } else if (f == "--content") {
      if (!value(o.contentDir)) return r;
    } else if (f == "--windowed") {
      o.windowed = true;
    } else if (f == "--fullscreen") {
      o.fullscreen = true;
    } else if (f == "--resolution") {
      if (!value(s)) return r;
      int w = 0, h = 0;
      char tail;
      // `tail` catches trailing text: "1280x720" converts two items and passes, "1280x720p"
      // converts three and fails, "1280" only one.
      if (std::sscanf(s.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 64 || h < 64 || w > 16384 || h > 16384) {
        r.error = "--resolution needs WIDTHxHEIGHT, got \"" + s + "\"";
        return r;
      }
      o.width = w;
      o.height = h;
    } else if (f == "--screenshot") {
      if (!value(o.screenshotPath)) return r;
    } else if (f == "--touch") {
      o.touchEmulation = true;
    } else if (f == "--hrtf") {
      o.hrtf = true;
    } else if (f == "--safe-area") {
      if (!value(s)) return r;
      float* e = o.safeArea;
      char tail;
      // Scans straight into the options, so a rejected value may leave some edges changed. As
      // above, `tail` makes "0,47,0,34px" count five instead of four.
      if (std::sscanf(s.c_str(), "%f,%f,%f,%f%c", &e[0], &e[1], &e[2], &e[3], &tail) != 4 || e[0] < 0 || e[1] < 0 ||
          e[2] < 0 || e[3] < 0 || e[0] > 4096 || e[1] > 4096 || e[2] > 4096 || e[3] > 4096) {
        r.error = "--safe-area needs LEFT,TOP,RIGHT,BOTTOM in pixels, got \"" + s + "\"";
        return r;
      }
    } else if (f == "--date") {
      if (!value(s)) return r;
      // Parsed only to check it; the text itself is stored.
      if (!LocalDateTime::ParseIso(s)) {
        r.error = "--date needs \"YYYY-MM-DD HH:MM:SS\", got \"" + s + "\"";
        return r;
      }
      o.startDate = s;
    } else if (f == "--startup-times") {
      o.startupTimes = true;
    } else if (f == "--benchmark") {
      if (!number(n)) return r;
      o.benchmarkSteps = n;
    } else {
      r.error = "unknown option " + f;
      return r;
    }
  }
  // Checked after the loop so that the order of the two options doesn't matter.
  if (o.windowed && o.fullscreen) r.error = "--windowed and --fullscreen exclude each other";
  return r;
}

}  // namespace engine
