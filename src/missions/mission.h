#pragma once
// One daily mission as authored in a catalogue: what counts for it, which name an event must
// carry, and the target amounts one of which is drawn each day.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarnel {

enum class MissionType : int32_t {
  none = 0,              // never completes
  playtime = 1,          // total play time of the day (time catalogue)
  surviveTime = 2,       // one game long enough (time catalogue)
  interactItem = 3,      // using an item (event catalogue)
  interactEntrance = 4,  // going through an entrance
  findItem = 5,          // picking an item up
  encounterEntity = 6,   // an entity starting its attack or chase
  escapeEntity = 7,      // getting away from an entity
};

// The lower camel case names used in content; nullopt for an unknown name.
std::optional<MissionType> MissionTypeFromName(const std::string& name);
const char* MissionTypeName(MissionType type);
// Whether the type belongs in the time catalogue (slot 3) rather than the event catalogue.
inline bool IsTimeMissionType(MissionType t) { return t == MissionType::playtime || t == MissionType::surviveTime; }

class Mission {
 public:
  std::string title;                // authored label; no operation reads it
  std::string tableEntryReference;  // localization key of the mission's text on the board
  MissionType type = MissionType::none;
  std::string stringValue;          // the item key, entrance key or entity name an event must carry
  // Candidate targets (event counts, or seconds for time missions); empty means target 0.
  // Copies share the array with the catalogue record instead of duplicating it.
  std::shared_ptr<const std::vector<float>> floatValue = std::make_shared<const std::vector<float>>();

  Mission() = default;
  Mission(const Mission& other) = default;  // copies the five fields; floatValue stays shared
  Mission& operator=(const Mission& other) = default;
};

void to_json(nlohmann::json& j, const Mission& m);

}  // namespace quarnel
