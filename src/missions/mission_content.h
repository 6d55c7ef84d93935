#pragma once
// The mission catalogues in content: the asset type "missionList" and the component
// "MissionManager".
//
//   {"type": "missionList", "missions": [
//     {"title": "Drink almond water", "tableEntryReference": "missions_drink_almond",
//      "type": "interactItem", "stringValue": "interactables_item_almond", "floatValue": [1, 2]}]}
//   {"type": "MissionManager", "missions": "missions/events", "missions3": "missions/time"}
//
// A catalogue is a missionList id or an array of records in place. Load fails, naming file and
// field, on an unknown type, a time type in the event catalogue or an event type in the time
// catalogue (either would never complete), an event mission without a name, a negative target,
// or catalogues too small to draw a day from (at least 4 event and 2 time missions).
#include <vector>

#include "missions/mission.h"

namespace engine {
class ContentDb;
class JsonReader;
}  // namespace engine

namespace quarnel {

struct MissionList {
  std::vector<Mission> missions;
};

Mission ReadMission(engine::JsonReader& r);
void RegisterMissionContent(engine::ContentDb& db);

}  // namespace quarnel
