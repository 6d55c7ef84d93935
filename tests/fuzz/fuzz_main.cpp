// Fuzzing and soaking that stay with the project: the parsers of everything that comes from
// outside (the profile, the content folder with its room plans, strings and sound recipes,
// script lines) take mutated input, and a bot plays at random through menus, levels and
// transitions. CI runs a few cases of each; `./quarnel fuzz` and `./quarnel soak` run longer.
//
//   quarnel_fuzz [profile] [content] [script] [--cases N | --seconds S] [--seed N] [--findings DIR]
//   quarnel_fuzz soak --minutes M [--seed N]
//
// Each target prints one JSON line with its figures. A finding (a crash is one too, and the
// sanitizers turn memory faults into crashes) is saved under the findings folder and makes the
// exit status 1.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <functional>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "engine/app/script_runner.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/selectable.h"
#include "game_base/profile_keys.h"
#include "game_setup.h"
#include "records/content_model.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using Clock = std::chrono::steady_clock;

struct Budget {
  uint64_t cases = 0;   // 0: run by time
  double seconds = 0;
  Clock::time_point start = Clock::now();
  uint64_t done = 0;
  bool More() const {
    if (cases) return done < cases;
    return std::chrono::duration<double>(Clock::now() - start).count() < seconds;
  }
  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
};

uint64_t g_seed = 0;  // the run's seed, printed with every report

struct Report {
  std::string target;
  uint64_t cases = 0, refused = 0, skipped = 0, findings = 0;
  double seconds = 0;
  json extra = json::object();
  void Print() const {
    json j = {{"fuzz", target},      {"cases", cases},
              {"seconds", std::round(seconds * 100) / 100},
              {"casesPerSecond", seconds > 0 ? std::round(cases / seconds * 10) / 10 : 0.0},
              {"refused", refused},  {"findings", findings}, {"seed", g_seed}};
    if (skipped) j["skipped"] = skipped;
    for (auto& [k, v] : extra.items()) j[k] = v;
    std::cout << j.dump() << std::endl;
  }
};

fs::path g_findings = fs::temp_directory_path() / "quarnel-fuzz-findings";
// Every case a run ever found stays here, one folder per target, and the suite replays them all
// (`quarnel_fuzz replay`): a fault once mended cannot come back unnoticed.
fs::path g_corpus = QUARNEL_SOURCE_DIR "/tests/fuzz/corpus";

std::string CaseName(const std::string& input) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : input) h = (h ^ c) * 1099511628211ull;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Keeps a found case as `relative` under the target's folder of the corpus.
void KeepInCorpus(const std::string& target, const fs::path& relative, const std::string& input) {
  std::error_code ec;
  const fs::path file = g_corpus / target / relative;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream(file, std::ios::binary) << input;
  if (!ec) std::fprintf(stderr, "quarnel_fuzz: %s: kept as %s\n", target.c_str(), file.c_str());
}

void SaveFinding(Report& r, const std::string& what, const std::string& input, const std::string& name = "") {
  ++r.findings;
  fs::create_directories(g_findings);
  const fs::path file = g_findings / (r.target + "-" + std::to_string(r.findings) + (name.empty() ? "" : "-" + name));
  std::ofstream(file, std::ios::binary) << input;
  // Straight to stderr: the game's own stream is muted while a case runs.
  std::fprintf(stderr, "quarnel_fuzz: %s: %s (input saved as %s; seed %llu)\n", r.target.c_str(), what.c_str(),
               file.c_str(), static_cast<unsigned long long>(g_seed));
}

// ---- mutation

const char* kTokens[] = {"1e300", "-1e300", "-2147483648", "2147483648", "4294967296", "-1", "0", "1.7",
                         "NaN", "Infinity", "null", "true", "[]", "{}", "\"\"", "\"\\u0000\"", "-1e9", "1e-320",
                         "9223372036854775808", "\"x\"", ",", ":", "\"", "[", "{", "]", "}"};

std::string MutateBytes(std::string s, std::mt19937_64& rng) {
  auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  const int rounds = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < rounds; ++i) {
    switch (rng() % 9) {
      case 0: if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1 << (rng() % 8)); break;
      case 1: if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng()); break;
      case 2: s.insert(pick(s.size() + 1), 1, static_cast<char>(rng())); break;
      case 3: if (!s.empty()) { size_t a = pick(s.size()); s.erase(a, pick(std::min<size_t>(s.size() - a, 64)) + 1); } break;
      case 4: if (!s.empty()) { size_t a = pick(s.size()); s.insert(pick(s.size()), s.substr(a, pick(64) + 1)); } break;
      case 5: s.resize(pick(s.size() + 1)); break;
      case 6: case 7: s.insert(pick(s.size() + 1), kTokens[pick(std::size(kTokens))]); break;
      case 8: {  // deep nesting, now and then beyond any limit
        const size_t depth = rng() % 4 == 0 ? 300 + pick(5000) : pick(40);
        const size_t at = pick(s.size() + 1);
        s.insert(at, std::string(depth, rng() % 2 ? '[' : '{'));
        break;
      }
    }
  }
  return s;
}

json ExtremeValue(std::mt19937_64& rng) {
  switch (rng() % 14) {
    case 0: return 1e300;
    case 1: return -1e300;
    case 2: return -2147483648LL;
    case 3: return 2147483648LL;
    case 4: return -1;
    case 5: return 0;
    case 6: return 1e-300;
    case 7: return -1e9;
    case 8: return json::array();
    case 9: return json::object();
    case 10: return "";
    case 11: return nullptr;
    case 12: return true;
    default: return 9223372036854775807LL;
  }
}

// Changes one value somewhere in the tree: an extreme number, another type, a key gone or
// added, an array emptied or its elements doubled.
template <class J>
void MutateTree(J& root, std::mt19937_64& rng) {
  std::vector<J*> nodes;
  std::vector<std::pair<J*, std::string>> keyed;  // (object, key) pairs
  std::function<void(J&)> walk = [&](J& j) {
    nodes.push_back(&j);
    if (j.is_object())
      for (auto it = j.begin(); it != j.end(); ++it) {
        keyed.push_back({&j, it.key()});
        walk(it.value());
      }
    else if (j.is_array())
      for (auto& e : j) walk(e);
  };
  walk(root);
  const int what = static_cast<int>(rng() % 6);
  if (what <= 2 && nodes.size() > 1) {
    J* n = nodes[1 + rng() % (nodes.size() - 1)];
    if (n->is_number() && rng() % 2) *n = n->template get<double>() * (rng() % 2 ? -1e6 : 1e6);
    else *n = J(ExtremeValue(rng));
  } else if (what == 3 && !keyed.empty()) {
    auto [obj, key] = keyed[rng() % keyed.size()];
    obj->erase(key);
  } else if (what == 4 && !keyed.empty()) {
    auto [obj, key] = keyed[rng() % keyed.size()];
    (*obj)[key + "x"] = J(ExtremeValue(rng));
  } else {
    std::vector<J*> arrays;
    for (J* n : nodes)
      if (n->is_array()) arrays.push_back(n);
    if (arrays.empty()) return;
    J* a = arrays[rng() % arrays.size()];
    if (rng() % 2 || a->empty()) *a = J::array();
    else a->push_back((*a)[rng() % a->size()]);
  }
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

// The game's log and error stream muted while cases run; findings go to stderr itself.
struct Quiet {
  std::streambuf* out = std::cout.rdbuf();
  std::streambuf* err = std::cerr.rdbuf();
  std::ostringstream sink;
  Quiet() {
    engine::Log::SetEcho(false);
    std::cerr.rdbuf(sink.rdbuf());
  }
  ~Quiet() {
    std::cerr.rdbuf(err);
    engine::Log::SetEcho(true);
  }
};

// ---- the profile: whatever the file holds, loading never throws or crashes, a save in a
// writable folder succeeds, and what was read survives the save and the next load.

struct Snapshot {
  std::map<std::string, std::pair<engine::Prefs::Type, std::string>> values;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const engine::Prefs& p) {
  Snapshot s;
  for (const std::string& k : p.Keys()) {
    std::string v;
    switch (p.TypeOf(k)) {
      case engine::Prefs::Type::Int: v = std::to_string(p.GetInt(k)); break;
      case engine::Prefs::Type::Float: v = json(p.GetFloat(k)).dump(); break;
      case engine::Prefs::Type::String: v = p.GetString(k); break;
      default: break;
    }
    s.values[k] = {p.TypeOf(k), v};
  }
  return s;
}

// One damaged profile (and now and then a backup beside it) in the empty folder `dir`: what
// went wrong, or "" when nothing did. `refused` tells that nothing of it could be used.
std::string CheckProfileCase(const fs::path& dir, const std::string& input, const std::string* backup, bool& refused) {
  const fs::path file = dir / "profile.json";
  for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  WriteFile(file, input);
  if (backup) WriteFile(dir / "profile.json.bak", *backup);
  try {
    Snapshot before;
    {
      engine::Prefs p(file);
      before = Take(p);
      p.SetInt("Fuzz Touched", 1);
      before.values["Fuzz Touched"] = {engine::Prefs::Type::Int, "1"};
      if (!p.Save()) return "a save in a writable folder failed: " + p.saveStatus().lastError;
    }
    engine::Prefs again(file);
    if (!(Take(again) == before)) return "values changed across a save and a load";
    refused = before.values.size() == 1;
  } catch (const std::exception& e) {
    return std::string("an exception escaped: ") + e.what();
  }
  return "";
}

Report FuzzProfile(Budget budget, uint64_t seed) {
  Report r{"profile"};
  std::mt19937_64 rng(seed);
  const fs::path dir = fs::temp_directory_path() / ("quarnel-fuzz-profile-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "profile.json";
  Quiet quiet;  // every damaged file is a warning
  std::string valid;
  {
    engine::Prefs p(file);
    p.SetInt("Level 0", 1);
    p.SetInt("Galactic Slushie", 120);
    p.SetInt("Skill Sanity", 110);
    p.SetFloat("Settings Volume", 0.75f);
    p.SetFloat("Stats Playtime", 3601.5f);
    p.SetString("Selected Level", "Level 0.7");
    p.SetString("Mission Day", "2026-12-23");
    p.Save();
    valid = ReadFile(file);
  }
  while (budget.More()) {
    ++budget.done;
    std::string input;
    if (rng() % 2) {
      input = MutateBytes(valid, rng);
    } else {
      // A damage the checksum does not catch: the values changed and the checksum worked out again.
      json doc = json::parse(valid);
      MutateTree(doc, rng);
      if (doc.is_object() && doc.contains("values") && rng() % 4)
        doc["checksum"] = engine::Prefs::Checksum(doc["values"].dump());
      input = doc.dump(rng() % 2 ? 2 : -1);
    }
    std::optional<std::string> backup;
    if (rng() % 3 == 0) backup = rng() % 2 ? valid : MutateBytes(valid, rng);
    bool refused = false;
    const std::string why = CheckProfileCase(dir, input, backup ? &*backup : nullptr, refused);
    if (!why.empty()) {
      SaveFinding(r, why, input);
      const std::string name = CaseName(input + backup.value_or(""));
      KeepInCorpus("profile", name + ".json", input);
      if (backup) KeepInCorpus("profile", name + ".json.bak", *backup);
    } else if (refused) {
      ++r.refused;
    }
  }
  fs::remove_all(dir);
  r.cases = budget.done;
  r.seconds = budget.Elapsed();
  return r;
}

// ---- a game app on the real content, headless, its noise kept off the terminal

const fs::path kContent = QUARNEL_SOURCE_DIR "/content";


std::unique_ptr<engine::App> MakeGame(const fs::path& content, const fs::path& profile, uint64_t seed) {
  engine::AppOptions o;
  o.headless = true;
  o.seed = static_cast<int>(seed % 1000000);
  o.contentDir = content.string();
  o.profilePath = profile.string();
  o.language = seed % 2 ? "en" : "de";
  auto app = std::make_unique<engine::App>(o);
  engine::SetUpEngine(*app);
  quarnel::SetUpGame(*app);
  return app;
}

// ---- content: a mutated file in a copy of the content folder either stops start-up with a
// content error naming the file, or the game starts and runs a few seconds of frames without
// an exception in the log.

// The content folder `content` (a copy) with `file` in it replaced by `input`: what went wrong,
// or "" when start-up refused it with a content error or the game started and played. The
// file is put back afterwards.
struct ContentOutcome {
  std::string finding;
  bool refused = false, started = false;
};

ContentOutcome CheckContentCase(const fs::path& content, const fs::path& file, const std::string& input, uint64_t seed) {
  ContentOutcome o;
  const std::string original = ReadFile(file);
  WriteFile(file, input);
  const std::string name = fs::relative(file, content).generic_string();
  int exceptions = 0;
  const int listener = engine::Log::AddListener([&](const std::string&, const std::string&, engine::LogType t) {
    if (t == engine::LogType::Exception) ++exceptions;
  });
  try {
    Quiet quiet;
    auto app = MakeGame(content, content.parent_path() / "profile.json", seed);
    const int status = app->Boot();
    if (status != 0) {
      o.refused = true;
      if (quiet.sink.str().find("content error") == std::string::npos)
        o.finding = "start-up stopped without a content error for " + name + ": " + quiet.sink.str().substr(0, 300);
    } else {
      o.started = true;
      // A game on the selected level, through its start fade, and a few seconds of play.
      engine::ScriptRunner runner(*app, quiet.sink, quiet.sink);
      runner.RunText("call GameManager.StartNewGame\nframes 150\n", "content-fuzz");
      if (exceptions)
        o.finding = "an exception was logged in play with " + name + " changed: " + quiet.sink.str().substr(0, 300);
    }
  } catch (const std::exception& e) {
    o.finding = "an exception escaped start-up with " + name + " changed: " + e.what();
  }
  engine::Log::RemoveListener(listener);
  WriteFile(file, original);
  std::error_code ec;
  fs::remove(content.parent_path() / "profile.json", ec);
  return o;
}

fs::path CopyContent(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(kContent, dir / "content", fs::copy_options::recursive);
  return dir / "content";
}

Report FuzzContent(Budget budget, uint64_t seed) {
  Report r{"content"};
  std::mt19937_64 rng(seed);
  const fs::path dir = fs::temp_directory_path() / ("quarnel-fuzz-content-" + std::to_string(::getpid()));
  const fs::path content = CopyContent(dir);
  std::vector<fs::path> files, roomPlans;
  for (auto& e : fs::recursive_directory_iterator(content))
    if (e.is_regular_file() && e.path().extension() == ".json") {
      files.push_back(e.path());
      if (fs::relative(e.path(), content).begin()->string() == "rooms") roomPlans.push_back(e.path());
    }
  std::sort(files.begin(), files.end());
  std::sort(roomPlans.begin(), roomPlans.end());
  uint64_t started = 0;
  while (budget.More()) {
    ++budget.done;
    // Room plans are a third of the cases: the densest numbers and references live there.
    const fs::path& file = rng() % 3 == 0 ? roomPlans[rng() % roomPlans.size()] : files[rng() % files.size()];
    const std::string original = ReadFile(file);
    std::string input;
    if (rng() % 3 == 0) {
      input = MutateBytes(original, rng);
    } else {
      nlohmann::ordered_json doc = nlohmann::ordered_json::parse(original);
      MutateTree(doc, rng);
      input = doc.dump(1);
    }
    const ContentOutcome o = CheckContentCase(content, file, input, rng());
    if (o.refused) ++r.refused;
    if (o.started) ++started;
    if (!o.finding.empty()) {
      const fs::path relative = fs::relative(file, content);
      SaveFinding(r, o.finding, input, relative.filename().string());
      KeepInCorpus("content", fs::path(CaseName(input)) / relative, input);
    }
  }
  fs::remove_all(dir);
  r.cases = budget.done;
  r.seconds = budget.Elapsed();
  r.extra["started"] = started;
  return r;
}

// ---- script lines: any line gets status 0, 1 or 2, nothing escapes, and the player's
// position and meters stay finite and in range afterwards.

struct Vocabulary {
  std::vector<std::string> operations, fields, nodes, controls, levels;
};

void CollectNodes(const engine::Node& n, int depth, std::vector<std::string>& out) {
  if (depth > 0) out.push_back(n.Path());
  if (depth >= 5) return;
  for (size_t i = 0; i < n.childCount(); ++i) CollectNodes(*n.child(i), depth + 1, out);
}

Vocabulary Learn(engine::App& app) {
  Vocabulary v;
  v.operations = app.bindings().Names();
  for (const std::string& m : app.inspection().Names()) {
    const engine::FieldList fields = app.inspection().Fields(m);
    for (const auto& f : fields.fields()) v.fields.push_back(m + "." + f.name);
  }
  CollectNodes(app.scene().root(), 0, v.nodes);
  for (auto* s : app.scene().root().GetComponentsInChildren<engine::Selectable>(true)) v.controls.push_back(s->node().Path());
  for (const std::string& id : app.content().Ids("level")) v.levels.push_back(app.content().Get<quarnel::Level>(id)->levelNumber);
  return v;
}

std::string Quote(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

std::string RandomValue(std::mt19937_64& rng, const Vocabulary& v) {
  const char* words[] = {"0", "1", "-1", "2.5", "1e300", "-1e300", "2147483648", "-2147483648", "true", "false", "null",
                         "[0, 1, 2]", "[1e300, 0, 0]", "{\"a\": 1}", "\"text\"", "inf", "NaN", "1.7", "4294967296", "x"};
  if (rng() % 4 == 0 && !v.levels.empty()) return Quote(v.levels[rng() % v.levels.size()]);
  if (rng() % 5 == 0 && !v.fields.empty()) return v.fields[rng() % v.fields.size()];
  return words[rng() % std::size(words)];
}

std::string RandomLine(std::mt19937_64& rng, const Vocabulary& v) {
  auto any = [&](const std::vector<std::string>& list) { return list.empty() ? std::string("x") : list[rng() % list.size()]; };
  const char* ops[] = {"==", "!=", "<", "<=", ">", ">=", "~=", "=", "=>"};
  const char* keys[] = {"W", "A", "S", "D", "E", "F", "Q", "Escape", "Return", "Tab", "\"Left Shift\"", "Space",
                        "\"Left Shfit\"", "Up", "Down"};
  const char* counts[] = {"0", "1", "3", "10", "1.7", "-1", "1e300", "4294967296", "x", "30"};
  const char* seconds[] = {"0", "0.1", "0.5", "1e10", "-1", "inf", "86401"};
  std::ostringstream l;
  switch (rng() % 20) {
    case 0: l << "frames " << counts[rng() % std::size(counts)]; break;
    case 1: l << "steps " << counts[rng() % std::size(counts)]; break;
    case 2: l << "seconds " << seconds[rng() % std::size(seconds)]; break;
    case 3: l << "until " << any(v.fields) << " " << ops[rng() % std::size(ops)] << " " << RandomValue(rng, v) << " within "
              << seconds[rng() % std::size(seconds)]; break;
    case 4: l << "expect " << any(v.fields) << " " << ops[rng() % std::size(ops)] << " " << RandomValue(rng, v); break;
    case 5: case 6: {
      l << "call " << any(v.operations);
      for (int i = static_cast<int>(rng() % 3); i > 0; --i) l << " " << RandomValue(rng, v);
      break;
    }
    case 7: l << "get " << (rng() % 2 ? any(v.fields) : Quote("node:" + any(v.nodes) + ".position")); break;
    case 8: l << "set " << any(v.fields) << " " << RandomValue(rng, v); break;
    case 9: l << "set " << Quote("node:" + any(v.nodes) + (rng() % 2 ? ".position" : ".activeSelf")) << " " << RandomValue(rng, v); break;
    case 10: l << "prefs " << (rng() % 2 ? "get " : "set ") << Quote(any(v.levels)) << (rng() % 2 ? " " + RandomValue(rng, v) : ""); break;
    case 11: case 12: l << "press " << Quote(any(v.controls)); break;
    case 13: l << "key " << (rng() % 2 ? "down " : "up ") << keys[rng() % std::size(keys)]; break;
    case 14: l << "mouse " << (rng() % 2 ? "look " : "move ") << RandomValue(rng, v) << " " << RandomValue(rng, v); break;
    case 15: l << "touch " << (rng() % 2 ? "begin " : "move ") << rng() % 3 << " " << RandomValue(rng, v) << " " << RandomValue(rng, v); break;
    case 16: l << "stick " << RandomValue(rng, v) << " " << RandomValue(rng, v); break;
    case 17: l << (rng() % 2 ? "pause" : "resume"); break;
    case 18: l << "gamepad " << (rng() % 2 ? "axis leftx " : "button a ") << (rng() % 2 ? RandomValue(rng, v) : "down"); break;
    default: l << "walk " << RandomValue(rng, v) << " within " << seconds[rng() % std::size(seconds)]; break;
  }
  return l.str();
}

// Lines that could run for long stretches of game time are the fuzzer's budget, not a fault:
// those the runner would take as valid are skipped when they ask for more than a moment.
bool TooLong(const std::string& line) {
  std::vector<engine::ScriptWord> w;
  std::string error;
  if (!engine::TokenizeScriptLine(line, w, error) || w.empty()) return false;
  auto number = [](const std::string& s) {
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && !s.empty() ? d : 0.0;
  };
  const std::string& cmd = w[0].text;
  if ((cmd == "frames" || cmd == "steps") && w.size() > 1) return number(w[1].text) > 60;
  if (cmd == "seconds" && w.size() > 1) return number(w[1].text) > 1;
  if (cmd == "until" || cmd == "walk") {
    for (size_t i = 1; i + 1 < w.size(); ++i)
      if (w[i].text == "within") return number(w[i + 1].text) > 1;
    return true;  // the default wait is a minute
  }
  if (cmd == "quit" || cmd == "aim" || cmd == "screenshot" || cmd == "audio") return true;
  return false;
}

// The invariants play keeps: the player's position is finite, and each meter lies between 0
// (sanity: -100, stamina: one running step below 0) and its upgraded maximum (only finite where
// a script may have written it directly).
std::string CheckState(engine::App& app, bool metersInRange) {
  if (engine::Node* player = app.scene().Find("Player")) {
    const auto p = player->position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return "the player's position is not finite";
  }
  const std::map<std::string, std::string> maxima = {{"stamina", quarnel::keys::kUpgradeStamina},
                                                     {"sanity", quarnel::keys::kUpgradeSanity},
                                                     {"flashlightBattery", quarnel::keys::kUpgradeFlashlight}};
  const engine::FieldList manager = app.inspection().Fields("GameManager");
  const engine::InspectedField* pausedField = manager.Find("gamePaused");
  const bool paused = !pausedField || pausedField->get() != json(false);
  const engine::FieldList fields = app.inspection().Fields("GameMechanics");
  for (const auto& f : fields.fields()) {
    auto m = maxima.find(f.name);
    if (m == maxima.end()) continue;
    const json v = f.get();
    const double max = app.prefs().GetInt(m->second, 100);
    // An entity's last hit, or its instant kill (-100), takes sanity below 0 as the player dies;
    // the game is paused on the death screen from then on, so in play it stays at 0 or above.
    // Stamina may end one running step below 0 (the step that finds it empty still pays the
    // level's runningCost, at most 0.3 in the shipped levels) before running stops.
    const double min = f.name == "sanity" && paused ? -100.0 : f.name == "stamina" ? -1.0 : 0.0;
    if (!v.is_number() || !std::isfinite(v.get<double>()) ||
        (metersInRange && (v.get<double>() < min || v.get<double>() > max)))
      return "GameMechanics." + f.name + " reads " + v.dump() + " (maximum " + json(max).dump() + ")";
  }
  return "";
}

Report FuzzScript(Budget budget, uint64_t seed) {
  Report r{"script"};
  std::mt19937_64 rng(seed);
  const fs::path dir = fs::temp_directory_path() / ("quarnel-fuzz-script-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Quiet quiet;
  std::unique_ptr<engine::App> app;
  Vocabulary vocab;
  std::map<int, uint64_t> statuses;
  std::string history;  // the lines since the app started, to replay a finding
  auto boot = [&] {
    app.reset();
    app = MakeGame(kContent, dir / "profile.json", rng());
    if (app->Boot() != 0) throw std::runtime_error("the real content does not start: " + quiet.sink.str());
    vocab = Learn(*app);
    history.clear();
  };
  boot();
  while (budget.More()) {
    ++budget.done;
    std::string line = RandomLine(rng, vocab);
    if (rng() % 4 == 0) line = MutateBytes(line, rng);
    if (line.find('\n') != std::string::npos || TooLong(line)) {
      ++r.skipped;
      continue;
    }
    history += line + "\n";
    quiet.sink.str("");
    try {
      engine::ScriptRunner runner(*app, quiet.sink, quiet.sink);
      const int status = runner.RunText(line + "\n", "fuzz");
      ++statuses[status];
      if (status == 2) ++r.refused;
      if (status < 0 || status > 2) {
        SaveFinding(r, "status " + std::to_string(status) + " for: " + line, history);
        KeepInCorpus("script", CaseName(history) + ".script", history);
      }
      if (std::string why = CheckState(*app, false); !why.empty()) {
        SaveFinding(r, why + " after: " + line, history);
        KeepInCorpus("script", CaseName(history) + ".script", history);
        boot();
      }
    } catch (const std::exception& e) {
      SaveFinding(r, std::string("an exception escaped: ") + e.what() + " for: " + line, history);
      KeepInCorpus("script", CaseName(history) + ".script", history);
      boot();
    }
    if (app->quitting() || history.size() > 200000) boot();
  }
  app.reset();
  fs::remove_all(dir);
  r.cases = budget.done - r.skipped;
  r.seconds = budget.Elapsed();
  json s = json::object();
  for (auto [k, n] : statuses) s[std::to_string(k)] = n;
  r.extra["statuses"] = s;
  return r;
}

// ---- the corpus: every case kept, run again with the checks that found it.

// The lines of a kept script case, one by one on a freshly started game.
std::string CheckScriptCase(const fs::path& dir, const std::string& history, uint64_t seed) {
  Quiet quiet;
  auto app = MakeGame(kContent, dir / "profile.json", seed);
  if (app->Boot() != 0) return "the real content does not start: " + quiet.sink.str().substr(0, 300);
  std::istringstream lines(history);
  for (std::string line; std::getline(lines, line) && !app->quitting();) {
    try {
      engine::ScriptRunner runner(*app, quiet.sink, quiet.sink);
      const int status = runner.RunText(line + "\n", "corpus");
      if (status < 0 || status > 2) return "status " + std::to_string(status) + " for: " + line;
      if (std::string why = CheckState(*app, false); !why.empty()) return why + " after: " + line;
    } catch (const std::exception& e) {
      return std::string("an exception escaped: ") + e.what() + " for: " + line;
    }
  }
  return "";
}

int Replay(uint64_t seed) {
  Report r{"corpus"};
  Budget budget;
  const fs::path dir = fs::temp_directory_path() / ("quarnel-fuzz-corpus-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto fail = [&](const fs::path& kept, const std::string& why) {
    ++r.findings;
    std::fprintf(stderr, "quarnel_fuzz: corpus: %s: %s\n", kept.c_str(), why.c_str());
  };
  auto sorted = [](const fs::path& folder) {
    std::vector<fs::path> v;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec)) v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
  };
  // Profiles: "<case>.json", with "<case>.json.bak" beside it when the case had a backup.
  const fs::path profiles = dir / "profile";
  fs::create_directories(profiles);
  for (const fs::path& kept : sorted(g_corpus / "profile")) {
    if (kept.extension() != ".json") continue;
    ++r.cases;
    Quiet quiet;
    const fs::path bak = fs::path(kept.string() + ".bak");
    const std::optional<std::string> backup = fs::exists(bak) ? std::optional(ReadFile(bak)) : std::nullopt;
    bool refused = false;
    if (std::string why = CheckProfileCase(profiles, ReadFile(kept), backup ? &*backup : nullptr, refused); !why.empty())
      fail(kept, why);
    if (refused) ++r.refused;
  }
  // Content: "<case>/<path in the content folder>", the one file the case changed.
  const fs::path content = CopyContent(dir / "content-copy");
  for (const fs::path& kept : sorted(g_corpus / "content")) {
    for (auto& e : fs::recursive_directory_iterator(kept)) {
      if (!e.is_regular_file()) continue;
      ++r.cases;
      const fs::path target = content / fs::relative(e.path(), kept);
      if (!fs::exists(target)) {
        fail(e.path(), "names no file of the content folder");
        continue;
      }
      const ContentOutcome o = CheckContentCase(content, target, ReadFile(e.path()), seed);
      if (o.refused) ++r.refused;
      if (!o.finding.empty()) fail(e.path(), o.finding);
    }
  }
  // Scripts: "<case>.script", the lines since the game started.
  for (const fs::path& kept : sorted(g_corpus / "script")) {
    ++r.cases;
    if (std::string why = CheckScriptCase(dir, ReadFile(kept), seed); !why.empty()) fail(kept, why);
  }
  fs::remove_all(dir);
  r.seconds = budget.Elapsed();
  r.Print();
  return r.findings ? 1 : 0;
}

// ---- the soak: a bot plays through every level, menu and transition for a while.

#if defined(__SANITIZE_ADDRESS__)
constexpr long kHeldBackFreedMB = 256;  // AddressSanitizer's default quarantine
#else
constexpr long kHeldBackFreedMB = 0;
#endif

long RssMegabytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

int Soak(double minutes, uint64_t seed) {
  std::mt19937_64 rng(seed);
  const fs::path dir = fs::temp_directory_path() / ("quarnel-soak-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Quiet quiet;
  int exceptions = 0, errors = 0;
  std::string firstProblem;
  const int listener = engine::Log::AddListener([&](const std::string& text, const std::string&, engine::LogType t) {
    if (t == engine::LogType::Exception) ++exceptions;
    if (t == engine::LogType::Error || t == engine::LogType::Assert) ++errors;
    if ((t == engine::LogType::Exception || t == engine::LogType::Error) && firstProblem.empty()) firstProblem = text;
  });
  auto app = MakeGame(kContent, dir / "profile.json", seed);
  if (app->Boot() != 0) {
    std::cerr.rdbuf(quiet.err);
    std::cerr << "quarnel_fuzz: soak: the game did not start\n" << quiet.sink.str();
    return 1;
  }
  const Vocabulary vocab = Learn(*app);
  engine::ScriptRunner runner(*app, quiet.sink, quiet.sink);
  auto run = [&](const std::string& text) {
    quiet.sink.str("");
    return runner.RunText(text, "soak");
  };
  // Every level open, so the bot can pick any.
  for (const std::string& level : vocab.levels) app->prefs().SetInt(level, 1);
  const auto start = Clock::now();
  const long rssStart = RssMegabytes();
  long rssAfterWarmUp = 0, rssMax = rssStart;
  uint64_t actions = 0, games = 0, badStates = 0, scriptErrors = 0;
  std::map<std::string, uint64_t> levelsPlayed, badKinds;
  std::string firstBadState;
  const char* moveKeys[] = {"W", "A", "S", "D"};
  while (std::chrono::duration<double>(Clock::now() - start).count() < minutes * 60) {
    ++actions;
    std::ostringstream s;
    const bool inPlay = app->inspection().Fields("GameManager").Find("gamePaused") &&
                        !app->inspection().Fields("GameManager").Find("gamePaused")->get().get<bool>();
    const uint64_t roll = rng() % 100;
    if (!inPlay && roll < 40) {
      const std::string level = vocab.levels[rng() % vocab.levels.size()];
      s << "call GameManager.SelectLevel " << Quote(level) << "\ncall GameManager.StartNewGame\nframes 40\n";
      ++games;
      ++levelsPlayed[level];
    } else if (roll < 20) {
      s << "press " << Quote(vocab.controls[rng() % vocab.controls.size()]) << "\nframes " << rng() % 30 << "\n";
    } else if (inPlay && roll < 60) {
      const char* key = moveKeys[rng() % 4];
      s << "key down " << key << "\n" << (rng() % 2 ? "key down \"Left Shift\"\n" : "") << "mouse look "
        << static_cast<int>(rng() % 400) - 200 << " " << static_cast<int>(rng() % 60) - 30 << "\nframes " << 30 + rng() % 240
        << "\nkey up " << key << "\nkey up \"Left Shift\"\n";
    } else if (inPlay && roll < 70) {
      const char* key[] = {"E", "F", "Q", "Escape", "Tab"};
      const char* k = key[rng() % std::size(key)];
      s << "key down " << k << "\nframes 1\nkey up " << k << "\nframes " << rng() % 20 << "\n";
    } else if (roll < 75) {
      s << "pause\nframes " << rng() % 60 << "\nresume\nframes 2\n";
    } else if (inPlay && roll < 77) {
      s << "call GameManager.PlayerDied\nframes 60\n";
    } else if (roll < 80) {
      s << "call GameManager.GoToMainMenu\nframes 40\n";
    } else {
      s << "frames " << 60 + rng() % 600 << "\n";
    }
    const int status = run(s.str());
    if (status == 2) {
      ++scriptErrors;  // the bot's own line was wrong: a fault of the bot, shown in the summary
      if (firstBadState.empty()) firstBadState = "bot line refused: " + quiet.sink.str().substr(0, 200);
    }
    if (std::string why = CheckState(*app, true); !why.empty()) {
      ++badStates;
      ++badKinds[why.substr(0, why.find(" reads"))];
      if (firstBadState.empty()) firstBadState = why + " after: " + s.str();
    }
    if (app->quitting()) break;
    const long rss = RssMegabytes();
    rssMax = std::max(rssMax, rss);
    // The warm-up ends once every level has been played: their content and caches are in by
    // then. The seed fixes that point, not the clock, so a slow machine reaches it later (or not
    // at all, and gives no verdict) instead of sampling a game that has barely loaded.
    if (!rssAfterWarmUp && levelsPlayed.size() == vocab.levels.size()) rssAfterWarmUp = rss;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long rssEnd = RssMegabytes();
  const double gameSeconds = app->scene().time().realTime;
  const uint64_t frames = app->scene().time().frameCount;
  const uint64_t steps = app->scene().time().stepCount;
  app.reset();
  engine::Log::RemoveListener(listener);
  fs::remove_all(dir);
  // Memory that keeps growing after the warm-up: more than half again and 64 MB more (plus, under
  // AddressSanitizer, the freed blocks it holds back, which pile up with any run's length).
  const bool growing = rssAfterWarmUp && rssEnd > rssAfterWarmUp * 3 / 2 && rssEnd - rssAfterWarmUp > 64 + kHeldBackFreedMB;
  json summary = {{"soak", std::round(seconds / 60 * 100) / 100}, {"seed", seed},
                  {"frames", frames}, {"physicsSteps", steps}, {"gameSeconds", std::round(gameSeconds)},
                  {"actions", actions}, {"games", games}, {"levels", levelsPlayed},
                  {"exceptions", exceptions}, {"errors", errors}, {"badStates", badStates},
                  {"botLinesRefused", scriptErrors},
                  {"rssMB", {{"start", rssStart}, {"afterWarmUp", rssAfterWarmUp}, {"max", rssMax}, {"end", rssEnd}}},
                  {"memoryGrowing", growing}};
  if (!firstProblem.empty()) summary["firstLogProblem"] = firstProblem;
  if (!firstBadState.empty()) summary["firstBadState"] = firstBadState;
  if (!badKinds.empty()) summary["badStateKinds"] = badKinds;
  std::cout << summary.dump() << std::endl;
  return exceptions || badStates || scriptErrors || growing ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> targets;
  Budget budget;
  // A fresh seed each run unless one is given; every report prints it, so a failure repeats.
  uint64_t seed = std::random_device{}() % 1000000000;
  double minutes = 1;
  bool replay = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "quarnel_fuzz: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--cases") budget.cases = std::stoull(next());
    else if (a == "--seconds") budget.seconds = std::stod(next());
    else if (a == "--seed") seed = std::stoull(next());
    else if (a == "--minutes") minutes = std::stod(next());
    else if (a == "--findings") g_findings = next();
    else if (a == "--corpus") g_corpus = next();
    else if (a == "replay") replay = true;
    else if (a == "profile" || a == "content" || a == "script" || a == "soak") targets.push_back(a);
    else {
      std::cerr << "usage: quarnel_fuzz [profile] [content] [script] [--cases N | --seconds S] [--seed N] [--findings DIR] [--corpus DIR]\n"
                   "       quarnel_fuzz replay [--corpus DIR]\n"
                   "       quarnel_fuzz soak [--minutes M] [--seed N]\n";
      return 2;
    }
  }
  if (!budget.cases && budget.seconds <= 0) budget.cases = 100;
  g_seed = seed;
  if (targets.empty() && !replay) targets = {"profile", "content", "script"};
  // Sounds are made once into a cache of the run's own, never the player's.
  const fs::path data = fs::temp_directory_path() / ("quarnel-fuzz-data-" + std::to_string(::getpid()));
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  int status = 0;
  if (replay) status |= Replay(seed);
  for (const std::string& t : targets) {
    if (t == "soak") {
      status |= Soak(minutes, seed);
      continue;
    }
    Budget b = budget;
    b.start = Clock::now();
    Report r = t == "profile" ? FuzzProfile(b, seed) : t == "content" ? FuzzContent(b, seed) : FuzzScript(b, seed);
    r.Print();
    if (r.findings) status = 1;
  }
  std::error_code ec;
  fs::remove_all(data, ec);
  return status;
}
