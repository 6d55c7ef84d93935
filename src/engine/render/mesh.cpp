/*
 * Generates triangle meshes on the CPU and wraps them in Mesh objects with bounds and an id. Each
 * shape method of MeshBuilder opens a new part and appends vertices with the transform already
 * applied, so several shapes gather in one pair of arrays until Build copies them out. Indices
 * count from the start of those arrays, not of the part. Triangles wind counter-clockwise seen
 * from the side their normals face.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {
// Atomic, so meshes built on different threads still get distinct ids. Counting starts at 1, which
// leaves 0 unused.
std::atomic<uint64_t> gNextMeshId{1};
constexpr float kPi = 3.14159265358979f;

// The inverse transpose keeps normals perpendicular under uneven scale: with x scaled by 2, (1, 1,
// 0) becomes (0.5, 1, 0). The transform must be invertible, and the result is not unit length, so
// AddVertex normalises it.
glm::mat3 NormalMatrix(const Mat4& t) { return glm::transpose(glm::inverse(glm::mat3(t))); }
}  // namespace

void Aabb::Grow(const Vec3& p) {
  min = glm::min(min, p);
  max = glm::max(max, p);
}

Aabb Aabb::Transformed(const Mat4& m) const {
  // An empty box has no meaningful centre or extents to transform, so it stays empty.
  if (empty()) return *this;
  // Arvo's method: the new extents are the old ones through the absolute rotation-scale part.
  const Vec3 c = Vec3(m * Vec4(center(), 1.f));
  const Vec3 e = extents();
  Vec3 ne(0.f);
  // m[j][i] is column j, row i. A quarter turn about y takes extents (1, 2, 3) to (3, 2, 1); at
  // angles in between the box grows to enclose the turned one.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ne[i] += std::fabs(m[j][i]) * e[j];
  return {c - ne, c + ne};
}

Mesh::Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::string name)
    : vertices_(std::move(vertices)), indices_(std::move(indices)), bounds_(Aabb::Empty()), name_(std::move(name)),
      id_(gNextMeshId.fetch_add(1)) {
  for (const Vertex& v : vertices_) bounds_.Grow(v.position);
  // Without vertices the bounds are still the empty marker that Grow started from; a default box
  // replaces it.
  if (bounds_.empty()) bounds_ = Aabb{};
}

Mesh::Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::string name, std::vector<SkinWeight> skin,
           std::shared_ptr<const Skeleton> skeleton)
    : Mesh(std::move(vertices), std::move(indices), std::move(name)) {
  skin_ = std::move(skin);
  // One weight entry per vertex is guaranteed here: a short list is padded with default entries
  // and a long one is cut. The size comes from the member because the parameter has already been
  // moved from.
  skin_.resize(vertices_.size());
  skeleton_ = std::move(skeleton);
}

void MeshBuilder::AddVertex(const Mat4& t, const glm::mat3& nm, Vec3 p, Vec3 normal, Vec2 uv) {
  Vertex v;
  v.position = Vec3(t * Vec4(p, 1.f));
  const Vec3 n = nm * normal;
  const float len = glm::length(n);
  // A normal that collapses to zero length cannot be normalised, so it becomes straight up.
  v.normal = len > 0 ? n / len : Vec3(0, 1, 0);
  v.uv = uv;
  vertices_.push_back(v);
}

void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  indices_.push_back(a);
  indices_.push_back(b);
  indices_.push_back(c);
}

// A quad from `origin` spanning du and dv, facing cross(du, dv).
void MeshBuilder::Quad(const Mat4& t, Vec3 origin, Vec3 du, Vec3 dv, Vec2 uvSize) {
  const glm::mat3 nm = NormalMatrix(t);
  // du and dv must be neither zero nor parallel, or there is no direction to normalise. Their
  // order decides the facing: +x then +y gives +z.
  const Vec3 n = glm::normalize(glm::cross(du, dv));
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  AddVertex(t, nm, origin, n, {0, 0});
  AddVertex(t, nm, origin + du, n, {uvSize.x, 0});
  AddVertex(t, nm, origin + du + dv, n, {uvSize.x, uvSize.y});
  AddVertex(t, nm, origin + dv, n, {0, uvSize.y});
  AddTriangle(base, base + 1, base + 2);
  AddTriangle(base, base + 2, base + 3);
}

MeshBuilder& MeshBuilder::Box(const Vec3& size, const Mat4& t) {
  BeginPart();
  const Vec3 h = size * 0.5f;
  // The lengths of the matrix columns are the scale along each local axis, whatever the rotation.
  // A unit box scaled by 3 along x gets u from 0 to 3 on its +z face.
  const Vec3 scaleOfT(glm::length(Vec3(t[0])), glm::length(Vec3(t[1])), glm::length(Vec3(t[2])));
  const Vec3 s = size * scaleOfT;  // UVs in world units, so texel density matches across boxes
  // Each face seen from outside has u across and v up (for the caps, along z then x).
  Quad(t, {h.x, -h.y, h.z}, {0, 0, -size.z}, {0, size.y, 0}, {s.z, s.y});    // +x
  Quad(t, {-h.x, -h.y, -h.z}, {0, 0, size.z}, {0, size.y, 0}, {s.z, s.y});   // -x
  // The caps take z before x because cross(z, x) is +y; swapping the two would turn the face
  // inward.
  Quad(t, {-h.x, h.y, -h.z}, {0, 0, size.z}, {size.x, 0, 0}, {s.z, s.x});    // +y
  Quad(t, {-h.x, -h.y, -h.z}, {size.x, 0, 0}, {0, 0, size.z}, {s.x, s.z});   // -y
  Quad(t, {-h.x, -h.y, h.z}, {size.x, 0, 0}, {0, size.y, 0}, {s.x, s.y});    // +z
  Quad(t, {h.x, -h.y, -h.z}, {-size.x, 0, 0}, {0, size.y, 0}, {s.x, s.y});   // -z
  return *this;
}

// A one-sided sheet in the local xz plane facing +y. size.y runs along z, and since u follows z
// the UV extents are passed swapped.
MeshBuilder& MeshBuilder::Plane(const Vec2& size, const Mat4& t) {
  BeginPart();
  const Vec2 s = size * Vec2(glm::length(Vec3(t[0])), glm::length(Vec3(t[2])));
  Quad(t, {-size.x * 0.5f, 0, -size.y * 0.5f}, {0, 0, size.y}, {size.x, 0, 0}, {s.y, s.x});
  return *this;
}

MeshBuilder& MeshBuilder::Cylinder(float radius, float height, int segments, const Mat4& t) {
  BeginPart();
  segments = std::max(segments, 3);
  const glm::mat3 nm = NormalMatrix(t);
  const float hh = height * 0.5f;
  const uint32_t side = static_cast<uint32_t>(vertices_.size());
  // One column more than there are segments: the last repeats the first position with u = 1, so
  // the texture does not run backwards across the seam.
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * kPi * i / segments;
    const Vec3 dir(std::sin(a), 0, std::cos(a));
    const float u = static_cast<float>(i) / segments;
    AddVertex(t, nm, dir * radius + Vec3(0, -hh, 0), dir, {u, 0});
    AddVertex(t, nm, dir * radius + Vec3(0, hh, 0), dir, {u, 1});
  }
  for (int i = 0; i < segments; ++i) {
    const uint32_t a = side + 2 * i;
    // Going around by +angle moves from +z toward +x, so (bottom, next bottom, top) faces out.
    AddTriangle(a, a + 2, a + 1);
    AddTriangle(a + 1, a + 2, a + 3);
  }
  // The caps get their own vertices because their normals point along the axis, not outward. With
  // 8 segments that makes 18 side and 2 * 10 cap vertices, and 32 triangles.
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap ? hh : -hh;
    const Vec3 n(0, cap ? 1.f : -1.f, 0);
    const uint32_t centre = static_cast<uint32_t>(vertices_.size());
    AddVertex(t, nm, {0, y, 0}, n, {0.5f, 0.5f});
    for (int i = 0; i <= segments; ++i) {
      const float a = 2 * kPi * i / segments;
      AddVertex(t, nm, {std::sin(a) * radius, y, std::cos(a) * radius}, n,
                {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    for (int i = 0; i < segments; ++i) {
      // The same ring order seen from below runs the other way, so the bottom cap swaps its last
      // two corners to face down.
      if (cap)
        AddTriangle(centre, centre + 1 + i, centre + 2 + i);
      else
        AddTriangle(centre, centre + 2 + i, centre + 1 + i);
    }
  }
  return *this;
}

// Rings are halved with integer division and kept to at least 2 per hemisphere, so 7 rings come
// out as 6.
MeshBuilder& MeshBuilder::Sphere(float radius, int segments, int rings, const Mat4& t) {
  return Rounded(radius, 0.f, segments, std::max(rings / 2, 2), t);
}

// The height includes both round ends: radius 0.5 and height 2 give a stretch of 0.5. A height
// below the diameter yields a plain sphere.
MeshBuilder& MeshBuilder::Capsule(float radius, float height, int segments, const Mat4& t) {
  return Rounded(radius, std::max(height * 0.5f - radius, 0.f), segments, std::max(segments / 4, 2), t);
}

// A latitude-longitude sphere whose two hemispheres sit `stretch` above and below the centre.
MeshBuilder& MeshBuilder::Rounded(float radius, float stretch, int segments, int ringsPerHalf, const Mat4& t) {
  BeginPart();
  segments = std::max(segments, 3);
  const glm::mat3 nm = NormalMatrix(t);
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  // Rows from the bottom pole to the top pole; the equator row is doubled when stretched.
  std::vector<std::pair<float, float>> rows;  // (polar angle from -y, y offset)
  for (int r = 0; r <= ringsPerHalf; ++r) rows.push_back({kPi * 0.5f * r / ringsPerHalf, -stretch});
  for (int r = 0; r <= ringsPerHalf; ++r) {
    // Without stretch the second equator row would coincide with the first and add a band of zero
    // height.
    if (r == 0 && stretch <= 0) continue;
    rows.push_back({kPi * 0.5f + kPi * 0.5f * r / ringsPerHalf, stretch});
  }
  // The length from pole to pole along the surface. Dividing the running arc by it gives v from 0
  // to 1 without squeezing the texture on the straight section.
  const float total = 2 * stretch + kPi * radius;
  float arc = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto [theta, yOff] = rows[r];
    if (r > 0) {
      const auto [pt, py] = rows[r - 1];
      // Between the two equator rows the angle does not change, so just the straight length of 2 *
      // stretch is added.
      arc += radius * (theta - pt) + std::fabs(yOff - py);
    }
    // The poles are exact points, so the triangles that meet there are exactly degenerate.
    const bool pole = r == 0 || r + 1 == rows.size();
    const float sinT = pole ? 0.f : std::sin(theta);
    const float ringR = sinT * radius;
    const float y = -std::cos(theta) * radius + yOff;
    for (int i = 0; i <= segments; ++i) {
      const float a = 2 * kPi * i / segments;
      const Vec3 n(std::sin(a) * sinT, pole ? (r == 0 ? -1.f : 1.f) : -std::cos(theta), std::cos(a) * sinT);
      AddVertex(t, nm, {std::sin(a) * ringR, y, std::cos(a) * ringR}, n,
                {static_cast<float>(i) / segments, total > 0 ? arc / total : 0});
    }
  }
  const uint32_t stride = segments + 1;
  for (uint32_t r = 0; r + 1 < rows.size(); ++r)
    for (int i = 0; i < segments; ++i) {
      const uint32_t a = base + r * stride + i, b = a + stride;
      AddTriangle(a, a + 1, b);
      AddTriangle(a + 1, b + 1, b);
    }
  // Drop the degenerate triangles at the poles so triangle counts mean something.
  std::vector<uint32_t> kept;
  kept.reserve(indices_.size());
  // Earlier parts are copied as they are; the test below covers this part's triangles alone.
  kept.insert(kept.end(), indices_.begin(), indices_.begin() + partIndexStart_);
  for (size_t i = partIndexStart_; i < indices_.size(); i += 3) {
    const Vec3& p0 = vertices_[indices_[i]].position;
    const Vec3& p1 = vertices_[indices_[i + 1]].position;
    const Vec3& p2 = vertices_[indices_[i + 2]].position;
    // The length of the cross product is twice the triangle's area, measured after the transform.
    // With 8 segments and 2 rings per half, an unstretched sphere keeps 48 of its 64 triangles.
    if (glm::length(glm::cross(p1 - p0, p2 - p0)) > 1e-9f)
      kept.insert(kept.end(), indices_.begin() + i, indices_.begin() + i + 3);
  }
  indices_.swap(kept);
  return *this;
}

// Copies positions, normals, UVs and indices; skin weights and skeleton are not carried over.
MeshBuilder& MeshBuilder::Append(const Mesh& mesh, const Mat4& t) {
  BeginPart();
  const glm::mat3 nm = NormalMatrix(t);
  for (const Vertex& v : mesh.vertices()) AddVertex(t, nm, v.position, v.normal, v.uv);
  // The mesh's indices start at 0, so they are shifted to where this part begins: after a single
  // box of 24 vertices, index 2 becomes 26.
  for (uint32_t i : mesh.indices()) indices_.push_back(partStart_ + i);
  return *this;
}

// Turns the latest shape inside out, such as a box meant to be seen from within. Winding and
// normals have to change together, since one decides which side is the front and the other how it
// is lit. A second call restores the part.
MeshBuilder& MeshBuilder::FlipLastPart() {
  for (size_t i = partIndexStart_; i + 2 < indices_.size(); i += 3) std::swap(indices_[i + 1], indices_[i + 2]);
  for (size_t v = partStart_; v < vertices_.size(); ++v) vertices_[v].normal = -vertices_[v].normal;
  return *this;
}

// The arrays are copied, so the builder can go on adding shapes and build again; each result is a
// separate mesh with its own id.
MeshPtr MeshBuilder::Build() const { return std::make_shared<const Mesh>(vertices_, indices_, name_); }

}  // namespace engine
