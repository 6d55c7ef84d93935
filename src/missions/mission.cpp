/*
 * Converts mission types to and from their content names and writes a mission as JSON.
 */
#include "missions/mission.h"

namespace quarnel {

namespace {
// The position equals the MissionType value; a new type also needs both bounds of 8 raised.
constexpr const char* kTypeNames[] = {"none",     "playtime",          "surviveTime",     "interactItem",
                                      "interactEntrance", "findItem", "encounterEntity", "escapeEntity"};
}

std::optional<MissionType> MissionTypeFromName(const std::string& name) {
  for (int i = 0; i < 8; ++i)
    if (name == kTypeNames[i]) return static_cast<MissionType>(i);
  return std::nullopt;
}

const char* MissionTypeName(MissionType type) {
  const int i = static_cast<int>(type);
  return i >= 0 && i < 8 ? kTypeNames[i] : "none";
}

// A null floatValue is written as an empty list.
void to_json(nlohmann::json& j, const Mission& m) {
  j = {{"title", m.title},
       {"tableEntryReference", m.tableEntryReference},
       {"type", MissionTypeName(m.type)},
       {"stringValue", m.stringValue},
       {"floatValue", m.floatValue ? *m.floatValue : std::vector<float>{}}};
}

}  // namespace quarnel
