/*
 * Binds baked light maps to the renderers and lights of a node tree cloned from a template. The
 * loaders at the end read textures, renderer records and light records from JSON; Awake turns the
 * recorded paths into references to the clone's own nodes, and Init then merges the template's
 * maps into the global list in LightmapSettings and gives each renderer its index there. All
 * instances share that list, so Init looks a map up before appending it, and a repeated run finds
 * its maps already listed. While enabled, the component repeats Init after a scene load.
 */
#include "world/template_lightmap_data.h"

#include <algorithm>

#include "engine/content/content_db.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_events.h"
#include "engine/render/lightmaps.h"
#include "engine/render/material.h"

namespace quarnel {

using engine::BitmapPtr;
using engine::LightmapData;
using engine::LightmapSettings;
using engine::LightmapsMode;

namespace {

// Users of one asset copy this pointer and so share one bitmap, the identity Init compares to find
// a map already listed.
struct LightmapAsset {
  BitmapPtr bitmap;
};

// An empty path means the component's own node; a path that leads nowhere gives null, which
// callers must check.
engine::Node* FindFrom(engine::Node& from, const std::string& path) {
  return path.empty() ? &from : from.Find(path);
}

// One texture field entry: a "lightmap" asset, a procedural texture, or null where allowed.
BitmapPtr ReadTexture(engine::JsonReader& r, const std::string& key, const engine::JsonReader::Json& j,
                      engine::ContentDb& db, bool nullable) {
  // A null keeps its place in the array, so entry i still belongs to colour map i: in [null, "b"],
  // "b" stays at index 1.
  if (j.is_null()) {
    if (!nullable) r.Fail(key, "a colour light map cannot be empty");
    return nullptr;
  }
  if (!j.is_string()) r.Fail(key, "expected the id of a lightmap asset or a procedural texture name");
  const std::string name = j.get<std::string>();
  // Assets are tried first, so a lightmap asset hides a procedural texture of the same name.
  if (db.IsType<LightmapAsset>(name)) return db.Get<LightmapAsset>(name)->bitmap;
  // Procedural textures are shared per name, so every template naming one names the same map.
  if (BitmapPtr p = engine::ProceduralTextures::Get(name)) return p;
  if (db.Has(name)) return db.Resolve<LightmapAsset>(r, key, name)->bitmap;  // reports the wrong type
  r.Fail(key, "no lightmap asset or procedural texture named \"" + name + "\"");
}

std::vector<BitmapPtr> ReadTextures(engine::JsonReader& r, const std::string& key, engine::ContentDb& db,
                                    bool nullable) {
  std::vector<BitmapPtr> out;
  // A missing key gives an empty list, not an error.
  if (!r.Has(key)) return out;
  r.Skip(key);
  const auto& j = r.json().at(key);
  if (!j.is_array()) r.Fail(key, "expected an array of textures");
  for (size_t i = 0; i < j.size(); ++i) out.push_back(ReadTexture(r, key + "/" + std::to_string(i), j[i], db, nullable));
  return out;
}

}  // namespace

// References must be resolved first, because ApplyRendererInfo skips records whose renderer or
// light is null.
void TemplateLightmapData::Awake() {
  ResolveReferences();
  Init();
}

void TemplateLightmapData::OnEnable() {
  // A non-zero id means the callback is already registered; a second one would run Init twice per
  // load.
  if (sceneLoaded_.id) return;
  // The callback holds a Ref and tests it on each call, so it does not depend on a raw pointer to
  // this component.
  const engine::Ref<TemplateLightmapData> self(this);
  sceneLoaded_.id = engine::SceneEvents::AddSceneLoaded([self](engine::Scene& scene) {
    if (TemplateLightmapData* c = self.get()) c->OnSceneLoaded(scene);
  });
}

void TemplateLightmapData::OnDisable() {
  if (!sceneLoaded_.id) return;
  engine::SceneEvents::RemoveSceneLoaded(sceneLoaded_.id);
  // Zero marks the component as unsubscribed, which lets the next OnEnable register again.
  sceneLoaded_.id = 0;
}

// Covers destruction while still subscribed; after OnDisable the id is 0 and nothing is removed
// twice.
TemplateLightmapData::~TemplateLightmapData() {
  if (sceneLoaded_.id) engine::SceneEvents::RemoveSceneLoaded(sceneLoaded_.id);
}

// Indices are worked out again from the list as it stands after the load; references from Awake
// are kept.
void TemplateLightmapData::OnSceneLoaded(engine::Scene&) { Init(); }

void TemplateLightmapData::ResolveReferences() {
  // Clones copy their records from the template, whose references point into the template;
  // the paths find this clone's own renderers and lights instead.
  for (RendererInfo& info : m_RendererInfo) {
    if (info.rendererPath.empty() && info.renderer) continue;  // set by code on a live node
    engine::Node* n = FindFrom(node(), info.rendererPath);
    info.renderer = n ? n->GetComponent<engine::MeshRenderer>() : nullptr;
    if (!info.renderer)
      engine::Log::Error("TemplateLightmapData on " + node().Path() + ": no MeshRenderer at \"" + info.rendererPath + "\"");
  }
  for (LightInfo& info : m_LightInfo) {
    if (info.lightPath.empty() && info.light) continue;
    engine::Node* n = FindFrom(node(), info.lightPath);
    info.light = n ? n->GetComponent<engine::Light>() : nullptr;
    if (!info.light)
      engine::Log::Error("TemplateLightmapData on " + node().Path() + ": no Light at \"" + info.lightPath + "\"");
  }
}

void TemplateLightmapData::Init() {
  // Without renderer records nothing is touched: light records are not applied and the global list
  // and mode stay as they are.
  if (m_RendererInfo.empty()) return;
  const std::vector<LightmapData>& global = LightmapSettings::lightmaps();
  const size_t n = global.size();
  // Direction maps and shadow masks pair with colour maps by index, so a list of another length is
  // ignored as a whole.
  const bool dirPerMap = m_LightmapsDir.size() == m_Lightmaps.size();
  const bool maskPerMap = m_ShadowMasks.size() == m_Lightmaps.size();

  // Where each of this template's maps lives in the global list; the maps it lacks go on the end.
  // The list tells maps apart by texture identity, which every clone of a template shares.
  std::vector<int> table(m_Lightmaps.size(), 0);
  std::vector<LightmapData> added;
  // The next free global index. With 3 maps listed, a template whose first map sits at 1 and whose
  // second is new gets table {1, 3}, and total ends at 4.
  int total = static_cast<int>(n);
  for (size_t i = 0; i < m_Lightmaps.size(); ++i) {
    bool found = false;
    for (size_t j = 0; j < n; ++j)
      if (global[j].lightmapColor == m_Lightmaps[i]) {
        table[i] = static_cast<int>(j);  // the last match wins
        found = true;
      }
    if (found) continue;
    table[i] = total++;
    // Only appended maps bring their own direction map and mask; a map found above keeps those of
    // its existing entry.
    added.push_back({m_Lightmaps[i], dirPerMap ? m_LightmapsDir[i] : nullptr, maskPerMap ? m_ShadowMasks[i] : nullptr});
  }

  // Existing entries keep their positions in front, so indices other renderers already hold stay
  // valid.
  std::vector<LightmapData> combined;
  combined.reserve(n + added.size());
  combined.insert(combined.end(), global.begin(), global.end());
  combined.insert(combined.end(), added.begin(), added.end());

  // One null direction map is enough to select NonDirectional, and the mode applies globally, not
  // per map.
  const bool directional = dirPerMap && std::all_of(m_LightmapsDir.begin(), m_LightmapsDir.end(),
                                                    [](const BitmapPtr& p) { return p != nullptr; });
  LightmapSettings::SetLightmapsMode(directional ? LightmapsMode::CombinedDirectional : LightmapsMode::NonDirectional);
  ApplyRendererInfo(m_RendererInfo, table, m_LightInfo);
  LightmapSettings::SetLightmaps(std::move(combined));
}

void TemplateLightmapData::ApplyRendererInfo(const std::vector<RendererInfo>& infos,
                                             const std::vector<int>& lightmapOffsetIndex,
                                             const std::vector<LightInfo>& lightsInfo) {
  for (const RendererInfo& info : infos) {
    engine::MeshRenderer* r = info.renderer.get();
    if (!r) continue;
    // The loader checks this range too, but records set by code do not pass through it. The sign
    // is tested before the cast, since a negative index would become a huge unsigned one.
    if (info.lightmapIndex < 0 || static_cast<size_t>(info.lightmapIndex) >= lightmapOffsetIndex.size()) {
      engine::Log::Error("TemplateLightmapData: renderer " + r->node().Path() + " names light map " +
                         std::to_string(info.lightmapIndex) + " of " + std::to_string(lightmapOffsetIndex.size()));
      continue;
    }
    // Translates from the record, not from the renderer's current value, so repeated runs do not
    // compound: with table {1, 3}, record index 1 gives 3 each time.
    r->lightmapIndex = lightmapOffsetIndex[static_cast<size_t>(info.lightmapIndex)];
    r->lightmapScaleOffset = info.lightmapOffsetScale;
    // Materials keep their shader by name, so one restored from elsewhere binds to ours.
    if (const engine::MaterialPtr& m = r->material; m && m->shader)
      if (const engine::ShaderInfo* s = engine::ShaderInfo::Find(m->shader->name)) m->shader = s;
  }
  for (const LightInfo& info : lightsInfo) {
    engine::Light* l = info.light.get();
    if (!l) continue;
    // Replaces the light's whole baking output, with only bake type and mixed mode taken from the
    // record.
    engine::LightBakingOutput out;
    out.probeOcclusionLightIndex = 0;
    out.occlusionMaskChannel = 0;
    out.lightmapBakeType = info.lightmapBaketype;
    out.mixedLightingMode = info.mixedLightingMode;
    out.isBaked = true;
    l->bakingOutput = out;
  }
}

namespace {

std::shared_ptr<const LightmapAsset> LoadLightmap(engine::JsonReader& r, engine::ContentDb&) {
  int width = 0, height = 0, channels = 1;
  std::vector<std::string> rows;
  r.Required("width", width);
  r.Required("height", height);
  r.Optional("channels", channels);
  r.Required("rows", rows);
  std::string error;
  auto a = std::make_shared<LightmapAsset>();
  // A failed decode returns null and its message is reported against "rows".
  a->bitmap = engine::DecodeLightmapRows(width, height, channels, rows, &error);
  if (!a->bitmap) r.Fail("rows", error);
  return a;
}

void ReadTemplateLightmapData(TemplateLightmapData& c, engine::JsonReader& r, engine::ContentDb& db) {
  // Maps are read before the renderer records, whose indices are checked against their count.
  c.m_Lightmaps = ReadTextures(r, "m_Lightmaps", db, false);
  c.m_LightmapsDir = ReadTextures(r, "m_LightmapsDir", db, true);
  c.m_ShadowMasks = ReadTextures(r, "m_ShadowMasks", db, true);
  const int maps = static_cast<int>(c.m_Lightmaps.size());
  r.Array("m_RendererInfo", [&](engine::JsonReader& e, size_t) {
    TemplateLightmapData::RendererInfo info;
    e.Required("renderer", info.rendererPath);
    e.Required("lightmapIndex", info.lightmapIndex);
    if (info.lightmapIndex < 0 || info.lightmapIndex >= maps)
      e.Fail("lightmapIndex", "the template has " + std::to_string(maps) + " light maps");
    e.Optional("lightmapOffsetScale", info.lightmapOffsetScale);
    e.Finish();
    c.m_RendererInfo.push_back(std::move(info));
  });
  r.Array("m_LightInfo", [&](engine::JsonReader& e, size_t) {
    TemplateLightmapData::LightInfo info;
    // Only the path is stored here; ResolveReferences looks up the light in Awake.
    e.Required("light", info.lightPath);
    e.Optional("lightmapBaketype", info.lightmapBaketype);
    e.Optional("mixedLightingMode", info.mixedLightingMode);
    e.Finish();
    c.m_LightInfo.push_back(std::move(info));
  });
}

}  // namespace

void RegisterTemplateLightmapData(engine::ContentDb& db) {
  db.RegisterType<LightmapAsset>("lightmap", LoadLightmap);
  db.components().Register<TemplateLightmapData>("TemplateLightmapData", ReadTemplateLightmapData);
}

}  // namespace quarnel
