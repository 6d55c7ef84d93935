// Meshes, bounds, the camera's transforms and frustum culling: the maths the renderer stands on.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/frustum.h"
#include "engine/render/mesh.h"

namespace {

using namespace engine;

// Every triangle must face where its vertex normals point (the renderer culls by winding).
void ExpectConsistentWinding(const Mesh& m, const char* what) {
  // Failures are counted and checked once, so a wrong mesh gives one message instead of one per
  // triangle.
  int bad = 0;
  for (size_t i = 0; i < m.indices().size(); i += 3) {
    const Vertex& a = m.vertices()[m.indices()[i]];
    const Vertex& b = m.vertices()[m.indices()[i + 1]];
    const Vertex& c = m.vertices()[m.indices()[i + 2]];
    // The order of the indices sets the sign: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1), so
    // their normals must lean toward +z. A triangle without area gives a zero vector and counts as
    // bad, because the test below includes 0.
    const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::dot(face, a.normal + b.normal + c.normal) <= 0) ++bad;
  }
  EXPECT_EQ(bad, 0) << what;
}

// Outward: the normal points away from the centre of the (convex, centred) primitive.
void ExpectOutward(const Mesh& m, const char* what) {
  // The small tolerance absorbs rounding and admits the flat plane, whose normals are at right
  // angles to its vertex positions and give 0.
  int bad = 0;
  for (const Vertex& v : m.vertices())
    if (glm::dot(v.normal, v.position) < -1e-4f) ++bad;
  EXPECT_EQ(bad, 0) << what;
}

TEST(RenderMesh, PrimitivesFaceOutwardWithMatchingWindingAndBounds) {
  struct Case {
    const char* name;
    MeshPtr mesh;
    // Half sizes, so a box of 2 x 4 x 6 expects (1, 2, 3). The capsule's 1.8 is its full height
    // with both caps, hence 0.9.
    Vec3 extents;
  } cases[] = {
      {"box", MeshBuilder().Box(Vec3(2, 4, 6)).Build(), Vec3(1, 2, 3)},
      {"plane", MeshBuilder().Plane(Vec2(2, 4)).Build(), Vec3(1, 0, 2)},
      {"cylinder", MeshBuilder().Cylinder(0.5f, 2, 12).Build(), Vec3(0.5f, 1, 0.5f)},
      {"sphere", MeshBuilder().Sphere(1, 16, 12).Build(), Vec3(1, 1, 1)},
      {"capsule", MeshBuilder().Capsule(0.4f, 1.8f, 16).Build(), Vec3(0.4f, 0.9f, 0.4f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must stop the test here: an empty mesh would pass the winding and outward checks without a
    // single comparison.
    ASSERT_GT(c.mesh->triangleCount(), 0u);
    ExpectConsistentWinding(*c.mesh, c.name);
    ExpectOutward(*c.mesh, c.name);
    // The round shapes use 12 or 16 segments, multiples of four, so that vertices fall on both the
    // x and z axes. With 10 segments one extent would come out as about 0.95 of the radius and
    // miss the tolerance.
    EXPECT_NEAR(c.mesh->bounds().extents().x, c.extents.x, 1e-3f);
    EXPECT_NEAR(c.mesh->bounds().extents().y, c.extents.y, 1e-3f);
    EXPECT_NEAR(c.mesh->bounds().extents().z, c.extents.z, 1e-3f);
    for (const Vertex& v : c.mesh->vertices()) EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-4f);
  }
  // Box UVs run in world units so textures keep their size on big and small boxes alike.
  MeshPtr wall = MeshBuilder().Box(Vec3(8, 2.7f, 0.2f)).Build();
  // The largest u over all faces belongs to the 8-unit side; UVs stretched to fit each face would
  // stop at 1.
  float maxU = 0;
  for (const Vertex& v : wall->vertices()) maxU = std::max(maxU, v.uv.x);
  EXPECT_NEAR(maxU, 8.f, 1e-4f);
}

TEST(RenderMesh, CompositionTransformsPartsAndFlipTurnsInward) {
  const Mat4 up = glm::translate(Mat4(1.f), Vec3(0, 1, 0));
  MeshPtr leg = MeshBuilder().Box(Vec3(0.1f, 1, 0.1f)).Build();
  // The top is centred at y = 1 and 0.05 thick, so it ends at 1.025. The leg is 1 high and centred
  // at 0.5, so it reaches down to 0. Both results show that each part's matrix was applied to that
  // part alone.
  MeshPtr table = MeshBuilder().Box(Vec3(1, 0.05f, 1), up).Append(*leg, glm::translate(Mat4(1.f), Vec3(0.4f, 0.5f, 0.4f))).Build();
  EXPECT_EQ(table->triangleCount(), 24u);
  EXPECT_NEAR(table->bounds().max.y, 1.025f, 1e-4f);
  EXPECT_NEAR(table->bounds().min.y, 0.f, 1e-4f);
  ExpectConsistentWinding(*table, "table");

  MeshPtr room = MeshBuilder().Box(Vec3(4, 3, 4)).FlipLastPart().Build();
  // Flipping must reverse the winding together with the normals; reversing only one of them would
  // fail here.
  ExpectConsistentWinding(*room, "room");
  // The comparison can be strict because every corner lies on its face plane: the dot product is
  // -2 on the x and z faces and -1.5 on floor and ceiling.
  for (const Vertex& v : room->vertices()) EXPECT_LT(glm::dot(v.normal, v.position), 0.f);
}

TEST(RenderMesh, TransformedBoundsCoverTheRotatedBox) {
  const Aabb unit{Vec3(-1), Vec3(1)};
  // The rotation is on the right, so it applies first and the box turns about its own centre
  // before moving to x = 5.
  const Aabb r = unit.Transformed(glm::translate(Mat4(1.f), Vec3(5, 0, 0)) *
                                  glm::mat4_cast(glm::angleAxis(glm::radians(45.f), Vec3(0, 1, 0))));
  EXPECT_NEAR(r.center().x, 5.f, 1e-5f);
  // Turned by 45 degrees, the half size along x becomes cos 45 + sin 45, about 1.414. The y extent
  // lies along the rotation axis and stays 1.
  EXPECT_NEAR(r.extents().x, std::sqrt(2.f), 1e-4f);
  EXPECT_NEAR(r.extents().y, 1.f, 1e-5f);
}

class RenderCameraTest : public ::testing::Test {
 protected:
  RenderCameraTest() {
    Node* n = scene.CreateNode("Camera");
    n->SetPosition(Vec3(0, 1.6f, 0));
    cam = n->AddComponent<Camera>();
    // Field of view and clip distances are set explicitly because the expected values in both
    // camera tests are worked out from 65 degrees, 0.1 and 50.
    cam->fieldOfView = 65;
    cam->nearClip = 0.1f;
    cam->farClip = 50;
  }
  // Divides by w to get from clip space to normalised device coordinates, where the view spans -1
  // to 1. Meant for points ahead of the camera; behind it w changes sign and x and y come out
  // mirrored.
  Vec3 Ndc(const Vec3& world, float aspect = 16.f / 9.f) const {
    const Vec4 clip = cam->ProjectionMatrix(aspect) * cam->ViewMatrix() * Vec4(world, 1);
    return Vec3(clip) / clip.w;
  }
  Scene scene;
  Camera* cam = nullptr;
};

TEST_F(RenderCameraTest, ForwardIsPlusZRightIsPlusXUpIsPlusY) {
  const Vec3 ahead = Ndc(Vec3(0, 1.6f, 10));
  EXPECT_NEAR(ahead.x, 0, 1e-5f);
  EXPECT_NEAR(ahead.y, 0, 1e-5f);
  EXPECT_GT(ahead.z, -1);
  EXPECT_LT(ahead.z, 1);
  EXPECT_GT(Ndc(Vec3(1, 1.6f, 10)).x, 0);
  EXPECT_GT(Ndc(Vec3(0, 2.6f, 10)).y, 0);
  // The top of the view is half the field of view up.
  const float t = std::tan(glm::radians(32.5f)) * 10;
  // The 65 degrees are vertical: half is 32.5, and tan 32.5 x 10 is about 6.37 units above the
  // axis at distance 10. The aspect ratio plays no part in y.
  EXPECT_NEAR(Ndc(Vec3(0, 1.6f + t, 10)).y, 1.f, 1e-4f);
  // Turning the camera by yaw 90 looks down +x (positive yaw turns forward toward +x).
  cam->node().SetRotation(EulerDegrees(Vec3(0, 90, 0)));
  const Vec3 turned = Ndc(Vec3(10, 1.6f, 0));
  EXPECT_NEAR(turned.x, 0, 1e-4f);
  EXPECT_GT(turned.z, -1);
  EXPECT_LT(turned.z, 1);
}

TEST_F(RenderCameraTest, FrustumKeepsWhatIsInViewAndDropsTheRest) {
  // Projection times view gives planes in world space, so the boxes and spheres below are tested
  // without being transformed first.
  const Frustum f = Frustum::FromViewProjection(cam->ProjectionMatrix(16.f / 9.f) * cam->ViewMatrix());
  auto box = [](Vec3 c, float h) { return Aabb{c - Vec3(h), c + Vec3(h)}; };
  struct Case {
    const char* what;
    Aabb box;
    bool visible;
  } cases[] = {
      {"ahead", box({0, 1.6f, 10}, 0.5f), true},
      {"behind", box({0, 1.6f, -10}, 0.5f), false},
      {"far to the side", box({40, 1.6f, 5}, 0.5f), false},
      {"straddling the edge", box({7, 1.6f, 10}, 2.f), true},
      {"past the far plane", box({0, 1.6f, 60}, 0.5f), false},
      {"around the camera", box({0, 1.6f, 0}, 1.f), true},
      {"closer than the near plane only", box({0, 1.6f, 0.02f}, 0.01f), false},
  };
  // At z = 5 the view is about 5.66 wide to each side (5 x tan 32.5 x 16/9), so a box starting at
  // x = 39.5 is out. The box closest to the camera spans z = 0.01 to 0.03, entirely before the
  // near plane at 0.1.
  for (const Case& c : cases) EXPECT_EQ(f.Intersects(c.box), c.visible) << c.what;
  // From z = -2 a radius of 2.5 reaches z = 0.5, beyond the near plane; from z = -5 it only
  // reaches -2.5.
  EXPECT_TRUE(f.Intersects(Vec3(0, 1.6f, -2), 2.5f));   // a light behind whose range reaches ahead
  EXPECT_FALSE(f.Intersects(Vec3(0, 1.6f, -5), 2.5f));
  // The nearest point of the box decides: here it is x = 0.9, inside the radius of 1. In the next
  // check it is the edge at (1.1, 1.1), about 1.56 away.
  EXPECT_TRUE(SphereIntersectsAabb(Vec3(0, 0, 0), 1.f, box({1.5f, 0, 0}, 0.6f)));
  EXPECT_FALSE(SphereIntersectsAabb(Vec3(0, 0, 0), 1.f, box({1.5f, 1.5f, 0}, 0.4f)));
}

}  // namespace
