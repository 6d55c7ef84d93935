#include "entities/entity_components.h"

#include "audio/sound_content.h"
#include "engine/content/content_db.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/render_content.h"
#include "entities/bacteria.h"
#include "entities/entity_manager.h"
#include "entities/entity_scripting.h"
#include "entities/lurker.h"
#include "entities/skin_stealer.h"
#include "entities/smiler.h"

namespace quarnel {

using engine::ContentDb;
using engine::JsonReader;

namespace {

void ReadEntity(Entity& e, JsonReader& r, ContentDb& db) {
  r.Optional("entityName", e.entityName);
  r.Optional("hearsPlayerRunning", e.hearsPlayerRunning);
  r.Optional("walkspeed", e.walkspeed);
  r.Optional("runspeed", e.runspeed);
  r.Optional("triggerRadius", e.triggerRadius);
  r.Optional("attackingPlayer", e.attackingPlayer);
  if (!(e.walkspeed > 0.f)) r.Fail("walkspeed", "must be greater than 0");
  if (!(e.runspeed > 0.f)) r.Fail("runspeed", "must be greater than 0");
  if (!(e.triggerRadius > 0.f)) r.Fail("triggerRadius", "must be greater than 0");
  e.sounds = ReadSoundList(r, db, "sounds");
  for (size_t i = 0; i < e.sounds.size(); ++i)
    if (e.sounds[i].clips.empty()) r.Fail("sounds/" + std::to_string(i), "every entity sound needs a clip");
}

bool HasSound(const Entity& e, const std::string& name) {
  for (auto& s : e.sounds)
    if (s.soundName == name) return true;
  return false;
}

void RequireSounds(const Entity& e, JsonReader& r, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!HasSound(e, name)) r.Fail("sounds", std::string("needs a record named \"") + name + "\"");
}

void ReadNavAgent(engine::NavAgent& a, JsonReader& r, ContentDb&) {
  r.Optional("speed", a.speed);
  r.Optional("acceleration", a.acceleration);
  r.Optional("angularSpeed", a.angularSpeed);
  r.Optional("stoppingDistance", a.stoppingDistance);
  r.Optional("autoBraking", a.autoBraking);
  r.Optional("updateRotation", a.updateRotation);
  if (a.stoppingDistance < 0.f) r.Fail("stoppingDistance", "must not be negative");
}

void ReadBacteria(EntityBacteria& b, JsonReader& r, ContentDb& db) {
  ReadEntity(b, r, db);
  // The sound check tests the record at index 1, so the attack must sit there.
  if (b.sounds.size() <= EntityBacteria::kSoundCheckRecord ||
      b.sounds[EntityBacteria::kSoundCheckRecord].soundName != "Bacteria Attack")
    r.Fail("sounds", "the record at index 1 must be \"Bacteria Attack\"");
}

void ReadSmiler(EntitySmiler& s, JsonReader& r, ContentDb& db) {
  ReadEntity(s, r, db);
  RequireSounds(s, r, {"Smiler Idle", "Smiler Attack"});
}

void ReadLurker(EntityLurker& l, JsonReader& r, ContentDb& db) {
  ReadEntity(l, r, db);
  RequireSounds(l, r, {"Lurker Sighting", "Lurker Idle", "Lurker Attack"});
  // Each entry {"material": ID or material object}; entry lurkerType colours the eyes.
  l.eyeMaterials.clear();
  r.Array("eyeMaterials", [&](JsonReader& m, size_t) {
    l.eyeMaterials.push_back(engine::ReadMaterialField(m, "material", db));
    if (!l.eyeMaterials.back()) m.Fail("material", "missing required field");
    m.Finish();
  }, true);
  if (l.eyeMaterials.size() < 3) r.Fail("eyeMaterials", "needs one material for each of the three types");
}

void ReadSkinStealer(EntitySkinStealer& s, JsonReader& r, ContentDb& db) {
  ReadEntity(s, r, db);
  RequireSounds(s, r, {"SkinStealer Idle", "SkinStealer Attack"});
  // The murmur tests the records at index 1 and 2 before it plays.
  if (s.sounds.size() <= EntitySkinStealer::kAttackRecord)
    r.Fail("sounds", "needs at least three records: the sound tests look at those at index 1 and 2");
}

}  // namespace

void RegisterEntityComponents(ContentDb& db) {
  auto& c = db.components();
  if (!c.Has("NavAgent")) c.Register<engine::NavAgent>("NavAgent", ReadNavAgent);
  c.Register<EntityManager>("EntityManager");
  c.Register<EntityBacteria>("EntityBacteria", ReadBacteria);
  c.Register<EntitySmiler>("EntitySmiler", ReadSmiler);
  c.Register<EntityLurker>("EntityLurker", ReadLurker);
  c.Register<EntitySkinStealer>("EntitySkinStealer", ReadSkinStealer);
  InstallEntityScripting();
}

}  // namespace quarnel
