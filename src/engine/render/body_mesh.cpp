#include "engine/render/body_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/platform/platform.h"

namespace engine {

namespace {

// Runs `slab(begin, end)` over [0, count) in a few slabs at once where threads can start (the
// caller takes the first). Sampling the field is most of a body's build, and every creature's
// body is built while the game loads, before its menu shows.
void InSlabs(int count, const std::function<void(int, int)>& slab) {
  const int parts = platform::kThreads ? static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) : 1;
  const int per = (count + parts - 1) / parts;
  std::vector<std::thread> workers;
  for (int begin = per; begin < count; begin += per) {
    const int end = std::min(count, begin + per);
    try {
      workers.emplace_back(slab, begin, end);
    } catch (const std::system_error&) {
      slab(begin, end);  // the system refused another thread
    }
  }
  slab(0, std::min(count, per));
  for (std::thread& w : workers) w.join();
}

// Polynomial smooth minimum: equal to min(a, b) once they differ by more than k.
float SmoothMin(float a, float b, float k) {
  if (k <= 0) return std::min(a, b);
  const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.f, 1.f);
  return b + (a - b) * h - k * h * (1.f - h);
}

// Distance to a bone's tapered capsule (negative inside).
float BoneDistance(const Bone& b, const Vec3& p) {
  const Vec3 ab = b.tail - b.head;
  const float t = std::clamp(glm::dot(p - b.head, ab) / glm::dot(ab, ab), 0.f, 1.f);
  return glm::length(p - (b.head + ab * t)) - (b.radiusHead + (b.radiusTail - b.radiusHead) * t);
}

// An ellipsoid's distance, scaled by its smallest radius: exact on the surface, close enough
// near it for a smooth blend.
float BlobDistance(const BodyBlob& blob, const Vec3& p) {
  const Vec3 q = (p - blob.center) / blob.radii;
  return (glm::length(q) - 1.f) * std::min({blob.radii.x, blob.radii.y, blob.radii.z});
}

// Each bone's own distance, blobs included: what a vertex's weights follow.
float PartDistance(const BodyDef& def, int bone, const Vec3& p) {
  float d = BoneDistance(def.skeleton.bones[static_cast<size_t>(bone)], p);
  for (const BodyBlob& blob : def.blobs)
    if (blob.bone == bone) d = std::min(d, BlobDistance(blob, p));
  return d;
}

Vec3 FieldGradient(const BodyDef& def, const Vec3& p, float h) {
  const Vec3 g(BodyField(def, p + Vec3(h, 0, 0)) - BodyField(def, p - Vec3(h, 0, 0)),
               BodyField(def, p + Vec3(0, h, 0)) - BodyField(def, p - Vec3(0, h, 0)),
               BodyField(def, p + Vec3(0, 0, h)) - BodyField(def, p - Vec3(0, 0, h)));
  const float len = glm::length(g);
  return len > 0 ? g / len : Vec3(0, 1, 0);
}

SkinWeight WeightsAt(const BodyDef& def, const Vec3& p) {
  const Skeleton& s = def.skeleton;
  const int n = static_cast<int>(s.bones.size());
  int nearest = 0;
  float best = 1e30f;
  for (int i = 0; i < n; ++i) {
    const float d = PartDistance(def, i, p);
    if (d < best) best = d, nearest = i;
  }
  // The second bone is a neighbour of the first, never a part that merely passes close by (a
  // hand hanging beside a thigh must not follow the leg).
  int second = -1;
  float secondDistance = 1e30f;
  for (int i = 0; i < n; ++i) {
    if (i == nearest) continue;
    if (s.bones[static_cast<size_t>(i)].parent != nearest && s.bones[static_cast<size_t>(nearest)].parent != i) continue;
    const float d = PartDistance(def, i, p);
    if (d < secondDistance) secondDistance = d, second = i;
  }
  SkinWeight w;
  w.bones[0] = static_cast<uint8_t>(nearest);
  w.bones[1] = static_cast<uint8_t>(second < 0 ? nearest : second);
  float share = 0.f;
  if (second >= 0) {
    const float falloff = std::max(def.blend, def.cellSize) * 0.75f;
    share = 0.5f * std::exp(-std::max(0.f, secondDistance - best) / falloff);
    if (share < 0.01f) share = 0.f;
  }
  w.weights[1] = share;
  w.weights[0] = 1.f - share;
  return w;
}

}  // namespace

float BodyField(const BodyDef& def, const Vec3& p) {
  float d = 1e30f;
  bool first = true;
  for (const Bone& b : def.skeleton.bones) {
    const float bd = BoneDistance(b, p);
    d = first ? bd : SmoothMin(d, bd, def.blend);
    first = false;
  }
  for (const BodyBlob& blob : def.blobs) d = SmoothMin(d, BlobDistance(blob, p), def.blend);
  return d;
}

MeshPtr BuildBodyMesh(const BodyDef& def, const std::string& name, std::string* error) {
  auto fail = [&](const std::string& why) -> MeshPtr {
    if (error) *error = why;
    return nullptr;
  };
  const std::string problem = def.skeleton.Check();
  if (!problem.empty()) return fail(problem);
  if (!(def.cellSize >= 0.005f)) return fail("cellSize must be at least 0.005");
  if (!(def.blend >= 0)) return fail("blend must not be negative");
  for (const BodyBlob& blob : def.blobs) {
    if (blob.bone < 0 || blob.bone >= static_cast<int>(def.skeleton.bones.size())) return fail("a blob names no bone");
    if (!(blob.radii.x > 0 && blob.radii.y > 0 && blob.radii.z > 0)) return fail("blob radii must be greater than 0");
  }

  // ---- the grid: the skeleton's reach plus a margin of clear cells, so the surface closes
  Aabb box = Aabb::Empty();
  for (const Bone& b : def.skeleton.bones) {
    const float r = std::max(b.radiusHead, b.radiusTail);
    box.Grow(b.head - Vec3(r)), box.Grow(b.head + Vec3(r)), box.Grow(b.tail - Vec3(r)), box.Grow(b.tail + Vec3(r));
  }
  for (const BodyBlob& blob : def.blobs) box.Grow(blob.center - blob.radii), box.Grow(blob.center + blob.radii);
  const float cell = def.cellSize;
  const Vec3 origin = box.min - Vec3(def.blend + 2.f * cell);
  const Vec3 span = box.max + Vec3(def.blend + 2.f * cell) - origin;
  const int nx = static_cast<int>(std::ceil(span.x / cell)) + 1;
  const int ny = static_cast<int>(std::ceil(span.y / cell)) + 1;
  const int nz = static_cast<int>(std::ceil(span.z / cell)) + 1;
  if (static_cast<double>(nx) * ny * nz > 2.0e6) return fail("the body's grid is too fine for its size: raise cellSize");
  auto at = [&](int x, int y, int z) { return (static_cast<size_t>(z) * ny + y) * nx + x; };
  std::vector<float> field(static_cast<size_t>(nx) * ny * nz);
  InSlabs(nz, [&](int z0, int z1) {
    for (int z = z0; z < z1; ++z)
      for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
          float f = BodyField(def, origin + Vec3(x, y, z) * cell);
          // A sample exactly on the surface counts as outside, so every crossing lies strictly
          // inside its edge and no two vertices of a face can meet.
          if (f == 0.f) f = 1e-7f;
          field[at(x, y, z)] = f;
        }
  });

  // ---- no face of the grid may have its corners inside and outside like a chessboard: the
  // surface would pass that face twice and the edge between its two cells would belong to four
  // faces. Such a face is settled by moving its weakest corner (nearest the surface) across it,
  // which shifts the surface by a hair there; repeat until none is left.
  const int kFaceAxes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  bool settled = false;
  for (int pass = 0; pass < 16 && !settled; ++pass) {
    settled = true;
    for (int z = 0; z < nz; ++z)
      for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
          for (const auto& axes : kFaceAxes) {
            int du[3] = {0, 0, 0}, dv[3] = {0, 0, 0};
            du[axes[0]] = 1;
            dv[axes[1]] = 1;
            if (x + du[0] + dv[0] >= nx || y + du[1] + dv[1] >= ny || z + du[2] + dv[2] >= nz) continue;
            const size_t c[4] = {at(x, y, z), at(x + du[0], y + du[1], z + du[2]),
                                 at(x + du[0] + dv[0], y + du[1] + dv[1], z + du[2] + dv[2]), at(x + dv[0], y + dv[1], z + dv[2])};
            const bool in0 = field[c[0]] < 0, in1 = field[c[1]] < 0, in2 = field[c[2]] < 0, in3 = field[c[3]] < 0;
            if (!(in0 == in2 && in1 == in3 && in0 != in1)) continue;
            size_t weakest = c[0];
            for (size_t k : c)
              if (std::fabs(field[k]) < std::fabs(field[weakest])) weakest = k;
            field[weakest] = field[weakest] < 0 ? 1e-7f : -1e-7f;
            settled = false;
          }
  }
  if (!settled) return fail("the body's surface could not be settled on its grid: change cellSize");

  // ---- one vertex per cell the surface passes through, at the mean of its edge crossings
  static const int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  static const int kEdge[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  const int cx = nx - 1, cy = ny - 1;
  std::vector<int32_t> cellVertex(static_cast<size_t>(nx - 1) * (ny - 1) * (nz - 1), -1);
  auto cellAt = [&](int x, int y, int z) { return (static_cast<size_t>(z) * cy + y) * cx + x; };
  std::vector<Vertex> vertices;
  for (int z = 0; z + 1 < nz; ++z)
    for (int y = 0; y + 1 < ny; ++y)
      for (int x = 0; x + 1 < nx; ++x) {
        float v[8];
        int inside = 0;
        for (int c = 0; c < 8; ++c) {
          v[c] = field[at(x + kCorner[c][0], y + kCorner[c][1], z + kCorner[c][2])];
          inside += v[c] < 0;
        }
        if (inside == 0 || inside == 8) continue;
        Vec3 sum(0.f);
        int crossings = 0;
        for (const auto& e : kEdge) {
          const float a = v[e[0]], b = v[e[1]];
          if ((a < 0) == (b < 0)) continue;
          const float t = a / (a - b);
          const Vec3 pa(kCorner[e[0]][0], kCorner[e[0]][1], kCorner[e[0]][2]);
          const Vec3 pb(kCorner[e[1]][0], kCorner[e[1]][1], kCorner[e[1]][2]);
          sum += pa + (pb - pa) * t;
          ++crossings;
        }
        Vertex vert;
        vert.position = origin + (Vec3(x, y, z) + sum / static_cast<float>(crossings)) * cell;
        cellVertex[cellAt(x, y, z)] = static_cast<int32_t>(vertices.size());
        vertices.push_back(vert);
      }

  // ---- one quad per grid edge the surface crosses, joining the four cells around it
  std::vector<uint32_t> indices;
  auto emit = [&](int32_t a, int32_t b, int32_t c, int32_t d, bool flip) {
    if (flip) std::swap(b, d);
    const Vec3 pa = vertices[a].position, pb = vertices[b].position, pc = vertices[c].position, pd = vertices[d].position;
    // Split along the shorter diagonal: the two halves stay closer to the surface.
    if (glm::length(pc - pa) <= glm::length(pd - pb)) {
      indices.insert(indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(a), uint32_t(c), uint32_t(d)});
    } else {
      indices.insert(indices.end(), {uint32_t(a), uint32_t(b), uint32_t(d), uint32_t(b), uint32_t(c), uint32_t(d)});
    }
  };
  for (int z = 1; z + 1 < nz; ++z)
    for (int y = 1; y + 1 < ny; ++y)
      for (int x = 1; x + 1 < nx; ++x) {
        const bool in = field[at(x, y, z)] < 0;
        // Edge along +x: cells around it in the y-z plane, counter-clockwise seen from +x.
        if (x + 1 < nx && (field[at(x + 1, y, z)] < 0) != in)
          emit(cellVertex[cellAt(x, y - 1, z - 1)], cellVertex[cellAt(x, y, z - 1)], cellVertex[cellAt(x, y, z)],
               cellVertex[cellAt(x, y - 1, z)], !in);
        if (y + 1 < ny && (field[at(x, y + 1, z)] < 0) != in)
          emit(cellVertex[cellAt(x - 1, y, z - 1)], cellVertex[cellAt(x - 1, y, z)], cellVertex[cellAt(x, y, z)],
               cellVertex[cellAt(x, y, z - 1)], !in);
        if (z + 1 < nz && (field[at(x, y, z + 1)] < 0) != in)
          emit(cellVertex[cellAt(x - 1, y - 1, z)], cellVertex[cellAt(x, y - 1, z)], cellVertex[cellAt(x, y, z)],
               cellVertex[cellAt(x - 1, y, z)], !in);
      }

  // ---- normals from the field, weights from the bones
  std::vector<SkinWeight> skin(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    Vertex& v = vertices[i];
    v.normal = FieldGradient(def, v.position, cell * 0.5f);
    v.uv = Vec2(v.position.x + v.position.z, v.position.y);
    skin[i] = WeightsAt(def, v.position);
  }
  auto skeleton = std::make_shared<Skeleton>(def.skeleton);
  return std::make_shared<Mesh>(std::move(vertices), std::move(indices), name, std::move(skin), std::move(skeleton));
}

}  // namespace engine
