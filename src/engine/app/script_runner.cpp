/*
 * Parses a script and carries out its lines one after another against the running app, turning
 * each outcome into an exit status. Each line goes through Execute, which catches exceptions, and
 * Dispatch, which picks a built-in handler or a registered extension. Handlers share a Line
 * record, turn words into JSON through ValueOf and ReadPath, and change state through SetPath.
 * Status 0 without the stop flag lets the next line run; anything else ends the script. Results go
 * to the output stream as JSON, while readable messages go to the error stream.
 */
#include "engine/app/script_runner.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/app/app.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/ui/text.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace engine {

using nlohmann::json;

namespace {

// The operators a script may write. Compare has to handle each of them, since IsOp lets a word
// through on the strength of this list alone.
const char* kOps[] = {"==", "!=", "<", "<=", ">", ">=", "~="};

bool IsOp(const std::string& s) {
  for (auto* op : kOps)
    if (s == op) return true;
  return false;
}

// The whole word must be consumed, so "12abc" is refused, and "1e999" is refused because it
// overflows to infinity. On false, `out` may already have been overwritten.
bool ParseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(out);
}

json Vec3Json(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

// An empty optional means "not a built-in property", which sends ReadPath on to the registered
// extensions; it doesn't mean that the node lacks a value.
std::optional<json> CoreNodeProperty(const Node& n, const std::string& prop) {
  if (prop == "exists") return json(true);
  if (prop == "active") return json(n.activeInHierarchy());
  if (prop == "activeSelf") return json(n.activeSelf());
  if (prop == "name") return json(n.name());
  if (prop == "tag") return json(n.tag());
  if (prop == "layer") return json(Layers::LayerToName(n.layer()));
  if (prop == "position") return Vec3Json(n.position());
  if (prop == "localPosition") return Vec3Json(n.localPosition());
  if (prop == "rotation") return Vec3Json(ToEulerDegrees(n.rotation()));
  if (prop == "childCount") return json(n.childCount());
  if (prop == "children") {
    json names = json::array();
    for (size_t i = 0; i < n.childCount(); ++i) names.push_back(n.child(i)->name());
    return names;
  }
  return std::nullopt;
}

// The tolerance is absolute, 1e-4 per number, whatever their size. [1, 2] is close to [1.00005,
// 2], but arrays of different lengths, strings and objects are never close, not even to
// themselves.
bool NumbersClose(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) <= 1e-4;
  if (a.is_array() && b.is_array() && a.size() == b.size()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!NumbersClose(a[i], b[i])) return false;
    return true;
  }
  return false;
}

// Equality where 3 equals 3.0, element by element through arrays and objects.
bool Equal(const json& a, const json& b) {
  // Both sides go through double, so integers beyond 2^53 that differ by one can compare equal.
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!Equal(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    // With the sizes already equal, finding each key of `a` in `b` proves that the key sets are
    // the same.
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !Equal(it.value(), b[it.key()])) return false;
    return true;
  }
  // What is left is strings, booleans, nulls and pairs of different kinds; null equals only null
  // here.
  return a == b;
}

}  // namespace

ScriptRunner::ScriptRunner(App& app, std::ostream& out, std::ostream& err) : app_(app), out_(out), err_(err) {}

// The listener's lambda holds `this`, so it must be gone from the log before the runner is.
ScriptRunner::~ScriptRunner() {
  if (logListener_) Log::RemoveListener(logListener_);
}

void ScriptRunner::Print(const json& j) {
  // Text the game holds need not be UTF-8; it must not stop the run.
  out_ << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
  // Flushing per line lets a program reading the stream see each result as it happens, and keeps
  // the results already printed if the process dies later.
  out_.flush();
}

void ScriptRunner::RunFrame() { app_.RunFrame(); }

// False alone means that the comparison did not hold. False with `error` filled means it made no
// sense, so callers must look at `error` before trusting the result.
bool ScriptRunner::Compare(const json& got, const std::string& op, const json& want, std::string& error) {
  if (op == "==") return Equal(got, want);
  if (op == "!=") return !Equal(got, want);
  if (op == "~=") return NumbersClose(got, want);
  // A missing node reads as null, so ordering it with "<" ends up here as an error and not as a
  // plain false.
  if (!got.is_number() || !want.is_number()) {
    error = "operator " + op + " compares numbers";
    return false;
  }
  const double g = got.get<double>(), w = want.get<double>();
  if (op == "<") return g < w;
  if (op == "<=") return g <= w;
  if (op == ">") return g > w;
  if (op == ">=") return g >= w;
  error = "unknown operator " + op;
  return false;
}

// There are three outcomes to keep apart: a value, a JSON null for something absent right now, and
// nullopt with `error` for a path that makes no sense. `until` depends on this, since it keeps
// waiting on null but gives up on an error.
std::optional<json> ScriptRunner::ReadPath(const std::string& path, std::string& error) const {
  Scene& scene = const_cast<App&>(app_).scene();
  if (path.rfind("node:", 0) == 0) {
    const std::string rest = path.substr(5);
    // Splitting at the last dot leaves earlier dots to the node path: "node:A/B.position" gives
    // the node "A/B" and the property "position".
    const size_t dot = rest.rfind('.');
    if (dot == std::string::npos) {
      error = "a node path needs .PROPERTY: " + path;
      return std::nullopt;
    }
    const std::string nodePath = rest.substr(0, dot), prop = rest.substr(dot + 1);
    Node* n = scene.Find(nodePath);
    if (!n) {
      // node:PATH.COMPONENT.FIELD: a field of a component that lists its fields for scripts.
      const size_t dot2 = nodePath.rfind('.');
      // Reached only when no node has the full name. For "node:Door.Lock.open" the first split
      // gives "Door.Lock" and "open"; the second gives the node "Door" and the component "Lock",
      // provided a reader is registered under that name.
      if (dot2 != std::string::npos) {
        if (const ComponentFieldReader* reader = ScriptExtensions::FindComponentReader(nodePath.substr(dot2 + 1))) {
          Node* owner = scene.Find(nodePath.substr(0, dot2));
          if (!owner) return json(nullptr);
          if (auto v = (*reader)(*owner, prop)) return v;
          error = "no field " + prop + " of " + nodePath.substr(dot2 + 1) + " on " + owner->Path();
          return std::nullopt;
        }
      }
      // An absent node is an answer and not an error, so a script can wait for one to appear with
      // `until node:X.exists == true`.
      if (prop == "exists") return json(false);
      return json(nullptr);
    }
    // Built-in properties are tried first, so an extension can't replace one of them by
    // registering the same name.
    if (auto v = CoreNodeProperty(*n, prop)) return v;
    if (auto v = ScriptExtensions::ReadNodeProperty(prop, *n)) return v;
    if (ScriptExtensions::HasNodeProperty(prop)) return json(nullptr);  // a property this node lacks
    error = "unknown node property " + prop;
    return std::nullopt;
  }
  // What the last layout put on screen to be touched or read: every shown control and text
  // with its rect in pixels (a control also where it takes a finger, and whether it takes one
  // at all) and, for a text, its
  // letters' size in pixels, so a test can check
  // that nothing lies outside the screen or is too small for a finger.
  if (path == "ui.elements") {
    const UiSystem* ui = UiSystem::Of(scene);
    if (!ui) {
      error = "the scene has no UI";
      return std::nullopt;
    }
    json list = json::array();
    for (const UiElement& e : ui->elements()) {
      // Skips what is fully transparent, does not block raycasts, or is neither a control nor a
      // text. The rects below are written as x, y, width, height.
      if (e.alpha <= 0.f || !e.blocksRaycasts || (!e.control && !e.text)) continue;
      json j = {{"path", e.node->Path()}, {"rect", {e.rect.min.x, e.rect.min.y, e.rect.size().x, e.rect.size().y}}};
      if (e.control) {
        j["control"] = true;
        const UiRect touch = ui->TouchRect(e);
        j["touch"] = {touch.min.x, touch.min.y, touch.size().x, touch.size().y};
        // A meter drawn as a slider takes no finger, so no finger's size is asked of it.
        if (!e.control->interactable) j["interactable"] = false;
      }
      // kNoClip marks an element that nothing clips; its entry then has no "clip" key at all.
      if (!(e.clip == kNoClip)) j["clip"] = {e.clip.min.x, e.clip.min.y, e.clip.size().x, e.clip.size().y};
      if (e.text) j["fontPixels"] = e.text->fontSize * e.scale;
      list.push_back(std::move(j));
    }
    return list;
  }
  if (path.rfind("time.", 0) == 0) {
    const Time& t = scene.time();
    const std::string f = path.substr(5);
    if (f == "game") return json(t.gameTime);
    if (f == "real") return json(t.realTime);
    if (f == "scale") return json(t.timeScale);
    if (f == "frame") return json(t.frameCount);
    if (f == "step") return json(t.stepCount);
    if (f == "delta") return json(t.deltaTime);
    error = "unknown clock " + path;
    return std::nullopt;
  }
  // Manager.field[.sub...][.count]
  const size_t dot = path.find('.');
  if (dot == std::string::npos) {
    error = "not a readable path: " + path;
    return std::nullopt;
  }
  const std::string manager = path.substr(0, dot);
  if (!app_.inspection().Find(manager)) {
    error = "no manager named " + manager;
    return std::nullopt;
  }
  std::vector<std::string> parts;
  std::stringstream ss(path.substr(dot + 1));
  // An empty piece between two dots is kept and fails later as an unknown field, while a trailing
  // dot adds no piece. "Manager." therefore leaves `parts` empty.
  for (std::string p; std::getline(ss, p, '.');) parts.push_back(p);
  if (parts.empty()) {
    error = "no field given: " + path;
    return std::nullopt;
  }
  // The list stays in a local because `f` was found in it and is used after the lookup.
  FieldList fields = app_.inspection().Fields(manager);
  const InspectedField* f = fields.Find(parts[0]);
  if (!f) {
    error = manager + " has no field " + parts[0];
    return std::nullopt;
  }
  json v = f->get();
  // Each further part steps one level into the value. For "M.items.2.name", `items` is the field,
  // "2" picks the third entry and "name" a key of that entry.
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (v.is_array()) {
      if (p == "count") {
        v = v.size();
        continue;
      }
      size_t index = 0;
      // Parsing into an unsigned type refuses "-1", the end pointer check refuses "2x", and an
      // empty or overflowing part sets `ec`. The bounds check comes last, on a number known to be
      // good.
      auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), index);
      if (ec != std::errc() || ptr != p.data() + p.size() || index >= v.size()) {
        error = path + ": no entry " + p;
        return std::nullopt;
      }
      // The entry lives inside `v`, so it is copied out before `v` is replaced.
      json e = v[index];
      v = std::move(e);
    } else if (v.is_object()) {
      // A key of the object really called "count" wins; the number of keys is given only when
      // there is no such key.
      if (!v.contains(p)) {
        if (p == "count") {
          v = v.size();
          continue;
        }
        error = path + ": no field " + p;
        return std::nullopt;
      }
      json e = v[p];
      v = std::move(e);
    } else if (v.is_null()) {
      return json(nullptr);  // an empty reference reads as null all the way down
    } else {
      error = path + ": " + p + " of a plain value";
      return std::nullopt;
    }
  }
  return v;
}

// The order of the attempts decides the meaning: quoted text stays text, then come JSON literals,
// numbers, readable paths, and last the bare word itself. This never fails, because a word that
// fits nothing becomes a string.
json ScriptRunner::ValueOf(const ScriptWord& w) const {
  if (w.quoted) return json(w.text);
  const std::string& t = w.text;
  if (!t.empty() && (t[0] == '[' || t[0] == '{' || t == "true" || t == "false" || t == "null")) {
    try {
      return json::parse(t);
    } catch (...) {
      return json(t);
    }
  }
  double d;
  if (ParseNumber(t, d)) {
    // Parsing again as JSON keeps "3" an integer, where `d` would make it 3.0. Forms that strtod
    // takes and JSON doesn't, such as ".5" or "+3", fall back to the double.
    try {
      return json::parse(t);
    } catch (...) {
      return json(d);
    }
  }
  std::string error;
  // A word with a dot counts as a path only if it has a known prefix or starts with the name of a
  // manager. Should the read fail, the error is dropped and the word stays text; a missing node
  // still yields null.
  if (t.rfind("node:", 0) == 0 || t.rfind("time.", 0) == 0 ||
      (t.find('.') != std::string::npos && app_.inspection().Find(t.substr(0, t.find('.'))))) {
    if (auto v = ReadPath(t, error)) return *v;
  }
  return json(t);
}

// Returns false with `error` set when nothing could be assigned. A missing node is an error here,
// whereas ReadPath reads it as null.
bool ScriptRunner::SetPath(const std::string& path, const json& value, std::string& error) {
  Scene& scene = app_.scene();
  if (path.rfind("node:", 0) == 0) {
    const std::string rest = path.substr(5);
    const size_t dot = rest.rfind('.');
    Node* n = dot == std::string::npos ? nullptr : scene.Find(rest.substr(0, dot));
    if (!n && dot != std::string::npos) {
      const std::string nodePath = rest.substr(0, dot);
      const size_t dot2 = nodePath.rfind('.');
      if (dot2 != std::string::npos) {
        // Same second split as in ReadPath, tried only when the full name finds no node. The
        // writer fills `error` itself when it refuses.
        if (const ComponentFieldWriter* writer = ScriptExtensions::FindComponentWriter(nodePath.substr(dot2 + 1))) {
          Node* owner = scene.Find(nodePath.substr(0, dot2));
          if (!owner) {
            error = "no node at " + path;
            return false;
          }
          return (*writer)(*owner, rest.substr(dot + 1), value, error);
        }
      }
    }
    if (!n) {
      error = "no node at " + path;
      return false;
    }
    const std::string prop = rest.substr(dot + 1);
    // Demands exactly three finite numbers within the limit. It may fill part of `out` before
    // refusing, so `v` is used only when this returns true; otherwise control falls to the error
    // at the end of the branch.
    auto vec3 = [&](Vec3& out) {
      if (!value.is_array() || value.size() != 3) return false;
      for (int i = 0; i < 3; ++i) {
        if (!value[i].is_number()) return false;
        const double d = value[i].get<double>();
        if (!std::isfinite(d) || std::fabs(d) > kMaxScriptCoordinate) return false;
        out[i] = static_cast<float>(d);
      }
      return true;
    };
    Vec3 v;
    if (prop == "position" && vec3(v)) {
      n->SetPosition(v);
      return true;
    }
    if (prop == "rotation" && vec3(v)) {
      // Angles are in degrees, matching what ReadPath returns for `rotation`.
      n->SetRotation(EulerDegrees(v));
      return true;
    }
    if (prop == "activeSelf" && value.is_boolean()) {
      n->SetActive(value.get<bool>());
      return true;
    }
    error = "cannot set " + prop + " to " + value.dump() + " (position and rotation take [x, y, z] within " +
            std::to_string(static_cast<int>(kMaxScriptCoordinate)) + ", activeSelf a boolean)";
    return false;
  }
  const size_t dot = path.find('.');
  const std::string manager = dot == std::string::npos ? path : path.substr(0, dot);
  if (dot == std::string::npos || !app_.inspection().Find(manager)) {
    error = "no manager named " + manager;
    return false;
  }
  const std::string rest = path.substr(dot + 1);
  const size_t sub = rest.find('.');
  // Without a second dot `sub` is npos, and substr then takes all of `rest`.
  const std::string field = rest.substr(0, sub);
  FieldList fields = app_.inspection().Fields(manager);
  const InspectedField* f = fields.Find(field);
  if (!f) {
    error = manager + " has no field " + field;
    return false;
  }
  if (!f->set) {
    error = manager + "." + field + " is read-only";
    return false;
  }
  // The getter, the setter and the JSON conversions may throw; a throw becomes an ordinary error
  // about this path instead of reaching Execute.
  try {
    if (sub == std::string::npos) {
      // The field's present value serves as the pattern for the new one, and an empty answer means
      // that they match. Checking first keeps a mismatched value from reaching the setter.
      const std::string why = ScriptValueMismatch(f->get(), value);
      if (!why.empty()) {
        error = path + " " + why;
        return false;
      }
      f->set(value);
    } else {
      // A field inside a record: change it in a copy and write the record back.
      json whole = f->get();
      // `cur` walks down inside `whole`, so assigning through it changes the copy. For "M.pos.x"
      // it ends on "x" within the copy of `pos`, and the setter then gets all of `pos`. Only
      // objects can be entered this way, so an array index is refused.
      json* cur = &whole;
      std::stringstream ss(rest.substr(sub + 1));
      for (std::string p; std::getline(ss, p, '.');) {
        if (!cur->is_object() || !cur->contains(p)) {
          error = path + ": no field " + p;
          return false;
        }
        cur = &(*cur)[p];
      }
      const std::string why = ScriptValueMismatch(*cur, value);
      if (!why.empty()) {
        error = path + " " + why;
        return false;
      }
      *cur = value;
      f->set(whole);
    }
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
    return false;
  }
  return true;
}

int ScriptRunner::RunFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err_ << "quarnel: cannot read script " << path << "\n";
    return 2;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return RunText(ss.str(), path);
}

int ScriptRunner::RunText(const std::string& text, const std::string& name) {
  name_ = name;
  // The whole text is parsed before anything runs, so a syntax error on the last line keeps even
  // the first line from acting.
  ScriptParse parse = ParseScript(text);
  if (parse.errorLine) {
    err_ << name_ << ":" << *parse.errorLine << ": " << parse.error << "\n";
    Print({{"error", parse.error}, {"line", *parse.errorLine}});
    return 2;
  }
  for (const ScriptLine& line : parse.lines) {
    // The app is quitting (its window closed, or the benchmark ran its steps): the run is over.
    if (app_.quitting()) return 0;
    bool stop = false;
    const int status = Execute(line, stop);
    // `stop` with status 0 is an early but successful end, as after `quit`.
    if (status != 0 || stop) return status;
  }
  return 0;
}

// Built once, on the first call, and shared by all runners. `until` and `expect` have one handler,
// which tells them apart by the command word.
const std::map<std::string, ScriptRunner::Command>& ScriptRunner::Commands() {
  static const std::map<std::string, Command> table = {
      {"frames", &ScriptRunner::Frames},
      {"steps", &ScriptRunner::Steps},
      {"seconds", &ScriptRunner::Seconds},
      {"until", &ScriptRunner::UntilOrExpect},
      {"expect", &ScriptRunner::UntilOrExpect},
      {"call", &ScriptRunner::CallOperation},
      {"get", &ScriptRunner::Get},
      {"set", &ScriptRunner::Set},
      {"prefs", &ScriptRunner::PrefsCommand},
      {"log", &ScriptRunner::LogCommand},
      {"date", &ScriptRunner::Date},
      {"quit", &ScriptRunner::Quit},
  };
  return table;
}

int ScriptRunner::Execute(const ScriptLine& line, bool& stop) {
  // Needs at least one word in the line; with none, the unsigned subtraction would wrap around.
  Line l{line, line.words, line.words.size() - 1, stop};
  // A command that throws is a fault of the game, reported on its line; the run goes no further.
  try {
    return Dispatch(l);
  } catch (...) {
    Log::UnhandledException("script line " + std::to_string(line.number));
    return Failed(l, "the command raised an error: " + Log::Describe(std::current_exception()));
  }
}

int ScriptRunner::Dispatch(Line& l) {
  const ScriptLine& line = l.line;
  const std::string& cmd = line.words[0].text;
  auto it = Commands().find(cmd);
  // Built-ins come before extensions, so registering a built-in's name has no effect. The names in
  // kLater are reached only when no extension provides them.
  if (it != Commands().end()) return (this->*(it->second))(l);
  if (const ScriptCommand* ext = ScriptExtensions::FindCommand(cmd)) return Extension(l, *ext);
  // Commands of subsystems this build leaves out (a build without input or UI).
  static const char* kLater[] = {"press", "key", "touch", "mouse", "stick", "pause", "resume", "screenshot"};
  for (auto* c : kLater)
    if (cmd == c) return Malformed(l, cmd + " is not available in this build");
  return Malformed(l, "unknown command " + cmd);
}

int ScriptRunner::Malformed(const Line& l, const std::string& message) {
  err_ << name_ << ":" << l.line.number << ": " << message << "\n";
  Print({{"error", message}, {"line", l.line.number}});
  return 2;
}

// Unlike Malformed, this checks for quitting first, so a command cut short by the app closing ends
// the script with status 0.
int ScriptRunner::Failed(Line& l, const std::string& message) {
  // Time ran out because the app quit (window closed, benchmark steps done): not a failure.
  if (app_.quitting()) {
    l.stop = true;
    return 0;
  }
  err_ << name_ << ":" << l.line.number << ": " << message << "\n";
  Print({{"error", message}, {"line", l.line.number}});
  return 1;
}

// `done` is tested before each frame, so a condition that already holds costs no frame. The last
// call judges the state after the final frame, or after a quit.
bool ScriptRunner::RunUntil(const std::function<bool()>& done, uint64_t maxFrames) {
  for (uint64_t i = 0; i < maxFrames && !app_.quitting(); ++i) {
    if (done()) return true;
    RunFrame();
  }
  return done();
}

namespace {
const std::string kCountRange = "a whole count from 0 to " + std::to_string(kMaxScriptFrames);
const std::string kSecondsRange = "seconds from 0 to " + std::to_string(static_cast<int>(kMaxScriptSeconds));
bool ParseSeconds(const std::string& word, double& out) { return ParseScriptNumber(word, 0, kMaxScriptSeconds, out); }
}  // namespace

int ScriptRunner::Frames(Line& l) {
  uint64_t n = 0;
  if (l.argc != 1 || !ParseScriptCount(l.w[1].text, kMaxScriptFrames, n))
    return Malformed(l, "frames takes " + kCountRange + (l.argc == 1 ? ", got " + l.w[1].text : ""));
  // Stops early without an error when the app quits; RunText notices the quit before the next
  // line.
  for (uint64_t i = 0; i < n && !app_.quitting(); ++i) RunFrame();
  return 0;
}

int ScriptRunner::Steps(Line& l) {
  uint64_t n = 0;
  if (l.argc != 1 || !ParseScriptCount(l.w[1].text, kMaxScriptFrames, n))
    return Malformed(l, "steps takes " + kCountRange + (l.argc == 1 ? ", got " + l.w[1].text : ""));
  Scene& scene = app_.scene();
  // With 120 steps done, `steps 30` waits for 150. The test uses >= because one frame may carry
  // the count past the target.
  const uint64_t target = scene.time().stepCount + n;
  if (!RunUntil([&] { return scene.time().stepCount >= target; }, 100000))
    return Failed(l, "steps: no physics steps ran in 100000 frames (is the time scale 0?)");
  return 0;
}

int ScriptRunner::Seconds(Line& l) {
  double s;
  if (l.argc != 1 || !ParseSeconds(l.w[1].text, s))
    return Malformed(l, "seconds takes " + kSecondsRange + (l.argc == 1 ? ", got " + l.w[1].text : ""));
  Scene& scene = app_.scene();
  // The small allowance absorbs rounding in the summed time: ten additions of 0.1 give just under
  // 1, which would otherwise cost an extra frame.
  const double target = scene.time().realTime + s - 1e-9;
  RunUntil([&] { return scene.time().realTime >= target; }, UINT64_MAX);
  return 0;
}

int ScriptRunner::UntilOrExpect(Line& l) {
  // [prefs] PATH OP VALUE [within S]
  const auto& w = l.w;
  const std::string& cmd = w[0].text;
  size_t i = 1;
  bool prefs = false;
  // A quoted "prefs" is taken as a path instead. In `expect prefs KEY == 3` the path is word 2, so
  // `i` becomes 2 and the operator is word 3.
  if (l.argc >= 1 && w[1].text == "prefs" && !w[1].quoted) {
    prefs = true;
    ++i;
  }
  if (w.size() < i + 3 || !IsOp(w[i + 1].text)) return Malformed(l, cmd + " takes PATH OP VALUE");
  const std::string path = w[i].text, op = w[i + 1].text;
  const ScriptWord& wantWord = w[i + 2];
  // The default wait in seconds. Only `until` accepts `within`; after `expect` the same words are
  // reported as unexpected.
  double within = 60;
  if (w.size() == i + 5 && cmd == "until" && w[i + 3].text == "within") {
    if (!ParseSeconds(w[i + 4].text, within)) return Malformed(l, "within takes " + kSecondsRange + ", got " + w[i + 4].text);
  } else if (w.size() != i + 3) {
    return Malformed(l, cmd + ": unexpected words after the value");
  }
  std::string error;
  // A key that isn't stored reads as null, so a script can compare against null to check that it
  // is absent.
  auto read = [&]() -> std::optional<json> {
    if (!prefs) return ReadPath(path, error);
    Prefs& p = app_.prefs();
    switch (p.TypeOf(path)) {
      case Prefs::Type::Int: return json(p.GetInt(path));
      case Prefs::Type::Float: return json(p.GetFloat(path));
      case Prefs::Type::String: return json(p.GetString(path));
      default: return json(nullptr);
    }
  };
  // The wanted word is evaluated on each call, so if it names a path, both sides are read afresh
  // every frame. A failed read returns false and leaves its reason in `error`.
  auto holds = [&](json& got, std::string& cmpError) {
    auto v = read();
    if (!v) return false;
    got = *v;
    return Compare(got, op, ValueOf(wantWord), cmpError);
  };
  json got;
  std::string cmpError;
  const std::string label = prefs ? "prefs " + path : path;
  if (cmd == "expect") {
    const bool ok = holds(got, cmpError);
    // Both errors are looked at before `ok`, or a bad path would be reported as a failed
    // expectation with status 1 instead of a malformed line with status 2.
    if (!error.empty()) return Malformed(l, error);
    if (!cmpError.empty()) return Malformed(l, cmpError);
    if (!ok) {
      Print({{"expect", label}, {"op", op}, {"want", ValueOf(wantWord)}, {"got", got}, {"line", l.line.number}});
      err_ << name_ << ":" << l.line.number << ": expect " << label << " " << op << " " << ValueOf(wantWord).dump()
           << " failed, got " << got.dump() << "\n";
      return 1;
    }
    return 0;
  }
  Scene& scene = app_.scene();
  const double deadline = scene.time().realTime + within;
  bool ok = false;
  // The condition is tested before the time, so it gets a last chance once the deadline has
  // passed. `within 0` tests once and runs no frame.
  while (true) {
    ok = holds(got, cmpError);
    if (!error.empty()) return Malformed(l, error);
    if (!cmpError.empty()) return Malformed(l, cmpError);
    if (ok || app_.quitting() || scene.time().realTime >= deadline - 1e-9) break;
    RunFrame();
  }
  // A condition that held in the same round as the quit still counts as met; only an unmet one
  // ends the script here.
  if (!ok && app_.quitting()) {
    l.stop = true;
    return 0;
  }
  if (!ok) {
    Print({{"until", label}, {"op", op}, {"want", ValueOf(wantWord)}, {"got", got}, {"line", l.line.number},
           {"within", within}});
    err_ << name_ << ":" << l.line.number << ": until " << label << " " << op << " " << ValueOf(wantWord).dump()
         << " did not hold within " << within << " s, got " << got.dump() << "\n";
    return 1;
  }
  return 0;
}

int ScriptRunner::CallOperation(Line& l) {
  if (l.argc < 1) return Malformed(l, "call takes an operation name");
  std::vector<json> args;
  // Word 0 is `call` and word 1 the operation, so the arguments start at 2. Each may be a path,
  // which passes its current value.
  for (size_t i = 2; i < l.w.size(); ++i) args.push_back(ValueOf(l.w[i]));
  if (!app_.bindings().Has(l.w[1].text)) return Malformed(l, "no operation named " + l.w[1].text);
  BindingResult r = app_.bindings().Call(l.w[1].text, args);
  // An operation that threw is a failure of the game, status 1; one that refused the call is a
  // mistake in the script, status 2.
  if (r.threw) return Failed(l, r.error);  // the fault is in the log already
  if (!r.ok) return Malformed(l, r.error);
  return 0;
}

int ScriptRunner::Get(Line& l) {
  if (l.argc != 1) return Malformed(l, "get takes a path");
  std::string error;
  auto v = ReadPath(l.w[1].text, error);
  // Only an unreadable path is an error. Something absent prints a null value and the script goes
  // on.
  if (!v) return Malformed(l, error);
  Print({{"get", l.w[1].text}, {"value", *v}});
  return 0;
}

int ScriptRunner::Set(Line& l) {
  if (l.argc != 2) return Malformed(l, "set takes PATH VALUE");
  std::string error;
  // The value may itself be a path: `set A.x B.y` copies what B.y holds now.
  if (!SetPath(l.w[1].text, ValueOf(l.w[2]), error)) return Malformed(l, error);
  return 0;
}

int ScriptRunner::PrefsCommand(Line& l) {
  const auto& w = l.w;
  Prefs& p = app_.prefs();
  if (l.argc == 2 && w[1].text == "get") {
    const std::string& key = w[2].text;
    json v = nullptr;
    switch (p.TypeOf(key)) {
      case Prefs::Type::Int: v = p.GetInt(key); break;
      case Prefs::Type::Float: v = p.GetFloat(key); break;
      case Prefs::Type::String: v = p.GetString(key); break;
      default: break;
    }
    Print({{"prefs", key}, {"value", v}});
    return 0;
  }
  if (l.argc == 3 && w[1].text == "set") {
    const std::string& key = w[2].text;
    const ScriptWord& val = w[3];
    double d;
    if (val.quoted) {
      p.SetString(key, val.text);
    } else if (ParseNumber(val.text, d) && val.text.find_first_of(".eE") == std::string::npos) {
      // Checked before the cast, because converting a double outside int's range is undefined
      // behaviour. The float branch guards its cast in the same way.
      if (d < INT32_MIN || d > INT32_MAX) return Malformed(l, "integer out of range: " + val.text);
      p.SetInt(key, static_cast<int>(d));
    } else if (ParseNumber(val.text, d)) {
      if (std::fabs(d) > FLT_MAX) return Malformed(l, "number out of float's range: " + val.text);
      p.SetFloat(key, static_cast<float>(d));
    } else {
      return Malformed(l, "prefs set takes an integer, a number with a point or a quoted string");
    }
    return 0;
  }
  return Malformed(l, "prefs takes get KEY or set KEY VALUE");
}

int ScriptRunner::LogCommand(Line& l) {
  if (l.argc != 1 || (l.w[1].text != "on" && l.w[1].text != "off")) return Malformed(l, "log takes on or off");
  // A nonzero logListener_ means a listener is registered, so a second `log on` doesn't print each
  // entry twice, and `log off` without a listener does nothing.
  if (l.w[1].text == "on" && !logListener_) {
    logListener_ = Log::AddListener([this](const std::string& text, const std::string&, LogType type) {
      Print({{"log", Log::TypeName(type)}, {"text", text}});
    });
  } else if (l.w[1].text == "off" && logListener_) {
    Log::RemoveListener(logListener_);
    logListener_ = 0;
  }
  return 0;
}

int ScriptRunner::Date(Line& l) {
  if (l.argc != 2) return Malformed(l, "date takes YYYY-MM-DD HH:MM:SS");
  // The date and the time arrive as two words, since the line is split at the space; they are
  // joined again for the parser.
  auto when = LocalDateTime::ParseIso(l.w[1].text + " " + l.w[2].text);
  if (!when) return Malformed(l, "not a date and time: " + l.w[1].text + " " + l.w[2].text);
  Scene& scene = app_.scene();
  scene.clock().Set(*when, scene.time().realTime);
  return 0;
}

int ScriptRunner::Quit(Line& l) {
  if (l.argc != 0) return Malformed(l, "quit takes nothing");
  app_.Quit();
  // A window run whose last save failed stays open a moment for the notice; the lines after
  // `quit` run during it (the script's end closes it at once).
  if (app_.quitting() || !app_.finalSaveFailed()) l.stop = true;
  return 0;
}

int ScriptRunner::Extension(Line& l, const ScriptCommand& command) {
  const std::string& cmd = l.w[0].text;
  // The extension gets its access to the runner through these callbacks. They hold `this`, so they
  // must not be kept beyond the runner's life.
  ScriptContext ctx{app_, l.line.number, [this] { RunFrame(); }, [this](const json& j) { Print(j); },
                    [this](const ScriptWord& word) { return ValueOf(word); }};
  // The extension receives the words after its own name, so its first argument is at index 0.
  ScriptOutcome o = command(ctx, std::vector<ScriptWord>(l.w.begin() + 1, l.w.end()));
  if (o.kind == ScriptOutcome::Kind::Malformed) return Malformed(l, cmd + ": " + o.message);
  if (o.kind == ScriptOutcome::Kind::Failed) return Failed(l, cmd + ": " + o.message);
  // The extension may have run frames during which the app quit, so the end of the run is passed
  // on even though the command succeeded.
  if (app_.quitting()) l.stop = true;
  return 0;
}

}  // namespace engine
