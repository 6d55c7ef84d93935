#pragma once
// The saved profile: a typed store of ints, floats and strings by key, kept in one JSON file.
//
// A missing key, or a key read as another type than it holds, reads as the default given
// (0, 0.0 or "" when none is). Keys keep the order of their first write, in memory and in the
// file. Save() replaces the file atomically and keeps the previous good file as
// "<file>.bak". A damaged file (empty, truncated, not JSON, bad checksum, wrong structure)
// is renamed aside to "<file>.corrupt-<UTC time>" and the backup, or else an empty store,
// is loaded instead; every such step logs a warning and nothing throws.
// A profile path that is a symbolic link is read and written at the link's target.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class Prefs {
 public:
  // Unknown: an entry a newer build wrote in a form this one cannot read. It reads as the
  // default, is saved back untouched, and any Set replaces it.
  enum class Type { None, Int, Float, String, Unknown };

  static constexpr int kFormatVersion = 1;  // "version" written into the file

  // --- lifecycle ---
  Prefs();                                     // in memory only; Save() writes nothing
  explicit Prefs(std::filesystem::path file);  // loads the file, recovering as described above
  // SDL's preference folder for the game (which follows XDG_DATA_HOME on Linux) + "profile.json".
  static std::filesystem::path DefaultPath();
  // The file a path names once symbolic links are followed (the path itself when it is none).
  static std::filesystem::path ResolveLinks(std::filesystem::path file);

  // --- typed access ---
  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.f) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  void SetInt(const std::string& key, int v);
  void SetFloat(const std::string& key, float v);
  void SetString(const std::string& key, const std::string& v);

  // --- keys ---
  bool HasKey(const std::string& key) const;
  Type TypeOf(const std::string& key) const;  // None for a missing key
  void DeleteKey(const std::string& key);
  void DeleteAll();
  std::vector<std::string> Keys() const;  // first-write order, kept across save and load

  // --- persistence ---
  // Deletes "<file>.tmp-*" left behind by saves that were killed half-way. Only safe while no
  // other process saves this profile (hold a ProfileLock). Returns how many went.
  int RemoveStaleTemporaries() const;
  // Writes the file now. On failure logs an error, returns false and keeps every value in
  // memory (still dirty, so the next save tries again); the file on disk stays as it was. A
  // store without a file returns false.
  bool Save();

  // Why the last save failed, in kinds a player can be told about in any language.
  enum class SaveFailure { None, DiskFull, NoPermission, NotAFile, Other };
  struct SaveStatus {
    uint64_t failures = 0;                     // failed saves since the store was made
    SaveFailure last = SaveFailure::None;      // None once a save succeeds again
    std::string lastError;                     // the log's wording of the last failure
  };
  const SaveStatus& saveStatus() const { return saveStatus_; }
  // Where the files live in memory and are stored afterwards (the browser's IndexedDB), the
  // store's outcome comes later: a failed store counts as a failed save, and the status stays
  // failed through saves in memory until a store succeeds again.
  void NoteStoreResult(bool stored, SaveFailure kind, const std::string& why);
  const std::filesystem::path& file() const { return file_; }
  bool dirty() const { return dirty_; }  // changed since the last load or successful save

  // Checksum written beside the values: "fnv1a64:" + 16 hex digits of FNV-1a 64 over the
  // compact JSON dump of the "values" object.
  static std::string Checksum(std::string_view valuesDump);

 private:
  struct Opaque {
    std::string json;  // the entry exactly as the newer build wrote it
    bool operator==(const Opaque&) const = default;
  };
  using Value = std::variant<int, float, std::string, Opaque>;
  struct Entry {
    std::string key;
    Value value;
  };

  const Value* Find(const std::string& key) const;
  void Put(const std::string& key, Value value);
  void Load();
  void Adopt(std::vector<Entry> entries);
  std::string Serialize() const;

  std::filesystem::path file_;
  std::vector<Entry> entries_;                      // in first-write order
  std::unordered_map<std::string, size_t> index_;  // key -> position in entries_
  int64_t sourceVersion_ = kFormatVersion;         // format version of the file loaded
  bool dirty_ = false;
  bool storeFailing_ = false;  // the last store of the saved file failed
  SaveStatus saveStatus_;
};

}  // namespace engine
