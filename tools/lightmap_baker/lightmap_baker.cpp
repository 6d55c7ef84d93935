/*
 * Bakes point light and ambient occlusion into one small texture per requested surface and turns
 * the result into JSON. Bake flattens the lit meshes under the root into one triangle list, then
 * walks the texels of each surface's UV rectangle: FaceAt finds the point under a texel, and
 * Direct and Openness light it by casting rays at that list. Positions are in the root's own space
 * throughout, so where the root stands in the world has no effect. Light stays linear until the
 * final bytes are written. ComponentJson and LightmapAssets must get the same prefix, because the
 * ids they build tie records to maps.
 */
#include "lightmap_baker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/lightmaps.h"
#include "engine/render/material.h"

namespace quarnel::baking {

namespace {

using engine::Mat4;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

constexpr float kPi = 3.14159265358979f;
constexpr float kSurfaceOffset = 0.002f;  // units off the surface, so a ray never hits its own face

struct Triangle {
  Vec3 a, b, c;
};

// A plain list with no spatial index: a ray that hits nothing tests every triangle, so bake time
// grows with texels times rays times triangles.
struct Occluders {
  std::vector<Triangle> triangles;

  // Möller and Trumbore, both faces: anything solid in the way counts.
  bool Hit(const Vec3& origin, const Vec3& dir, float maxDistance) const {
    for (const Triangle& t : triangles) {
      const Vec3 e1 = t.b - t.a, e2 = t.c - t.a;
      const Vec3 p = glm::cross(dir, e2);
      const float det = glm::dot(e1, p);
      // A determinant near zero means the ray runs along the triangle's plane or the triangle has
      // no area; dividing by it would blow up. Taking the absolute value lets both windings
      // through.
      if (std::fabs(det) < 1e-9f) continue;
      const float inv = 1.f / det;
      const Vec3 s = origin - t.a;
      // u and v are the hit's weights along e1 and e2; the point lies inside when both are at
      // least 0 and their sum is at most 1.
      const float u = glm::dot(s, p) * inv;
      if (u < 0.f || u > 1.f) continue;
      const Vec3 q = glm::cross(s, e1);
      const float v = glm::dot(dir, q) * inv;
      if (v < 0.f || u + v > 1.f) continue;
      const float d = glm::dot(e2, q) * inv;
      // d counts in lengths of dir, so dir must be a unit vector for maxDistance to mean units;
      // Direct and Openness both pass one. The first hit ends the search, since callers only ask
      // whether something is in the way.
      if (d > 1e-5f && d < maxDistance) return true;
    }
    return false;
  }
};

// Takes n's local space to root's. With no rotation or scale, a root at x = 10 and a node at x =
// 12 give x = 2.
Mat4 ToTemplate(const Node& root, const Node& n) { return glm::inverse(root.localToWorld()) * n.localToWorld(); }

void CollectRenderers(Node& n, std::vector<engine::MeshRenderer*>& out) {
  for (auto& c : n.components())
    if (auto* r = dynamic_cast<engine::MeshRenderer*>(c.get())) out.push_back(r);
  for (size_t i = 0; i < n.childCount(); ++i) CollectRenderers(*n.child(i), out);
}

void CollectLights(Node& n, std::vector<engine::Light*>& out) {
  for (auto& c : n.components())
    if (auto* l = dynamic_cast<engine::Light*>(c.get()); l && l->type == engine::LightType::Point) out.push_back(l);
  for (size_t i = 0; i < n.childCount(); ++i) CollectLights(*n.child(i), out);
}

// A path Node::Find resolves back to `n`: names where they are unique among siblings, "#N" where not.
std::string PathFrom(const Node& root, const Node& n) {
  // Climbs from n to the root, so the parts come out leaf first and are joined in reverse below.
  // For the root itself the path is empty.
  std::vector<std::string> parts;
  for (const Node* at = &n; at && at != &root; at = at->parent()) {
    const Node* parent = at->parent();
    int same = 0;
    // The count includes the node itself, so 1 means a unique name and 2 or more calls for the
    // index form.
    for (size_t i = 0; parent && i < parent->childCount(); ++i) same += parent->child(i)->name() == at->name();
    parts.push_back(same > 1 ? "#" + std::to_string(at->siblingIndex()) : at->name());
  }
  std::string path;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
  return path;
}

// Mirrors the 32 bits about the binary point and scales by 2^-32: 1 gives 0.5, 2 gives 0.25, 3
// gives 0.75. Successive indices thus spread evenly over the circle for any ray count.
float RadicalInverse(uint32_t bits) {
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  return static_cast<float>(bits) * 2.3283064365386963e-10f;
}

// Unoccluded fraction of the hemisphere over n, cosine weighted. The pattern turns per texel
// (a fixed hash, so bakes repeat exactly) to trade banding for fine noise.
float Openness(const Occluders& occ, const Vec3& p, const Vec3& n, int rays, float distance, uint32_t texel) {
  // The helper axis must not be parallel to n, or the cross product vanishes and cannot be
  // normalized. A floor normal (0, 1, 0) therefore takes the X axis.
  const Vec3 helper = std::fabs(n.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  const Vec3 t = glm::normalize(glm::cross(helper, n)), b = glm::cross(n, t);
  uint32_t h = texel * 2654435761u;
  h ^= h >> 15;
  const float turn = static_cast<float>(h & 0xFFFF) / 65536.f;
  int open = 0;
  for (int i = 0; i < rays; ++i) {
    // Points spread evenly over a disc and lifted onto the hemisphere are already cosine weighted,
    // so open rays are simply counted. With 48 rays, i = 0 gives u = 0.0104 and r = 0.102, almost
    // along n; i = 47 gives u = 0.99, almost along the surface.
    const float u = (i + 0.5f) / rays, phi = 2 * kPi * (RadicalInverse(static_cast<uint32_t>(i)) + turn);
    const float r = std::sqrt(u);
    const Vec3 dir = t * (r * std::cos(phi)) + b * (r * std::sin(phi)) + n * std::sqrt(1 - u);
    if (!occ.Hit(p + n * kSurfaceOffset, dir, distance)) ++open;
  }
  return static_cast<float>(open) / static_cast<float>(rays);
}

// The renderer's light, as the lit shader computes it for a point light, where nothing blocks it.
Vec3 Direct(const Occluders& occ, const std::vector<std::pair<const engine::Light*, Vec3>>& lights, const Vec3& p,
            const Vec3& n) {
  Vec3 sum(0.f);
  for (const auto& [light, at] : lights) {
    const Vec3 to = at - p;
    const float d = glm::length(to);
    // Out of range adds nothing, and a light sitting on the point has no direction to divide out.
    if (d >= light->range || d < 1e-4f) continue;
    const Vec3 l = to / d;
    const float ndotl = glm::dot(n, l);
    if (ndotl <= 0) continue;
    // Fades to exactly zero at the range, so no edge shows. At half range x = 0.5, window = 0.75
    // and atten = 0.5625 / 3 = 0.1875.
    const float x = d / light->range, window = 1 - x * x;
    const float atten = window * window / (1 + 8 * x * x);
    // The ray test costs most, so it follows the cheap rejections. Stopping 0.01 short keeps
    // geometry right at the light from shadowing it.
    if (occ.Hit(p + n * kSurfaceOffset, l, d - 0.01f)) continue;
    sum += Vec3(engine::SrgbToLinear(light->color)) * light->intensity * atten * ndotl;
  }
  return sum;
}

// Corners and UVs share their order, which lets weights found in UV space be applied to the
// positions.
struct Face {
  Vec3 a, b, c;     // template space
  Vec2 ua, ub, uc;  // mesh UVs
  Vec3 normal;
};

// Maps a UV back to a point on the surface. The first matching face wins; point is written only on
// a hit, and the returned pointer lives no longer than the faces vector stays unchanged.
const Face* FaceAt(const std::vector<Face>& faces, Vec2 uv, Vec3& point) {
  for (const Face& f : faces) {
    const Vec2 v0 = f.ub - f.ua, v1 = f.uc - f.ua, v2 = uv - f.ua;
    const float den = v0.x * v1.y - v1.x * v0.y;
    if (std::fabs(den) < 1e-12f) continue;
    // Solves uv = ua + s * (ub - ua) + t * (uc - ua). For UV corners (0,0), (4,0), (0,4) and uv
    // (1,2), den is 16, s is 0.25 and t is 0.5.
    const float s = (v2.x * v1.y - v1.x * v2.y) / den, t = (v0.x * v2.y - v2.x * v0.y) / den;
    // The small tolerance keeps a texel centre on the edge shared by two triangles from slipping
    // between them through rounding.
    if (s < -1e-4f || t < -1e-4f || s + t > 1 + 1e-4f) continue;
    point = f.a + (f.b - f.a) * s + (f.c - f.a) * t;
    return &f;
  }
  return nullptr;
}

// Texels no face covers take their nearest covered neighbour, so filtering at a face's edge
// never pulls in black.
void Dilate(std::vector<Vec3>& light, std::vector<char>& covered, int w, int h) {
  for (int pass = 0; pass < std::max(w, h); ++pass) {
    bool changed = false;
    // New coverage goes into a copy, so texels filled in this pass become sources only in the next
    // one. Growth is then one ring per pass, whatever the scan order.
    std::vector<char> next = covered;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (covered[y * w + x]) continue;
        Vec3 sum(0.f);
        int k = 0;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || !covered[ny * w + nx]) continue;
          sum += light[ny * w + nx];
          ++k;
        }
        // With several covered neighbours the texel gets their mean: 0.2 and 0.4 give 0.3.
        if (k) light[y * w + x] = sum / static_cast<float>(k), next[y * w + x] = 1, changed = true;
      }
    covered.swap(next);
    if (!changed) break;
  }
}

}  // namespace

BakeResult Bake(Node& root, const std::vector<Surface>& surfaces, const BakeSettings& settings) {
  BakeResult result;
  std::vector<engine::MeshRenderer*> renderers;
  CollectRenderers(root, renderers);
  // Unlit surfaces glow (the lamp panels, with a lamp's light inside them) and cast no shadow.
  Occluders occ;
  for (engine::MeshRenderer* r : renderers) {
    if (!r->mesh || !r->material || !r->material->shader || !r->material->shader->lit) continue;
    const Mat4 m = ToTemplate(root, r->node());
    const auto& v = r->mesh->vertices();
    const auto& idx = r->mesh->indices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
      occ.triangles.push_back({Vec3(m * engine::Vec4(v[idx[i]].position, 1)), Vec3(m * engine::Vec4(v[idx[i + 1]].position, 1)),
                               Vec3(m * engine::Vec4(v[idx[i + 2]].position, 1))});
  }
  std::vector<engine::Light*> allLights;
  CollectLights(root, allLights);

  for (auto& c : root.components())
    if (dynamic_cast<TemplateLightmapData*>(c.get())) engine::Log::Warning("bake: replacing the light-map records of " + root.name());
  // Built aside and put on the root only at the end, once every surface has been handled.
  auto data = std::make_unique<TemplateLightmapData>();
  std::vector<engine::Light*> baked;

  for (const Surface& s : surfaces) {
    Node* n = root.Find(s.rendererPath);
    auto* r = n ? n->GetComponent<engine::MeshRenderer>() : nullptr;
    if (!r || !r->mesh) {
      engine::Log::Warning("bake: no renderer at \"" + s.rendererPath + "\" in " + root.name());
      continue;
    }
    const Mat4 m = ToTemplate(root, *n);
    // Unit length makes the 0.9 threshold below an angle: faces within about 26 degrees of this
    // direction are baked.
    const Vec3 facing = glm::normalize(s.facing);
    std::vector<Face> faces;
    Vec2 uvMin(1e30f), uvMax(-1e30f);
    const auto& v = r->mesh->vertices();
    const auto& idx = r->mesh->indices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      Face f{Vec3(m * engine::Vec4(v[idx[i]].position, 1)), Vec3(m * engine::Vec4(v[idx[i + 1]].position, 1)),
             Vec3(m * engine::Vec4(v[idx[i + 2]].position, 1)), v[idx[i]].uv, v[idx[i + 1]].uv, v[idx[i + 2]].uv, Vec3(0.f)};
      const Vec3 cr = glm::cross(f.b - f.a, f.c - f.a);
      // A triangle without area has no normal to compute.
      if (glm::length(cr) < 1e-12f) continue;
      // The winding decides which side the normal points to. Taking it from transformed corners
      // keeps it right under uneven scale.
      f.normal = glm::normalize(cr);
      if (glm::dot(f.normal, facing) < 0.9f) continue;
      for (Vec2 uv : {f.ua, f.ub, f.uc}) uvMin = glm::min(uvMin, uv), uvMax = glm::max(uvMax, uv);
      faces.push_back(f);
    }
    if (faces.empty()) {
      engine::Log::Warning("bake: \"" + s.rendererPath + "\" has no face toward the baked direction");
      continue;
    }
    const Vec2 extent = glm::max(uvMax - uvMin, Vec2(1e-4f));
    // UV extent times density, rounded up: 10 units at 4 texels per unit make 40 texels, while 20
    // units would make 80 and are held to the default limit of 64. std::clamp requires maxSize to
    // be at least 2.
    const int w = std::clamp(static_cast<int>(std::ceil(extent.x * settings.texelsPerUnit)), 2, settings.maxSize);
    const int h = std::clamp(static_cast<int>(std::ceil(extent.y * settings.texelsPerUnit)), 2, settings.maxSize);

    std::vector<std::pair<const engine::Light*, Vec3>> lights;
    const engine::LayerMask layerBit = 1u << static_cast<unsigned>(n->layer());
    for (engine::Light* l : allLights) {
      // The mask is tested against this renderer's layer, so two surfaces may be lit by different
      // lights.
      if (!(l->cullingMask & layerBit) || l->intensity <= 0) continue;
      lights.push_back({l, Vec3(ToTemplate(root, l->node())[3])});
      // A light used by several surfaces is recorded once. Mask and intensity alone decide, even
      // if its range does not reach the surface.
      if (std::find(baked.begin(), baked.end(), l) == baked.end()) baked.push_back(l);
    }

    std::vector<Vec3> light(static_cast<size_t>(w) * h, Vec3(0.f));
    std::vector<char> covered(light.size(), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Samples texel centres: with 40 texels over 10 units, x = 0 lands 0.125 past uvMin.
        const Vec2 uv = uvMin + Vec2((x + 0.5f) / w, (y + 0.5f) / h) * extent;
        Vec3 p;
        const Face* face = FaceAt(faces, uv, p);
        if (!face) continue;
        const uint32_t texel = static_cast<uint32_t>(y * w + x);
        // Occlusion dims only the sky term; the point lights have their own shadow rays. The texel
        // index also sets the turn of the ray pattern.
        light[texel] = Direct(occ, lights, p, face->normal) +
                       Vec3(settings.sky * Openness(occ, p, face->normal, settings.rays, settings.occlusionDistance, texel));
        covered[texel] = 1;
        ++result.texelsBaked;
      }
    Dilate(light, covered, w, h);

    auto bitmap = std::make_shared<engine::Bitmap>();
    bitmap->width = w;
    bitmap->height = h;
    bitmap->rgba.resize(light.size() * 4);
    for (size_t i = 0; i < light.size(); ++i) {
      for (int c = 0; c < 3; ++c)
        bitmap->rgba[i * 4 + c] = static_cast<uint8_t>(std::lround(engine::LinearToSrgb(std::clamp(light[i][c], 0.f, 1.f)) * 255));
      bitmap->rgba[i * 4 + 3] = 255;
    }
    const int mapIndex = static_cast<int>(data->m_Lightmaps.size());
    data->m_Lightmaps.push_back(bitmap);
    // Mesh UV -> 0..1 over the baked faces.
    const Vec2 scale = 1.f / extent;
    // Stored as scale in xy and offset in zw. With uvMin 2 and extent 10 they are 0.1 and -0.2, so
    // UV 2 maps to 0 and 12 to 1, the inverse of the texel sampling above.
    data->m_RendererInfo.push_back({nullptr, s.rendererPath, mapIndex, engine::Vec4(scale, -uvMin * scale)});
  }
  for (engine::Light* l : baked)
    data->m_LightInfo.push_back({nullptr, PathFrom(root, l->node()), static_cast<int>(engine::LightmapBakeType::Baked),
                                 static_cast<int>(engine::MixedLightingMode::IndirectOnly)});
  result.lightsBaked = static_cast<int>(baked.size());

  // Swap the records in place of any earlier ones.
  for (auto& c : root.components())
    if (auto* old = dynamic_cast<TemplateLightmapData*>(c.get())) {
      // The existing component stays attached and only its contents change. Direction maps and
      // shadow masks are emptied because this bake makes none, and old ones would not match the
      // new maps.
      old->m_RendererInfo = data->m_RendererInfo;
      old->m_Lightmaps = data->m_Lightmaps;
      old->m_LightmapsDir.clear();
      old->m_ShadowMasks.clear();
      old->m_LightInfo = data->m_LightInfo;
      return result;
    }
  root.AttachComponent(std::move(data));
  return result;
}

nlohmann::ordered_json ComponentJson(const TemplateLightmapData& data, const std::string& idPrefix) {
  nlohmann::ordered_json j;
  j["type"] = "TemplateLightmapData";
  j["m_RendererInfo"] = nlohmann::ordered_json::array();
  for (const auto& r : data.m_RendererInfo)
    j["m_RendererInfo"].push_back({{"renderer", r.rendererPath},
                                   {"lightmapIndex", r.lightmapIndex},
                                   {"lightmapOffsetScale", {r.lightmapOffsetScale.x, r.lightmapOffsetScale.y,
                                                            r.lightmapOffsetScale.z, r.lightmapOffsetScale.w}}});
  j["m_Lightmaps"] = nlohmann::ordered_json::array();
  // Only ids go here; the pixels travel in LightmapAssets, which numbers the same list from 0 in
  // the same order.
  for (size_t i = 0; i < data.m_Lightmaps.size(); ++i) j["m_Lightmaps"].push_back(idPrefix + "/" + std::to_string(i));
  j["m_LightmapsDir"] = nlohmann::ordered_json::array();
  j["m_ShadowMasks"] = nlohmann::ordered_json::array();
  j["m_LightInfo"] = nlohmann::ordered_json::array();
  for (const auto& l : data.m_LightInfo)
    j["m_LightInfo"].push_back(
        {{"light", l.lightPath}, {"lightmapBaketype", l.lightmapBaketype}, {"mixedLightingMode", l.mixedLightingMode}});
  return j;
}

std::vector<nlohmann::ordered_json> LightmapAssets(const TemplateLightmapData& data, const std::string& idPrefix) {
  std::vector<nlohmann::ordered_json> out;
  for (size_t i = 0; i < data.m_Lightmaps.size(); ++i) {
    const engine::Bitmap& b = *data.m_Lightmaps[i];
    nlohmann::ordered_json j;
    j["id"] = idPrefix + "/" + std::to_string(i);
    j["type"] = "lightmap";
    j["width"] = b.width;
    j["height"] = b.height;
    // Alpha is dropped, as Bake sets it to 255 everywhere.
    j["channels"] = 3;
    j["rows"] = engine::EncodeLightmapRows(b, 3);
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace quarnel::baking
