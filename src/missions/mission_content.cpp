/*
 * Reads mission catalogues from content and rejects those the daily draw or the triggers could not
 * work with. RegisterMissionContent hooks up a loader for shared mission lists and a reader for
 * the mission manager component. Both build their records through ReadMission, which checks one
 * record by itself. Rules that depend on a catalogue's role are checked when the manager is read,
 * because a shared list does not say which role it will fill.
 */
#include "missions/mission_content.h"

#include "engine/content/content_db.h"
#include "missions/mission_manager.h"

namespace quarnel {

using engine::ContentDb;
using engine::JsonReader;

Mission ReadMission(JsonReader& r) {
  Mission m;
  r.Optional("title", m.title);
  r.Required("tableEntryReference", m.tableEntryReference);
  std::string type;
  r.Required("type", type);
  // Fail must not return for an unknown name, since t is dereferenced right after it.
  auto t = MissionTypeFromName(type);
  if (!t)
    r.Fail("type", "unknown mission type \"" + type +
                       "\" (playtime, surviveTime, interactItem, interactEntrance, findItem, encounterEntity, "
                       "escapeEntity)");
  m.type = *t;
  r.Optional("stringValue", m.stringValue);
  std::vector<float> targets;
  r.Optional("floatValue", targets);
  // The negated test also rejects NaN, which a plain less-than-zero test would let through.
  for (size_t i = 0; i < targets.size(); ++i)
    if (!(targets[i] >= 0.f)) r.Fail("floatValue", "target " + std::to_string(i) + " must be 0 or more");
  m.floatValue = std::make_shared<const std::vector<float>>(std::move(targets));
  r.Finish();
  return m;
}

namespace {

std::vector<Mission> ReadMissionArray(JsonReader& r, const std::string& key) {
  std::vector<Mission> list;
  // at() throws on an absent key, so callers test Has first and report the field themselves.
  if (!r.json().at(key).is_array()) r.Fail(key, "expected an array of missions");
  r.Array(key, [&](JsonReader& item, size_t) { list.push_back(ReadMission(item)); });
  return list;
}

// A catalogue under `key`: a missionList id or records in place.
std::vector<Mission> ReadCatalogue(JsonReader& r, ContentDb& db, const std::string& key) {
  if (!r.Has(key)) r.Fail(key, "missing required field");
  if (r.json().at(key).is_string()) return db.Reference<MissionList>(r, key)->missions;
  return ReadMissionArray(r, key);
}

void CheckCatalogue(JsonReader& r, const std::string& key, const std::vector<Mission>& list, bool timeCatalogue) {
  // With 4 event missions, excluding 2 open ones leaves 2 for the two slots; with 2 time missions,
  // excluding 1 leaves 1.
  const size_t minimum = timeCatalogue ? 2 : 4;
  // The daily draw skips yesterday's open missions and needs two different event missions.
  if (list.size() < minimum)
    r.Fail(key, "needs at least " + std::to_string(minimum) + " missions so that a day can always be drawn, has " +
                    std::to_string(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    const Mission& m = list[i];
    const std::string where = "mission " + std::to_string(i) + " (\"" + m.tableEntryReference + "\")";
    // The name none can be read and is not a time type, so the test below alone would accept it in
    // an event catalogue.
    if (m.type == MissionType::none) r.Fail(key, where + " has the type none and could never complete");
    if (IsTimeMissionType(m.type) != timeCatalogue)
      r.Fail(key, where + " of type " + MissionTypeName(m.type) + " belongs in the " +
                      (timeCatalogue ? "event catalogue (missions)" : "time catalogue (missions3)"));
    if (!timeCatalogue && m.stringValue.empty())
      r.Fail(key, where + " needs a stringValue: the item, entrance or entity an event must carry");
  }
}

std::shared_ptr<const MissionList> LoadMissionList(JsonReader& r, ContentDb&) {
  auto list = std::make_shared<MissionList>();
  if (!r.Has("missions")) r.Fail("missions", "missing required field");
  list->missions = ReadMissionArray(r, "missions");
  return list;
}

void ReadMissionManager(MissionManager& mm, JsonReader& r, ContentDb& db) {
  mm.missions = ReadCatalogue(r, db, "missions");
  CheckCatalogue(r, "missions", mm.missions, false);
  mm.missions3 = ReadCatalogue(r, db, "missions3");
  CheckCatalogue(r, "missions3", mm.missions3, true);
}

}  // namespace

void RegisterMissionContent(ContentDb& db) {
  db.RegisterType<MissionList>("missionList", LoadMissionList);
  db.components().Register<MissionManager>("MissionManager", ReadMissionManager);
}

}  // namespace quarnel
