/*
 * Reads meshes, materials and render components from JSON content and registers their loaders. A
 * mesh recipe goes through AddPart, which calls itself for nested parts, into a MeshBuilder.
 * Finished meshes and inline materials are cached under their JSON text, so equal content yields
 * the same shared object, which is what the renderer batches on. One mutex guards both caches and
 * is released while a recipe is parsed. The checks count on Fail not returning, since later code
 * uses the value just tested.
 */
#include "engine/render/render_content.h"

#include <map>
#include <mutex>

#include "engine/content/component_registry.h"
#include "engine/content/content_db.h"
#include "engine/core/layers.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/creature_content.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/post_processing.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

using Json = JsonReader::Json;

// A number of content held to the bounds every content number keeps (finite, within 1e6).
float BoundedFloat(JsonReader& r, const std::string& key, const Json& j) {
  // Read and checked as a double first, then narrowed, so the limits apply to the number as
  // written and not to a rounded float.
  double d = 0;
  std::string error;
  if (!ReadJsonValue(j, d, error)) r.Fail(key, error);
  return static_cast<float>(d);
}

// [r, g, b] or [r, g, b, a].
void ReadColor(JsonReader& r, const std::string& key, Color& out) {
  // An absent key leaves the caller's default in place.
  if (!r.Has(key)) return;
  // The value is taken from the raw JSON below and not through the reader, so the key has to be
  // marked as read by hand.
  r.Skip(key);
  const Json& j = r.json().at(key);
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) r.Fail(key, "expected a colour: an array of 3 or 4 numbers");
  // Starting from ones gives a colour of three numbers an alpha of 1: [1, 0, 0] becomes (1, 0, 0,
  // 1). Filling a local first means that out is assigned only once every entry has passed.
  Color c(1.f);
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) r.Fail(key, "expected a colour: an array of 3 or 4 numbers");
    c[static_cast<int>(i)] = BoundedFloat(r, key, j[i]);
  }
  out = c;
}

// An optional key that is absent returns before the check, so the default in out is neither
// changed nor tested.
void ReadPositive(JsonReader& r, const std::string& key, float& out, bool required = false) {
  if (required) r.Required(key, out);
  else if (!r.Optional(key, out)) return;
  // Written as a negated comparison so that NaN fails too; out <= 0 would let it through.
  if (!(out > 0)) r.Fail(key, "must be greater than 0");
}

Mat4 PartTransform(JsonReader& r) {
  Vec3 position(0.f), rotation(0.f), scale(1.f);
  r.Optional("position", position);
  r.Optional("rotation", rotation);
  r.Optional("scale", scale);
  // Read right to left: scale, then rotation, then translation, so a part's position is not
  // affected by its own scale. With scale 2 and position (1, 0, 0), the point (1, 0, 0) lands at
  // (3, 0, 0).
  return glm::translate(Mat4(1.f), position) * glm::mat4_cast(EulerDegrees(rotation)) * glm::scale(Mat4(1.f), scale);
}

// A shape given as an array shorthand or as an object of named fields.
void ReadShape(JsonReader& r, const std::string& key, std::initializer_list<const char*> names, std::vector<float>& out,
               size_t required) {
  // The caller passes out with one default per name, in the order of the names. The array form
  // fills it from the front, so [0.5, 2] for a cylinder sets radius and height and leaves segments
  // at 16.
  const Json& j = r.json().at(key);
  r.Skip(key);
  if (j.is_number()) {
    out[0] = BoundedFloat(r, key, j);
    // A bare number is enough only for a shape with a single required size, such as the radius of
    // a sphere.
    if (required > 1) r.Fail(key, "expected an array of " + std::to_string(required) + " numbers or an object");
  } else if (j.is_array()) {
    if (j.size() < required || j.size() > names.size())
      r.Fail(key, "expected an array of " + std::to_string(required) + " numbers");
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) r.Fail(key, "expected numbers");
      out[i] = BoundedFloat(r, key, j[i]);
    }
  } else if (j.is_object()) {
    JsonReader o = r.Child(j, "/" + key);
    size_t i = 0;
    for (const char* n : names) {
      if (i < required) o.Required(n, out[i]);
      else o.Optional(n, out[i]);
      ++i;
    }
    o.Finish();
  } else {
    r.Fail(key, "expected a number, an array or an object");
  }
  // Only the required sizes must be positive. Optional counts such as segments pass unchecked,
  // because the builder clamps them to its own minimums.
  for (size_t i = 0; i < required; ++i)
    if (!(out[i] > 0)) r.Fail(key, "sizes must be greater than 0");
}

void AddPart(JsonReader& r, MeshBuilder& b) {
  static const char* const kShapes[] = {"box", "plane", "cylinder", "sphere", "capsule", "parts"};
  std::string shape;
  // The loop runs through the whole list and does not stop at the first match, so that a second
  // shape in the same part is reported.
  for (const char* s : kShapes)
    if (r.Has(s)) {
      if (!shape.empty()) r.FailHere("a part has one shape, found both \"" + shape + "\" and \"" + s + "\"");
      shape = s;
    }
  if (shape.empty()) r.FailHere("expected a shape: one of box, plane, cylinder, sphere, capsule, parts");
  const Mat4 t = PartTransform(r);
  bool flip = false;
  r.Optional("flip", flip);
  if (shape == "parts") {
    // Nested parts go into a builder of their own and are then appended as one mesh. Each child's
    // transform is therefore applied first and the group's transform t after it.
    MeshBuilder sub;
    r.Array("parts", [&](JsonReader& p, size_t) {
      AddPart(p, sub);
      p.Finish();
    });
    if (sub.empty()) r.Fail("parts", "no parts");
    b.Append(*sub.Build(), t);
  } else if (shape == "box") {
    Vec3 size;
    r.Required("box", size);
    if (!(size.x > 0 && size.y > 0 && size.z > 0)) r.Fail("box", "sizes must be greater than 0");
    b.Box(size, t);
  } else if (shape == "plane") {
    Vec2 size;
    r.Required("plane", size);
    if (!(size.x > 0 && size.y > 0)) r.Fail("plane", "sizes must be greater than 0");
    b.Plane(size, t);
  } else if (shape == "cylinder") {
    // The zeros are placeholders for the required radius and height, which ReadShape replaces or
    // rejects; 16 is the default segment count. The count travels as a float with the sizes and is
    // truncated below, so 16.9 gives 16.
    std::vector<float> v = {0, 0, 16};
    ReadShape(r, "cylinder", {"radius", "height", "segments"}, v, 2);
    b.Cylinder(v[0], v[1], static_cast<int>(v[2]), t);
  } else if (shape == "sphere") {
    std::vector<float> v = {0, 16, 12};
    ReadShape(r, "sphere", {"radius", "segments", "rings"}, v, 1);
    b.Sphere(v[0], static_cast<int>(v[1]), static_cast<int>(v[2]), t);
  } else {
    std::vector<float> v = {0, 0, 16};
    ReadShape(r, "capsule", {"radius", "height", "segments"}, v, 2);
    b.Capsule(v[0], v[1], static_cast<int>(v[2]), t);
  }
  // Must come after the shape was added, as it acts on the part added last.
  if (flip) b.FlipLastPart();
}

// Guards the mesh cache and the material cache, which are static locals of the two functions
// below.
std::mutex gCacheMutex;

// Used for inline materials and material assets alike. It makes a new object on each call; sharing
// is up to the caller. An unknown texture or shader fails with the list of known names, so the
// content author sees the choices.
MaterialPtr ReadMaterialObject(JsonReader& m) {
  auto mat = std::make_shared<Material>();
  m.Optional("name", mat->name);
  ReadColor(m, "color", mat->color);
  if (m.Optional("texture", mat->texture) && !mat->texture.empty() && !ProceduralTextures::Has(mat->texture)) {
    std::string names;
    for (auto& n : ProceduralTextures::Names()) names += (names.empty() ? "" : ", ") + n;
    m.Fail("texture", "unknown texture \"" + mat->texture + "\" (known: " + names + ")");
  }
  m.Optional("textureScale", mat->textureScale);
  ReadColor(m, "emission", mat->emission);
  m.Optional("smoothness", mat->smoothness);
  std::string shader;
  if (m.Optional("shader", shader) && !mat->SetShader(shader)) {
    std::string names;
    for (auto& s : ShaderInfo::All()) names += (names.empty() ? "" : ", ") + s.name;
    m.Fail("shader", "unknown shader \"" + shader + "\" (known: " + names + ")");
  }
  m.Finish();
  return mat;
}

LayerMask ReadLayerMask(JsonReader& r, const std::string& key, LayerMask fallback) {
  if (!r.Has(key)) return fallback;
  r.Skip(key);
  const Json& j = r.json().at(key);
  // A number is taken as the mask itself, without looking up layers. A negative or fractional
  // number is not unsigned and ends in the failure below.
  if (j.is_number_unsigned()) return j.get<uint32_t>();
  if (!j.is_array()) r.Fail(key, "expected an array of layer names or a mask number");
  // An empty array gives mask 0, which selects no layer, while an absent key keeps the fallback.
  LayerMask mask = 0;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_string()) r.Fail(key + "/" + std::to_string(i), "expected a layer name");
    const int l = Layers::NameToLayer(j[i].get<std::string>());
    if (l < 0) r.Fail(key + "/" + std::to_string(i), "unknown layer \"" + j[i].get<std::string>() + "\"");
    // Layers 0 and 3 give 1 | 8 = 9; naming a layer twice changes nothing.
    mask |= 1u << static_cast<unsigned>(l);
  }
  return mask;
}

}  // namespace

MeshPtr ReadMeshRecipe(const JsonReader& r) {
  static std::map<std::string, MeshPtr> cache;
  // The key is the recipe's content alone, without file or path, so equal recipes in different
  // files share one mesh.
  const std::string key = r.json().dump();
  {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  // r is const, so parsing works on a second reader over the same JSON. The keys it reads are not
  // marked on r, which leaves that to callers with a reader of their own to finish.
  JsonReader copy(r.json(), r.file(), r.path());
  MeshBuilder b;
  AddPart(copy, b);
  copy.Finish();
  MeshPtr mesh = b.Build();
  std::lock_guard<std::mutex> lock(gCacheMutex);
  // Another thread may have built the same recipe while the lock was free. emplace then keeps the
  // entry already there and this mesh is dropped, so both callers end up with the same pointer.
  return cache.emplace(key, mesh).first->second;
}

// Returns null when the key is absent, and the caller decides whether that is an error. A string
// is resolved as the id of a material asset; an object is read in place and cached by its text.
MaterialPtr ReadMaterialField(JsonReader& r, const std::string& key, ContentDb& db) {
  if (!r.Has(key)) return nullptr;
  const Json& j = r.json().at(key);
  if (j.is_string()) {
    std::string id;
    r.Required(key, id);
    return db.Resolve<MaterialAsset>(r, key, id)->material;
  }
  if (!j.is_object()) r.Fail(key, "expected a material object or the id of a material asset");
  static std::map<std::string, MaterialPtr> cache;
  const std::string dump = j.dump();
  {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    auto it = cache.find(dump);
    if (it != cache.end()) {
      // On a cache hit the object is not parsed, so its key must be marked as read here.
      r.Skip(key);
      return it->second;
    }
  }
  MaterialPtr mat;
  r.Object(key, [&](JsonReader& m) { mat = ReadMaterialObject(m); });
  std::lock_guard<std::mutex> lock(gCacheMutex);
  // As with meshes, the first entry wins if two threads read the same material at once.
  return cache.emplace(dump, mat).first->second;
}

// The loaders read a copy without "type" and "id", then mark every key of the asset as read.
void RegisterRenderAssets(ContentDb& db) {
  // Dropping the id also matters for the mesh cache: two assets with different ids but equal
  // recipes get the same key, and so the same mesh.
  auto body = [](JsonReader& r) {
    Json j = r.json();
    j.erase("type");
    j.erase("id");
    for (auto it = r.json().begin(); it != r.json().end(); ++it) r.Skip(it.key());
    return j;
  };
  db.RegisterType<MaterialAsset>("material", [body](JsonReader& r, ContentDb&) {
    const Json j = body(r);
    JsonReader m(j, r.file(), r.path());
    // Assets do not go through the inline cache, so two material assets with equal fields still
    // hold separate Material objects and do not batch with each other.
    auto a = std::make_shared<MaterialAsset>();
    a->material = ReadMaterialObject(m);
    return a;
  });
  db.RegisterType<MeshAsset>("mesh", [body](JsonReader& r, ContentDb&) {
    const Json j = body(r);
    auto a = std::make_shared<MeshAsset>();
    a->mesh = ReadMeshRecipe(JsonReader(j, r.file(), r.path()));
    return a;
  });
}

void RegisterRenderComponents(ComponentRegistry& registry) {
  registry.Register<MeshRenderer>("MeshRenderer", [](MeshRenderer& c, JsonReader& r, ContentDb& db) {
    if (r.Has("body")) {
      if (r.Has("mesh")) r.Fail("body", "a renderer shows a \"mesh\" or a \"body\", not both");
      r.Object("body", [&](JsonReader& body) {
        c.mesh = ReadBodyRecipe(body);
        // The keys of the recipe are marked as read here, whatever ReadBodyRecipe did with them.
        for (auto it = body.json().begin(); it != body.json().end(); ++it) body.Skip(it.key());
      }, true);
      c.material = ReadMaterialField(r, "material", db);
      if (!c.material) r.Fail("material", "missing required field");
      return;
    }
    if (!r.Has("mesh")) r.Fail("mesh", "missing required field");
    const Json& m = r.json().at("mesh");
    if (m.is_string()) {
      std::string id;
      r.Required("mesh", id);
      c.mesh = db.Resolve<MeshAsset>(r, "mesh", id)->mesh;
    } else {
      r.Object("mesh", [&](JsonReader& recipe) {
        c.mesh = ReadMeshRecipe(recipe);
        // ReadMeshRecipe marks keys only on its own reader, and on a cache hit reads none, so they
        // are marked here.
        for (auto it = recipe.json().begin(); it != recipe.json().end(); ++it) recipe.Skip(it.key());
      }, true);
    }
    c.material = ReadMaterialField(r, "material", db);
    if (!c.material) r.Fail("material", "missing required field");
  });
  registry.Register<Light>("Light", [](Light& c, JsonReader& r, ContentDb&) {
    // The result is an index into the list of names, so their order matters: 1 is "spot".
    c.type = r.Enum("kind", {"point", "spot"}, 0) == 1 ? LightType::Spot : LightType::Point;
    ReadPositive(r, "range", c.range);
    r.Optional("intensity", c.intensity);
    if (c.intensity < 0) r.Fail("intensity", "must not be negative");
    ReadColor(r, "color", c.color);
    r.Optional("spotAngle", c.spotAngle);
    if (!(c.spotAngle > 0 && c.spotAngle < 180)) r.Fail("spotAngle", "must lie between 0 and 180 degrees");
    r.Optional("spotSoftness", c.spotSoftness);
    c.cullingMask = ReadLayerMask(r, "cullingMask", c.cullingMask);
  });
  registry.Register<Camera>("Camera", [](Camera& c, JsonReader& r, ContentDb&) {
    r.Optional("fieldOfView", c.fieldOfView);
    if (!(c.fieldOfView > 0 && c.fieldOfView < 180)) r.Fail("fieldOfView", "must lie between 0 and 180 degrees");
    ReadPositive(r, "near", c.nearClip);
    ReadPositive(r, "far", c.farClip);
    // Tested after both values are read, because either may still be its default: a near set
    // beyond the default far fails here too.
    if (c.farClip <= c.nearClip) r.Fail("far", "must be greater than near");
    ReadColor(r, "clearColor", c.clearColor);
    r.Optional("depth", c.depth);
    c.cullingMask = ReadLayerMask(r, "cullingMask", c.cullingMask);
  });
  registry.Register<PostProcessing>("PostProcessing", [](PostProcessing& c, JsonReader& r, ContentDb&) {
    r.Object("vignette", [&](JsonReader& v) {
      v.Optional("enabled", c.vignette.enabled);
      ReadColor(v, "color", c.vignette.color);
      v.Optional("intensity", c.vignette.intensity);
      v.Optional("smoothness", c.vignette.smoothness);
      v.Optional("center", c.vignette.center);
      v.Finish();
    });
    r.Object("grading", [&](JsonReader& g) {
      g.Optional("enabled", c.grading.enabled);
      // Again an index into the list: 1 is "HDR". Whether that mode is really used is decided per
      // frame in ComputePostUniforms.
      c.grading.mode = g.Enum("mode", {"LDR", "HDR"}, 0) == 1 ? GradingMode::HighDynamicRange
                                                              : GradingMode::LowDynamicRange;
      ReadColor(g, "colorFilter", c.grading.colorFilter);
      g.Optional("postExposure", c.grading.postExposure);
      g.Finish();
    });
  });
  registry.Register<Animator>("Animator", [](Animator& c, JsonReader& r, ContentDb&) {
    if (r.Has("parameters")) {
      r.Skip("parameters");
      const Json& p = r.json().at("parameters");
      if (!p.is_object()) r.Fail("parameters", "expected an object of names to numbers");
      for (auto it = p.begin(); it != p.end(); ++it) {
        if (!it.value().is_number()) r.Fail("parameters/" + it.key(), "expected a number");
        // The parameter name is added to the key so that an error points at the entry and not just
        // at the whole object.
        c.SetFloat(it.key(), BoundedFloat(r, "parameters/" + it.key(), it.value()));
      }
    }
    r.Optional("speedParameter", c.speedParameter);
    r.Optional("speedScale", c.speedScale);
    ReadPositive(r, "strideLength", c.strideLength);
    ReadPositive(r, "fullSwingSpeed", c.fullSwingSpeed);
    r.Optional("legSwingDegrees", c.legSwingDegrees);
    r.Optional("armSwingDegrees", c.armSwingDegrees);
    r.Optional("bobHeight", c.bobHeight);
    r.Optional("faceAlive", c.faceAlive);
    r.Optional("speedFromMotion", c.speedFromMotion);
    r.Object("gait", [&](JsonReader& g) { c.gait = ReadGait(g); });
    if (r.Has("attachments")) {
      r.Skip("attachments");
      const Json& a = r.json().at("attachments");
      if (!a.is_object()) r.Fail("attachments", "expected an object of node paths to bone names");
      for (auto it = a.begin(); it != a.end(); ++it) {
        if (!it.value().is_string()) r.Fail("attachments/" + it.key(), "expected a bone name");
        // Only the form is checked here. Whether the node path and the bone exist is left to the
        // tree check below, which has the node and the skinned body at hand.
        c.attachments.emplace_back(it.key(), it.value().get<std::string>());
      }
    }
  });
  // A gait needs a skinned body below whose skeleton has every bone it and the attachments name.
  registry.RegisterTreeCheck<Animator>([](const Animator& c, const Node& n, JsonReader& r) {
    // Without a gait the whole check is skipped, the attachments included.
    if (!c.gait) return;
    const MeshRenderer* body = nullptr;
    // The first skinned mesh found is the body; unskinned renderers are passed over.
    for (const MeshRenderer* m : n.GetComponentsInChildren<MeshRenderer>(true))
      if (m->mesh && m->mesh->skinned()) {
        body = m;
        break;
      }
    if (!body) r.Fail("gait", "no renderer with a \"body\" below " + n.name());
    std::string error;
    // The gait is resolved here only to test that it fits the skeleton; the result is not kept.
    if (!ResolvedGait(c.gait, body->mesh->skeleton(), &error)) r.Fail("gait", error);
    for (const auto& [path, bone] : c.attachments) {
      if (!n.Find(path)) r.Fail("attachments", "no node \"" + path + "\" below " + n.name());
      // A negative index means that the skeleton has no bone of that name.
      if (body->mesh->skeleton()->Find(bone) < 0) r.Fail("attachments", "no bone \"" + bone + "\" for \"" + path + "\"");
    }
  });
}

}  // namespace engine
