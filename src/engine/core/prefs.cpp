#include "engine/core/prefs.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "engine/core/float_text.h"
#include "engine/platform/platform.h"
#include "engine/core/json_limits.h"
#include "engine/core/log.h"

// The file, as Save() writes it:
//   {
//     "format": "quarnel-profile",
//     "version": 1,
//     "values": {
//       "musicVolume": {"float":0.8},
//       "level": {"int":3},
//       "name": {"string":"Ana"}
//     },
//     "checksum": "fnv1a64:<16 hex digits>"
//   }
// Each value carries its type as the one member name, so 1.0 stays a float whatever a JSON
// reader makes of numbers, and non-finite floats ("nan", "inf", "-inf") have a spelling.

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kFormatName = "quarnel-profile";
constexpr const char* kChecksumPrefix = "fnv1a64:";

// The checksum and the file must agree byte for byte, so both come from this one dump.
// Invalid UTF-8 from game code becomes U+FFFD rather than making Save throw.
std::string CompactDump(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ErrnoText() { return std::error_code(errno, std::generic_category()).message(); }

// The shortest decimal that reads back as the same float, widened to the double JSON holds,
// keeps the file readable ("0.8", not "0.800000011920929") without giving up exactness.
double FloatForJson(float f) {
  double d = 0;
  if (ParseDouble(ShortestFloatText(f), d) && static_cast<float>(d) == f) return d;
  return static_cast<double>(f);
}

Json EncodeFloat(float f) {
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  return FloatForJson(f);
}

enum class Decode { Ok, WrongShape, UnknownType };

template <class Value>
Decode DecodeValue(const Json& j, Value* out, std::string* why) {
  if (!j.is_object() || j.size() != 1) {
    *why = "expected an object with one member naming the type, found " + CompactDump(j);
    return Decode::WrongShape;
  }
  auto member = j.begin();
  const std::string& type = member.key();
  const Json& v = member.value();
  if (type == "int") {
    if (v.is_number_integer()) {
      // number_integer also covers unsigned; both must fit an int.
      bool fits = v.is_number_unsigned()
                      ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                      : v.get<int64_t>() >= std::numeric_limits<int>::min() &&
                            v.get<int64_t>() <= std::numeric_limits<int>::max();
      if (fits) {
        *out = static_cast<int>(v.get<int64_t>());
        return Decode::Ok;
      }
    }
    *why = "an int must be a whole number in int range, found " + CompactDump(v);
    return Decode::WrongShape;
  }
  if (type == "float") {
    if (v.is_number()) {
      // Anything that rounds to a finite float, which includes the shortest spelling of
      // FLT_MAX (3.4028235e38, a hair above it).
      const double limit = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
      double d = v.get<double>();
      if (std::fabs(d) < limit) {
        *out = static_cast<float>(d);
        return Decode::Ok;
      }
    } else if (v.is_string()) {
      const auto& s = v.get_ref<const std::string&>();
      if (s == "nan") *out = std::numeric_limits<float>::quiet_NaN();
      else if (s == "inf") *out = std::numeric_limits<float>::infinity();
      else if (s == "-inf") *out = -std::numeric_limits<float>::infinity();
      if (s == "nan" || s == "inf" || s == "-inf") return Decode::Ok;
    }
    *why = "a float must be a number in float range or \"nan\", \"inf\", \"-inf\", found " +
           CompactDump(v);
    return Decode::WrongShape;
  }
  if (type == "string") {
    if (v.is_string()) {
      *out = v.get<std::string>();
      return Decode::Ok;
    }
    *why = "a string must be a JSON string, found " + CompactDump(v);
    return Decode::WrongShape;
  }
  *why = "unknown type \"" + type + "\"";
  return Decode::UnknownType;
}

// A profile document whose structure and checksum hold; entries are not yet decoded.
struct Document {
  Json values;
  int64_t version = 0;
  std::string error;  // empty when the document is good
};

Document ParseDocument(const std::string& text) {
  Document doc;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    doc.error = "the file is empty";
    return doc;
  }
  if (auto at = JsonNestingBeyond(text)) {
    doc.error = JsonNestingMessage(*at);
    return doc;
  }
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    doc.error = "not valid JSON at byte " + std::to_string(e.byte);
    return doc;
  } catch (const Json::exception& e) {
    doc.error = std::string("not valid JSON: ") + e.what();
    return doc;
  }
  if (!root.is_object()) {
    doc.error = "the top level is not an object";
    return doc;
  }
  auto field = [&](const char* name) -> const Json* {
    auto it = root.find(name);
    return it == root.end() ? nullptr : &*it;
  };
  const Json* format = field("format");
  const Json* version = field("version");
  const Json* values = field("values");
  const Json* checksum = field("checksum");
  if (!format || *format != kFormatName) {
    doc.error = std::string("\"format\" is not \"") + kFormatName + "\"";
  } else if (!version || !version->is_number_integer() || version->get<int64_t>() < 1) {
    doc.error = "\"version\" is missing or not a positive whole number";
  } else if (!values || !values->is_object()) {
    doc.error = "\"values\" is missing or not an object";
  } else if (!checksum || !checksum->is_string()) {
    doc.error = "\"checksum\" is missing or not a string";
  }
  if (!doc.error.empty()) return doc;

  doc.version = version->get<int64_t>();
  const auto& stored = checksum->get_ref<const std::string&>();
  bool knownAlgorithm = stored.rfind(kChecksumPrefix, 0) == 0;
  if (knownAlgorithm || doc.version <= Prefs::kFormatVersion) {
    if (stored != Prefs::Checksum(CompactDump(*values))) {
      doc.error = "the checksum does not match the values";
      return doc;
    }
  }
  // A newer build may sum its values another way; the JSON parsed whole, so trust it.
  doc.values = std::move(root["values"]);
  return doc;
}

enum class ReadState { Missing, Unreadable, Read };

ReadState ReadFile(const fs::path& path, std::string* text) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return ReadState::Missing;
  if (ec || status.type() != fs::file_type::regular) return ReadState::Unreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ReadState::Unreadable;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return ReadState::Unreadable;
  *text = std::move(buffer).str();
  return ReadState::Read;
}

fs::path WithSuffix(const fs::path& path, const std::string& suffix) {
  return fs::path(path.native() + suffix);
}

// Renames a damaged file out of the way under a name that nothing else uses, so it can be
// looked at later and the next save cannot overwrite it.
void SetAside(const fs::path& path, const std::string& reason) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  fs::path aside = WithSuffix(path, std::string(".corrupt-") + stamp);
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) {
    aside = WithSuffix(path, std::string(".corrupt-") + stamp + "-" + std::to_string(n));
  }
  if (::rename(path.c_str(), aside.c_str()) == 0) {
    Log::Warning("Prefs: " + path.string() + " is damaged (" + reason + "); kept as " +
                 aside.string());
  } else {
    Log::Warning("Prefs: " + path.string() + " is damaged (" + reason +
                 ") and could not be set aside: " + ErrnoText());
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;  // nothing written and no error: the device took no more
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// --- lifecycle ---

Prefs::Prefs() = default;

Prefs::Prefs(fs::path file) : file_(ResolveLinks(std::move(file))) { Load(); }

fs::path Prefs::ResolveLinks(fs::path file) {
  // A profile reached through a link is saved where the link points, so the link survives
  // the rename that replaces the file.
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(file, ec)); ++hops) {
    fs::path target = fs::read_symlink(file, ec);
    if (ec) break;
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  return file.lexically_normal();
}

int Prefs::RemoveStaleTemporaries() const {
  if (file_.empty()) return 0;
  std::error_code ec;
  fs::path folder = file_.parent_path();
  if (folder.empty()) folder = ".";
  const std::string prefix = file_.filename().native() + ".tmp-";
  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(ec)) continue;
    if (fs::remove(it->path(), ec)) ++removed;
  }
  if (removed) Log::Info("Prefs: removed " + std::to_string(removed) + " temporary file(s) left by interrupted saves");
  return removed;
}

fs::path Prefs::DefaultPath() {
  if (char* folder = SDL_GetPrefPath("Quarnel", "Quarnel")) {
    fs::path path = fs::path(folder) / "profile.json";
    SDL_free(folder);
    return path;
  }
  // Same layout as SDL's, so a profile is found whichever way its folder was worked out.
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    base = ".";
  }
  Log::Warning(std::string("Prefs: SDL has no preference folder (") + SDL_GetError() +
               "); using " + base.string());
  return base / "Quarnel" / "Quarnel" / "profile.json";
}

void Prefs::Load() {
  // Decodes a good document; entries of a wrong shape are dropped one by one, while a newer
  // build's entries that this one cannot read are kept opaque and written back as they came.
  auto decode = [this](const Document& doc, const fs::path& from) {
    sourceVersion_ = doc.version;
    std::vector<Entry> entries;
    bool newer = doc.version > kFormatVersion;
    if (newer) {
      Log::Warning("Prefs: " + from.string() + " was written by a newer build (format " +
                   std::to_string(doc.version) + "); loading what this build can read");
    }
    for (const auto& [key, j] : doc.values.items()) {
      Value value;
      std::string why;
      Decode result = DecodeValue(j, &value, &why);
      if (result == Decode::Ok) {
        entries.push_back({key, std::move(value)});
      } else if (newer) {
        entries.push_back({key, Opaque{CompactDump(j)}});
      } else {
        Log::Warning("Prefs: " + from.string() + ": dropped \"" + key + "\": " + why);
      }
    }
    return entries;
  };

  std::string text;
  ReadState mainState = ReadFile(file_, &text);
  bool mainDamaged = false;
  if (mainState == ReadState::Read) {
    Document doc = ParseDocument(text);
    if (doc.error.empty()) {
      Adopt(decode(doc, file_));
      return;
    }
    mainDamaged = true;
    SetAside(file_, doc.error);
  } else if (mainState == ReadState::Unreadable) {
    // Not a readable file (a folder in its place, no permission): out of the way with it, or
    // every later save would fail on it too.
    mainDamaged = true;
    SetAside(file_, "cannot be read");
  }

  fs::path backup = WithSuffix(file_, ".bak");
  ReadState backupState = ReadFile(backup, &text);
  if (backupState == ReadState::Read) {
    Document doc = ParseDocument(text);
    if (doc.error.empty()) {
      Log::Warning("Prefs: loaded the backup " + backup.string());
      Adopt(decode(doc, backup));
      // The main file does not hold these values, so the next save must write them.
      dirty_ = true;
      return;
    }
    SetAside(backup, doc.error);
  } else if (backupState == ReadState::Unreadable) {
    Log::Warning("Prefs: cannot read the backup " + backup.string());
  }
  if (mainDamaged || backupState != ReadState::Missing) {
    Log::Warning("Prefs: no readable profile at " + file_.string() + "; starting from defaults");
  }
}

void Prefs::Adopt(std::vector<Entry> entries) {
  entries_ = std::move(entries);
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].key] = i;
  dirty_ = false;
}

// --- typed access ---

const Prefs::Value* Prefs::Find(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second].value;
}

void Prefs::Put(const std::string& key, Value value) {
  auto it = index_.find(key);
  if (it == index_.end()) {
    index_.emplace(key, entries_.size());
    entries_.push_back({key, std::move(value)});
    dirty_ = true;
    return;
  }
  Value& current = entries_[it->second].value;
  // Same-valued writes leave the store clean, so the save on pause can be skipped.
  // NaN never equals itself, which only costs a redundant save.
  if (current != value) {
    current = std::move(value);
    dirty_ = true;
  }
}

int Prefs::GetInt(const std::string& key, int defaultValue) const {
  const Value* v = Find(key);
  return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : defaultValue;
}

float Prefs::GetFloat(const std::string& key, float defaultValue) const {
  const Value* v = Find(key);
  return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : defaultValue;
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) const {
  const Value* v = Find(key);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : defaultValue;
}

void Prefs::SetInt(const std::string& key, int v) { Put(key, v); }
void Prefs::SetFloat(const std::string& key, float v) { Put(key, v); }
void Prefs::SetString(const std::string& key, const std::string& v) { Put(key, v); }

// --- keys ---

bool Prefs::HasKey(const std::string& key) const { return Find(key) != nullptr; }

Prefs::Type Prefs::TypeOf(const std::string& key) const {
  const Value* v = Find(key);
  if (!v) return Type::None;
  switch (v->index()) {
    case 0: return Type::Int;
    case 1: return Type::Float;
    case 2: return Type::String;
    default: return Type::Unknown;
  }
}

void Prefs::DeleteKey(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  size_t at = it->second;
  index_.erase(it);
  entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(at));
  for (auto& [k, i] : index_) {
    if (i > at) --i;
  }
  dirty_ = true;
}

void Prefs::DeleteAll() {
  if (entries_.empty()) return;
  entries_.clear();
  index_.clear();
  dirty_ = true;
}

std::vector<std::string> Prefs::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& e : entries_) keys.push_back(e.key);
  return keys;
}

// --- persistence ---

std::string Prefs::Checksum(std::string_view valuesDump) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : valuesDump) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(kChecksumPrefix) + hex;
}

std::string Prefs::Serialize() const {
  Json values = Json::object();
  for (const auto& [key, value] : entries_) {
    Json& j = values[key];
    if (auto* i = std::get_if<int>(&value)) j = {{"int", *i}};
    else if (auto* f = std::get_if<float>(&value)) j = {{"float", EncodeFloat(*f)}};
    else if (auto* s = std::get_if<std::string>(&value)) j = {{"string", *s}};
    else j = Json::parse(std::get<Opaque>(value).json);
  }
  // Entries kept from a newer build only stay readable as such under that build's version
  // number; written as ours, the next load would drop them as wrongly shaped.
  bool keepsNewer = std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) {
    return std::holds_alternative<Opaque>(e.value);
  });
  int64_t version = keepsNewer ? std::max<int64_t>(sourceVersion_, kFormatVersion) : kFormatVersion;

  // One entry per line reads better than the library's indented dump, and a file cut short
  // still cannot parse: the closing braces come last.
  std::string text = std::string("{\n  \"format\": \"") + kFormatName + "\",\n  \"version\": " +
                     std::to_string(version) + ",\n  \"values\": {";
  bool first = true;
  for (const auto& [key, j] : values.items()) {
    text += first ? "\n    " : ",\n    ";
    text += CompactDump(Json(key)) + ": " + CompactDump(j);
    first = false;
  }
  text += first ? "},\n" : "\n  },\n";
  text += "  \"checksum\": \"" + Checksum(CompactDump(values)) + "\"\n}\n";
  return text;
}

bool Prefs::Save() {
  if (file_.empty()) {
    Log::Error("Prefs: this store has no file; nothing saved");
    return false;
  }
  // Every failure below leaves the old file as it was and the values dirty in memory.
  auto fail = [&](const std::string& what, int error = 0, SaveFailure kind = SaveFailure::Other) {
    // A file-size limit (EFBIG) leaves the player in the same place as a full disk.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) kind = SaveFailure::DiskFull;
    else if (error == EACCES || error == EPERM || error == EROFS) kind = SaveFailure::NoPermission;
    else if (error == EISDIR || error == ENOTDIR) kind = SaveFailure::NotAFile;
    ++saveStatus_.failures;
    saveStatus_.last = kind;
    saveStatus_.lastError = what;
    Log::Error("Prefs: cannot save " + file_.string() + ": " + what + "; the values stay in memory and the next save tries again");
    return false;
  };

  std::error_code ec;
  fs::path folder = file_.parent_path();
  if (folder.empty()) folder = ".";
  fs::create_directories(folder, ec);
  if (ec) return fail("cannot create " + folder.string() + ": " + ec.message(), ec.value());
  auto existing = fs::status(file_, ec).type();
  bool mainExists = existing != fs::file_type::not_found;
  if (mainExists && existing != fs::file_type::regular) return fail("it is not a regular file", 0, SaveFailure::NotAFile);

  std::string text;
  try {
    text = Serialize();
  } catch (const std::exception& e) {
    return fail(e.what());
  }

  // 1. The new contents go to a private temporary file in the same folder, so the final
  //    rename stays on one file system and is atomic.
  std::string pattern = (folder / (file_.filename().native() + ".tmp-XXXXXX")).native();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    const int error = errno;
    return fail("cannot create a temporary file in " + folder.string() + ": " + ErrnoText(), error);
  }
  const std::string& temp = pattern;
  bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  int writeErrno = written ? 0 : errno;
  std::string writeError = written ? "" : ErrnoText();
  if (::close(fd) != 0 && written) {
    written = false;
    writeErrno = errno;
    writeError = ErrnoText();
  }
  if (!written) {
    ::unlink(temp.c_str());
    return fail("writing " + temp + " failed: " + writeError, writeErrno);
  }

  // 2. The file being replaced becomes the backup, but only if it is a good profile: a
  //    damaged one is set aside instead, so the backup always holds the last good values.
  if (mainExists) {
    std::string previous;
    ReadState state = ReadFile(file_, &previous);
    Document doc = state == ReadState::Read ? ParseDocument(previous) : Document{};
    if (state == ReadState::Read && doc.error.empty()) {
      fs::path backup = WithSuffix(file_, ".bak");
      // A hard link under a temporary name, renamed over the old backup: the main file stays
      // in place throughout, and at every moment one backup or the other is there. Where
      // links are not supported the main file itself is renamed over the backup, which leaves
      // a moment without a main file that loading covers by reading the backup.
      const fs::path linked = WithSuffix(file_, ".tmp-bak-" + std::to_string(::getpid()));
      ::unlink(linked.c_str());  // left by a save of this process id that was killed
      bool kept = false;
      if (::link(file_.c_str(), linked.c_str()) == 0) {
        kept = ::rename(linked.c_str(), backup.c_str()) == 0;
        if (!kept) ::unlink(linked.c_str());
      } else {
        kept = ::rename(file_.c_str(), backup.c_str()) == 0;
      }
      if (!kept) Log::Warning("Prefs: could not keep a backup of " + file_.string() + ": " + ErrnoText());
    } else {
      SetAside(file_, state == ReadState::Read ? doc.error : "unreadable");
    }
  }

  // 3. Swap the new file in, then make the rename itself durable.
  if (::rename(temp.c_str(), file_.c_str()) != 0) {
    const int error = errno;
    std::string text = ErrnoText();
    ::unlink(temp.c_str());
    return fail("renaming " + temp + " failed: " + text, error);
  }
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd < 0 || ::fsync(dirFd) != 0) {
    Log::Warning("Prefs: could not sync the folder " + folder.string() + ": " + ErrnoText());
  }
  if (dirFd >= 0) ::close(dirFd);

  dirty_ = false;
  platform::PersistFiles();  // the browser keeps its files in memory until told
  if (storeFailing_) return true;  // written, but not stored: the status says so until a store succeeds
  if (saveStatus_.last != SaveFailure::None) Log::Info("Prefs: saved " + file_.string() + " again");
  saveStatus_.last = SaveFailure::None;
  saveStatus_.lastError.clear();
  return true;
}

void Prefs::NoteStoreResult(bool stored, SaveFailure kind, const std::string& why) {
  if (stored) {
    if (!storeFailing_) return;
    storeFailing_ = false;
    saveStatus_.last = SaveFailure::None;
    saveStatus_.lastError.clear();
    Log::Info("Prefs: stored " + file_.string() + " again");
    return;
  }
  storeFailing_ = true;
  ++saveStatus_.failures;
  saveStatus_.last = kind == SaveFailure::None ? SaveFailure::Other : kind;
  saveStatus_.lastError = why;
  Log::Error("Prefs: cannot store " + file_.string() + ": " + why + "; the values stay in memory and the store is tried again");
}

}  // namespace engine
