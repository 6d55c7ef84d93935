/*
 * Turns creature JSON into body meshes and gaits, and shares the results between users.
 * ReadBodyRecipe reads a body through ReadBodyDef, builds its mesh and caches it by the recipe's
 * text. ReadGait leaves bones as names, which ResolvedGait later resolves against a given
 * skeleton, caching the result for that pair. With "mirror" on, an entry whose bone name ends in L
 * also yields its R counterpart. One mutex guards both caches.
 */
#include "engine/render/creature_content.h"

#include <map>
#include <mutex>

#include "engine/render/body_mesh.h"

namespace engine {

namespace {

std::mutex gCreatureMutex;

// Only a capital L at the end counts, so "LegL" has the twin "LegR" and "Tail" has none; a name
// that is just "L" is not mirrored either.
bool EndsInL(const std::string& s) { return s.size() > 1 && s.back() == 'L'; }
// Other names come back unchanged, so both twins can share a centre parent such as "Spine".
std::string Twin(const std::string& s) { return EndsInL(s) ? s.substr(0, s.size() - 1) + "R" : s; }
Vec3 MirrorX(Vec3 v) { return {-v.x, v.y, v.z}; }
// A rotation seen in the mirror: pitch stays, yaw and roll turn the other way.
Vec3 MirrorDegrees(Vec3 d) { return {d.x, -d.y, -d.z}; }

// A single number gives both ends the same radius; a pair such as [0.1, 0.05] is head, then tail.
void ReadRadius(JsonReader& r, Bone& b) {
  if (!r.Has("radius")) r.Fail("radius", "missing required field");
  const auto& j = r.json().at("radius");
  if (j.is_number()) {
    r.Required("radius", b.radiusHead);
    b.radiusTail = b.radiusHead;
  } else {
    Vec2 v;
    r.Required("radius", v);
    b.radiusHead = v.x;
    b.radiusTail = v.y;
  }
}

void ReadOffsets(JsonReader& r, const std::string& key, std::vector<GaitDef::Offset>& out, bool mirror) {
  if (!r.Has(key)) return;
  r.Skip(key);
  const auto& j = r.json().at(key);
  if (!j.is_object()) r.Fail(key, "expected an object of bone names to [pitch, yaw, roll] degrees");
  for (auto it = j.begin(); it != j.end(); ++it) {
    GaitDef::Offset o;
    o.bone = it.key();
    std::string error;
    if (!ReadJsonValue(it.value(), o.degrees, error)) r.Fail(key + "/" + it.key(), error);
    out.push_back(o);
    // "ArmL" at [10, 20, 30] also adds "ArmR" at [10, -20, -30]. A twin written out in the file is
    // added as well, not replaced.
    if (mirror && EndsInL(o.bone)) out.push_back({Twin(o.bone), MirrorDegrees(o.degrees)});
  }
}

}  // namespace

BodyDef ReadBodyDef(JsonReader& r) {
  BodyDef def;
  bool mirror = false;
  r.Optional("cellSize", def.cellSize);
  r.Optional("blend", def.blend);
  r.Optional("mirror", mirror);
  std::vector<std::pair<Bone, std::string>> bones;  // with the parent's name
  r.Array("bones", [&](JsonReader& b, size_t) {
    Bone bone;
    std::string parent;
    b.Required("name", bone.name);
    b.Optional("parent", parent);
    b.Required("head", bone.head);
    b.Required("tail", bone.tail);
    ReadRadius(b, bone);
    b.Finish();
    bones.push_back({bone, parent});
    // The twin goes in right after its source, so a mirrored parent precedes its mirrored
    // children: "ShinL" under "ThighL" gives "ShinR" under "ThighR".
    if (mirror && EndsInL(bone.name)) {
      Bone twin = bone;
      twin.name = Twin(bone.name);
      twin.head = MirrorX(bone.head);
      twin.tail = MirrorX(bone.tail);
      bones.push_back({twin, Twin(parent)});
    }
  }, true);
  // Looks only at bones already placed, so a parent's index is lower than its child's, and a child
  // listed before its parent is refused. A bone with no parent name skips the search.
  for (auto& [bone, parent] : bones) {
    if (!parent.empty()) {
      for (size_t i = 0; i < def.skeleton.bones.size(); ++i)
        if (def.skeleton.bones[i].name == parent) bone.parent = static_cast<int>(i);
      if (bone.parent < 0) r.Fail("bones", "bone \"" + bone.name + "\" names parent \"" + parent + "\", which is not an earlier bone");
    }
    def.skeleton.bones.push_back(bone);
  }
  r.Array("blobs", [&](JsonReader& b, size_t) {
    BodyBlob blob;
    std::string bone;
    b.Required("bone", bone);
    b.Required("center", blob.center);
    b.Required("radii", blob.radii);
    b.Finish();
    // Needs the finished bone list from above, since a blob stores its bone as an index.
    blob.bone = def.skeleton.Find(bone);
    if (blob.bone < 0) b.Fail("bone", "names no bone \"" + bone + "\"");
    def.blobs.push_back(blob);
    if (mirror && EndsInL(bone)) {
      BodyBlob twin = blob;
      twin.bone = def.skeleton.Find(Twin(bone));
      twin.center = MirrorX(blob.center);
      if (twin.bone >= 0) def.blobs.push_back(twin);
    }
  });
  const std::string problem = def.skeleton.Check();
  if (!problem.empty()) r.Fail("bones", problem);
  return def;
}

MeshPtr ReadBodyRecipe(const JsonReader& r) {
  static std::map<std::string, MeshPtr> cache;
  // The JSON text is the key, so equal recipes from different places share one mesh.
  const std::string key = r.json().dump();
  {
    // Held only for the lookup, so a slow build does not block other readers. Two threads may
    // therefore build the same body at once.
    std::lock_guard<std::mutex> lock(gCreatureMutex);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  JsonReader copy(r.json(), r.file(), r.path());
  BodyDef def = ReadBodyDef(copy);
  copy.Finish();
  std::string error;
  MeshPtr mesh = BuildBodyMesh(def, "body", &error);
  if (!mesh) copy.FailHere(error);
  std::lock_guard<std::mutex> lock(gCreatureMutex);
  // emplace keeps an entry that is already there, so threads that built the same body all return
  // the first mesh stored.
  return cache.emplace(key, mesh).first->second;
}

std::shared_ptr<GaitDef> ReadGait(JsonReader& r) {
  auto g = std::make_shared<GaitDef>();
  bool mirror = false;
  r.Optional("mirror", mirror);
  ReadOffsets(r, "restPose", g->restPose, mirror);
  ReadOffsets(r, "walkPose", g->walkPose, mirror);
  r.Array("limbs", [&](JsonReader& l, size_t) {
    GaitDef::Limb limb;
    l.Required("upper", limb.upper);
    l.Required("lower", limb.lower);
    l.Optional("phase", limb.phase);
    l.Optional("pole", limb.pole);
    l.Optional("stepScale", limb.stepScale);
    l.Finish();
    g->limbs.push_back(limb);
    if (mirror && EndsInL(limb.upper)) {
      GaitDef::Limb twin = limb;
      twin.upper = Twin(limb.upper);
      twin.lower = Twin(limb.lower);
      // The twin steps half a stride apart. The sum is not wrapped here, so 0.75 becomes 1.25.
      twin.phase = limb.phase + 0.5f;
      twin.pole = MirrorX(limb.pole);
      g->limbs.push_back(twin);
    }
  });
  r.Array("swings", [&](JsonReader& s, size_t) {
    GaitDef::Swing w;
    s.Required("bone", w.bone);
    s.Required("degrees", w.degrees);
    s.Optional("phase", w.phase);
    s.Finish();
    g->swings.push_back(w);
    if (mirror && EndsInL(w.bone)) g->swings.push_back({Twin(w.bone), MirrorDegrees(w.degrees), w.phase + 0.5f});
  });
  r.Optional("look", g->look);
  r.Optional("lookShare", g->lookShare);
  if (!g->lookShare.empty() && g->lookShare.size() != g->look.size())
    r.Fail("lookShare", "needs one share per look bone");
  r.Optional("breathe", g->breathe);
  r.Optional("twitch", g->twitch);
  if (mirror) {
    for (auto* list : {&g->breathe, &g->twitch}) {
      // The length is taken before appending, so added twins are not visited, and indexing stays
      // valid when push_back reallocates.
      const size_t n = list->size();
      for (size_t i = 0; i < n; ++i)
        if (EndsInL((*list)[i])) list->push_back(Twin((*list)[i]));
    }
  }
  r.Optional("duty", g->duty);
  r.InRange("duty", g->duty, 0.05f, 0.95f);
  r.Optional("stepHeight", g->stepHeight);
  r.Optional("bob", g->bob);
  r.Optional("holdSeconds", g->holdSeconds);
  r.InRange("holdSeconds", g->holdSeconds, 0.f, 0.5f);
  r.Optional("breathsPerSecond", g->breathsPerSecond);
  r.Optional("breathDegrees", g->breathDegrees);
  r.Optional("swayDegrees", g->swayDegrees);
  r.Optional("twitchesPerSecond", g->twitchesPerSecond);
  r.Optional("twitchDegrees", g->twitchDegrees);
  r.Optional("lookYawDegrees", g->lookYawDegrees);
  r.Optional("lookPitchDegrees", g->lookPitchDegrees);
  r.Finish();
  return g;
}

std::shared_ptr<const GaitDef> ResolvedGait(const std::shared_ptr<const GaitDef>& gait,
                                            const std::shared_ptr<const Skeleton>& skeleton, std::string* error) {
  // This return leaves error untouched; the path below overwrites it, with an empty string on
  // success.
  if (!gait || !skeleton) return nullptr;
  // The values hold the keys' owners alive, so an address in the map is never reused.
  struct Entry {
    std::shared_ptr<const GaitDef> source;
    std::shared_ptr<const Skeleton> skeleton;
    std::shared_ptr<const GaitDef> resolved;
    std::string error;
  };
  static std::map<std::pair<const GaitDef*, const Skeleton*>, Entry> cache;
  std::lock_guard<std::mutex> lock(gCreatureMutex);
  // Creates an empty entry on first use, and a null source marks it as not yet resolved. A failure
  // is kept too: later calls return null with the same message without trying again.
  Entry& e = cache[{gait.get(), skeleton.get()}];
  if (!e.source) {
    // Resolve works on a copy, so the shared gait stays as it was read and can serve several
    // skeletons.
    auto copy = std::make_shared<GaitDef>(*gait);
    e.error = copy->Resolve(*skeleton);
    e.source = gait;
    e.skeleton = skeleton;
    if (e.error.empty()) e.resolved = copy;
  }
  if (error) *error = e.error;
  return e.resolved;
}

}  // namespace engine
