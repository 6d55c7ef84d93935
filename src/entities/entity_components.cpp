/*
 * Teaches the content database to build the entity components from JSON and to refuse templates
 * the entity code could not work with. Each species reader runs ReadEntity for the common fields
 * and then adds its own demands on the sound list it filled. What has to exist below the node is
 * tested apart from that, in the tree checks. RegisterEntityComponents ties readers and checks to
 * the type names and installs the scripting last.
 */
#include "entities/entity_components.h"

#include "game_base/sound_record.h"
#include "engine/content/content_db.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/render_content.h"
#include "entities/bacteria.h"
#include "entities/entity_look.h"
#include "entities/entity_manager.h"
#include "entities/entity_scripting.h"
#include "entities/lurker.h"
#include "entities/skin_stealer.h"
#include "entities/smiler.h"
#include "game_base/scene_names.h"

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
  // Written as a negated comparison so that NaN fails as well as zero and negative values.
  if (!(e.walkspeed > 0.f)) r.Fail("walkspeed", "must be greater than 0");
  if (!(e.runspeed > 0.f)) r.Fail("runspeed", "must be greater than 0");
  if (!(e.triggerRadius > 0.f)) r.Fail("triggerRadius", "must be greater than 0");
  e.sounds = ReadSoundList(r, db, "sounds");
  // PlaySound returns without a word for a record that has no clips, so the gap is reported here
  // with the record's index, as in "sounds/1".
  for (size_t i = 0; i < e.sounds.size(); ++i)
    if (e.sounds[i].clips.empty()) r.Fail("sounds/" + std::to_string(i), "every entity sound needs a clip");
}

// What every entity looks up below its node: where its sounds play from and the body it shows
// and hides.
void CheckEntityTree(const engine::Node& node, JsonReader& r) {
  // Initialize and ShowModel look up these same two names and quietly do nothing when one is
  // missing, which would leave an entity mute or its body impossible to hide.
  for (const char* child : {template_names::kAudio, template_names::kModel})
    if (!node.FindChild(child))
      r.Fail("children", node.name() + " has no child \"" + child + "\", which every entity needs");
}

// The match is exact, as in Entity::PlaySound, so a name that differs only in case does not count.
bool HasSound(const Entity& e, const std::string& name) {
  for (auto& s : e.sounds)
    if (s.soundName == name) return true;
  return false;
}

// At play time a missing name only logs a warning, so each one is reported while the template is
// read.
void RequireSounds(const Entity& e, JsonReader& r, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!HasSound(e, name)) r.Fail("sounds", std::string("needs a record named \"") + name + "\"");
}

void ReadNavAgent(engine::NavAgent& a, JsonReader& r, ContentDb&) {
  // This is a starting value: Entity::SetAgentSpeed writes the same field during play.
  r.Optional("speed", a.speed);
  r.Optional("acceleration", a.acceleration);
  r.Optional("angularSpeed", a.angularSpeed);
  r.Optional("stoppingDistance", a.stoppingDistance);
  r.Optional("autoBraking", a.autoBraking);
  r.Optional("updateRotation", a.updateRotation);
  // Zero is allowed.
  if (a.stoppingDistance < 0.f) r.Fail("stoppingDistance", "must not be negative");
}

void ReadBacteria(EntityBacteria& b, JsonReader& r, ContentDb& db) {
  // Fills the sound list first. The test below checks the size before it indexes, so a list with
  // one record is reported instead of being read past its end.
  ReadEntity(b, r, db);
  // The sound check tests the record at index 1, so the attack must sit there.
  if (b.sounds.size() <= EntityBacteria::kSoundCheckRecord ||
      b.sounds[EntityBacteria::kSoundCheckRecord].soundName != sound_names::kBacteriaAttack)
    r.Fail("sounds", std::string("the record at index 1 must be \"") + sound_names::kBacteriaAttack + "\"");
}

void ReadSmiler(EntitySmiler& s, JsonReader& r, ContentDb& db) {
  ReadEntity(s, r, db);
  // These records are found by name, so their order in the list is free.
  RequireSounds(s, r, {sound_names::kSmilerIdle, sound_names::kSmilerAttack});
}

void ReadLurker(EntityLurker& l, JsonReader& r, ContentDb& db) {
  ReadEntity(l, r, db);
  RequireSounds(l, r, {sound_names::kLurkerSighting, sound_names::kLurkerIdle, sound_names::kLurkerAttack});
  // Each entry {"material": ID or material object}; entry lurkerType colours the eyes.
  l.eyeMaterials.clear();
  r.Array("eyeMaterials", [&](JsonReader& m, size_t) {
    l.eyeMaterials.push_back(engine::ReadMaterialField(m, "material", db));
    // The entry is stored before it is tested, so a failed one still takes its place and the
    // entries after it keep their index.
    if (!l.eyeMaterials.back()) m.Fail("material", "missing required field");
    m.Finish();
  }, true);
  // Longer lists pass.
  if (l.eyeMaterials.size() < 3) r.Fail("eyeMaterials", "needs one material for each of the three types");
}

void ReadSkinStealer(EntitySkinStealer& s, JsonReader& r, ContentDb& db) {
  ReadEntity(s, r, db);
  // The names may stand at any index; the test below looks only at the number of records, whereas
  // ReadBacteria also ties a name to its index.
  RequireSounds(s, r, {sound_names::kSkinStealerIdle, sound_names::kSkinStealerAttack});
  // The murmur tests the records at index 1 and 2 before it plays.
  if (s.sounds.size() <= EntitySkinStealer::kAttackRecord)
    r.Fail("sounds", "needs at least three records: the sound tests look at those at index 1 and 2");
}

}  // namespace

void RegisterEntityComponents(ContentDb& db) {
  auto& c = db.components();
  // The agent type belongs to the engine and may already be registered, so an existing
  // registration is kept.
  if (!c.Has("NavAgent")) c.Register<engine::NavAgent>("NavAgent", ReadNavAgent);
  // Has no reader, as nothing in it is authored.
  c.Register<EntityManager>("EntityManager");
  c.Register<EntityLook>("EntityLook", [](EntityLook& l, JsonReader& r, ContentDb&) { r.Optional("eyeHeightUnits", l.eyeHeightUnits); });
  c.Register<EntityBacteria>("EntityBacteria", ReadBacteria);
  c.Register<EntitySmiler>("EntitySmiler", ReadSmiler);
  c.Register<EntityLurker>("EntityLurker", ReadLurker);
  c.Register<EntitySkinStealer>("EntitySkinStealer", ReadSkinStealer);
  // The readers are given only the component and its JSON, so demands on child nodes need this
  // separate check, which receives the node.
  c.RegisterTreeCheck<EntityBacteria>([](const Entity&, const engine::Node& n, JsonReader& r) { CheckEntityTree(n, r); });
  c.RegisterTreeCheck<EntitySmiler>([](const Entity&, const engine::Node& n, JsonReader& r) { CheckEntityTree(n, r); });
  c.RegisterTreeCheck<EntitySkinStealer>([](const Entity&, const engine::Node& n, JsonReader& r) { CheckEntityTree(n, r); });
  c.RegisterTreeCheck<EntityLurker>([](const Entity&, const engine::Node& n, JsonReader& r) {
    // The common children are checked first, then the eye nodes that only this species has.
    CheckEntityTree(n, r);
    for (const char* eye : template_names::kLurkerEyes)
      if (!n.Find(eye)) r.Fail("children", n.name() + " has no node \"" + eye + "\" for the eye colour of its type");
  });
  InstallEntityScripting();
}

}  // namespace quarnel
