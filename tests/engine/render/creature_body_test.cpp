// Creature bodies: the smooth skinned mesh made from a skeleton, the two-bone solver that puts
// feet on the floor, and the blend of a creature's clips, on small skeletons and on the real
// entity templates.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/content/json_reader.h"
#include "engine/core/scene.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/body_mesh.h"
#include "engine/render/creature_content.h"
#include "engine/render/creature_motion.h"
#include "engine/render/two_bone_ik.h"

namespace {

using namespace engine;

// A small walker: hips, a spine with a head blob, two two-bone legs and an arm.
BodyDef Walker() {
  // Bones are named by index in the order of these calls: hips 0, spine 1, head 2, thighL 3, shinL
  // 4, thighR 5, shinR 6, armL 7. Parents, the blob and the tests below use these numbers, so a
  // bone inserted in the middle shifts them all.
  BodyDef d;
  d.cellSize = 0.04f;
  d.blend = 0.05f;
  // Heads and tails are in the body's own space, not relative to the parent: shinL starts at
  // exactly the point where thighL ends.
  auto add = [&](const char* name, int parent, Vec3 head, Vec3 tail, float r0, float r1) {
    d.skeleton.bones.push_back({name, parent, head, tail, r0, r1});
  };
  add("hips", -1, {0, 0.9f, 0}, {0, 1.05f, 0}, 0.12f, 0.11f);
  add("spine", 0, {0, 1.05f, 0}, {0, 1.45f, 0}, 0.11f, 0.13f);
  add("head", 1, {0, 1.45f, 0}, {0, 1.7f, 0}, 0.06f, 0.06f);
  add("thighL", 0, {-0.1f, 0.9f, 0}, {-0.1f, 0.48f, 0.02f}, 0.07f, 0.05f);
  add("shinL", 3, {-0.1f, 0.48f, 0.02f}, {-0.1f, 0.05f, 0}, 0.05f, 0.04f);
  add("thighR", 0, {0.1f, 0.9f, 0}, {0.1f, 0.48f, 0.02f}, 0.07f, 0.05f);
  add("shinR", 5, {0.1f, 0.48f, 0.02f}, {0.1f, 0.05f, 0}, 0.05f, 0.04f);
  add("armL", 1, {-0.2f, 1.4f, 0}, {-0.35f, 0.9f, 0}, 0.045f, 0.035f);
  d.blobs.push_back({2, {0, 1.62f, 0.02f}, {0.1f, 0.13f, 0.11f}});
  return d;
}

// Orders by a, then b, so (1,2) and (2,1) are separate keys and the two directions of an edge are
// counted apart.
struct EdgeKey {
  uint32_t a, b;
  bool operator<(const EdgeKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// Closed and oriented: every edge is used once in each direction; no triangle has zero area;
// the volume it encloses is positive (faces point out); weights sum to one over neighbours.
void ExpectSoundBody(const Mesh& m, const Skeleton& s, const std::string& what) {
  SCOPED_TRACE(what);
  // A failed ASSERT leaves only this helper, so the calling test carries on. It guards the reads
  // of the skin further down.
  ASSERT_TRUE(m.skinned());
  ASSERT_GT(m.triangleCount(), 100u);
  EXPECT_LE(m.triangleCount(), 12000u) << "a body stays within a few thousand triangles";
  std::map<EdgeKey, int> directed;
  int degenerate = 0, unshared = 0;
  double volume = 0;
  const auto& v = m.vertices();
  for (size_t i = 0; i < m.indices().size(); i += 3) {
    const uint32_t t[3] = {m.indices()[i], m.indices()[i + 1], m.indices()[i + 2]};
    const Vec3 a = v[t[0]].position, b = v[t[1]].position, c = v[t[2]].position;
    // The length of the cross product is twice the triangle's area.
    if (glm::length(glm::cross(b - a, c - a)) < 1e-9f) ++degenerate;
    // Each triangle adds the signed volume of the tetrahedron it makes with the origin. Over a
    // closed surface the parts outside the body cancel.
    volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    for (int k = 0; k < 3; ++k) ++directed[{t[k], t[(k + 1) % 3]}];
  }
  for (const auto& [e, n] : directed) {
    // Triangles (0,1,2) and (2,1,3) share an edge, used once as 1 to 2 and once as 2 to 1. A hole
    // leaves no reverse entry, and a neighbour wound the wrong way makes n 2.
    auto back = directed.find({e.b, e.a});
    if (n != 1 || back == directed.end() || back->second != 1) ++unshared;
  }
  EXPECT_EQ(degenerate, 0);
  EXPECT_EQ(unshared, 0) << "every edge belongs to exactly two triangles, once each way";
  // The engine's frame is left-handed for winding (cross(b - a, c - a) faces out), so an
  // outward surface has a negative signed volume in these right-handed sums... either way the
  // sign must be the same for every body: check it is the outward one by the normals.
  int inward = 0;
  for (size_t i = 0; i < m.indices().size(); i += 3) {
    const Vertex& a = v[m.indices()[i]];
    const Vertex& b = v[m.indices()[i + 1]];
    const Vertex& c = v[m.indices()[i + 2]];
    // The face's own normal is held against the sum of its three vertex normals. A zero product
    // counts as inward too.
    if (glm::dot(glm::cross(b.position - a.position, c.position - a.position), a.normal + b.normal + c.normal) <= 0) ++inward;
  }
  // Half a percent may disagree, rounded down: 1000 triangles allow 5.
  EXPECT_LE(inward, static_cast<int>(m.triangleCount() / 200)) << "faces agree with the field's outward normals";
  // The sign is dropped, since the normals have settled the direction. This only rules out a
  // surface that encloses next to nothing.
  EXPECT_GT(std::abs(volume), 0.001);
  ASSERT_EQ(m.skin().size(), v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const SkinWeight& w = m.skin()[i];
    ASSERT_NEAR(w.weights[0] + w.weights[1], 1.f, 1e-6f) << "vertex " << i;
    // Both bone numbers are checked before they index the skeleton below.
    ASSERT_LT(w.bones[0], s.bones.size());
    ASSERT_LT(w.bones[1], s.bones.size());
    EXPECT_GE(w.weights[0], w.weights[1]);
    const Bone& b0 = s.bones[w.bones[0]];
    // Both slots may name one bone. Otherwise one must be the other's parent: in the walker thighL
    // with hips passes, but thighL with thighR fails, since they are only siblings under the hips.
    if (w.bones[0] != w.bones[1]) {
      EXPECT_TRUE(b0.parent == w.bones[1] || s.bones[w.bones[1]].parent == w.bones[0]) << "weights follow neighbours";
    }
    EXPECT_NEAR(glm::length(v[i].normal), 1.f, 1e-3f);
  }
  // Bounds: the rest skeleton with its flesh, within a couple of cells and the blend.
  Aabb bones = Aabb::Empty();
  // Only the bones' end points are gathered, not their radii, so the flesh may stand out further
  // than this box.
  for (const Bone& b : s.bones) {
    bones.Grow(b.head), bones.Grow(b.tail);
  }
  const Aabb& box = m.bounds();
  for (int k = 0; k < 3; ++k) {
    // The first two checks make the mesh cover the skeleton to within 0.02, so no limb is lost.
    // The last two stop stray surface more than 0.5 beyond it.
    EXPECT_LE(box.min[k], bones.min[k] + 0.02f);
    EXPECT_GE(box.max[k], bones.max[k] - 0.02f);
    EXPECT_GE(box.min[k], bones.min[k] - 0.5f);
    EXPECT_LE(box.max[k], bones.max[k] + 0.5f);
  }
}

TEST(CreatureBody, SmoothBodyIsClosedWeightedAndDeterministic) {
  const BodyDef def = Walker();
  std::string error;
  MeshPtr a = BuildBodyMesh(def, "walker", &error);
  ASSERT_TRUE(a) << error;
  ExpectSoundBody(*a, def.skeleton, "walker");
  // Feet rest on the floor: the lowest flesh lies within a cell of the shins' tails less their radius.
  EXPECT_NEAR(a->bounds().min.y, 0.05f - 0.04f, 0.03f);

  MeshPtr b = BuildBodyMesh(def, "walker", &error);
  // Equal counts come first because the byte comparisons below take their length from the first
  // mesh alone.
  ASSERT_EQ(a->vertices().size(), b->vertices().size());
  ASSERT_EQ(a->indices(), b->indices());
  EXPECT_EQ(0, std::memcmp(a->vertices().data(), b->vertices().data(), a->vertices().size() * sizeof(Vertex)));
  EXPECT_EQ(0, std::memcmp(a->skin().data(), b->skin().data(), a->skin().size() * sizeof(SkinWeight)));
}

TEST(CreatureBody, MalformedDescriptionsAreRefused) {
  // Each case spoils one thing in a good walker and names a piece of the message expected, so a
  // refusal for some other reason still fails.
  struct Case {
    const char* what;
    std::function<void(BodyDef&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"no bones", [](BodyDef& d) { d.skeleton.bones.clear(); }, "at least one bone"},
      {"a later parent", [](BodyDef& d) { d.skeleton.bones[1].parent = 5; }, "earlier bone"},
      {"a bone of no length", [](BodyDef& d) { d.skeleton.bones[2].tail = d.skeleton.bones[2].head; }, "no length"},
      {"a zero radius", [](BodyDef& d) { d.skeleton.bones[3].radiusTail = 0; }, "radii"},
      {"a repeated name", [](BodyDef& d) { d.skeleton.bones[4].name = "hips"; }, "two bones"},
      {"too fine a grid", [](BodyDef& d) { d.cellSize = 0.005f; }, "too fine"},
      {"too many bones",
       [](BodyDef& d) {
         // Adds bones until there is one more than the limit. The names run on from b8, so they
         // stay unique and the repeated-name check can't answer first.
         while (d.skeleton.bones.size() <= static_cast<size_t>(kMaxBones))
           d.skeleton.bones.push_back({"b" + std::to_string(d.skeleton.bones.size()), 0, {0, 1, 0}, {0, 1.1f, 0}, 0.05f, 0.05f});
       },
       "at most"},
  };
  for (const Case& c : cases) {
    // A fresh walker for each case keeps one fault from leaking into the next.
    BodyDef d = Walker();
    c.spoil(d);
    std::string error;
    EXPECT_FALSE(BuildBodyMesh(d, "bad", &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(CreatureBody, TwoBoneSolverOnATable) {
  const Vec3 hip(0, 1, 0), pole(0, 0, 1);
  // These lengths reach from 0.1 (0.5 - 0.4, folded) to 0.9 (0.5 + 0.4, straight) away from the
  // hip.
  const float upper = 0.5f, lower = 0.4f;
  struct Case {
    const char* what;
    Vec3 target;
    bool reached;
    Vec3 end;  // where the end must land
  };
  // The straight target is 0.9 below the hip and still counts as reached. The one at y -1 is 2
  // away, so the end stops at 0.9 along the same line, y 0.1. The one at y 0.98 is only 0.02 away,
  // so the end is pushed out to 0.1, y 0.9.
  const Case cases[] = {
      {"reachable below", {0, 0.3f, 0.1f}, true, {0, 0.3f, 0.1f}},
      {"reachable ahead", {0, 0.8f, 0.6f}, true, {0, 0.8f, 0.6f}},
      {"exactly straight", {0, 0.1f, 0}, true, {0, 0.1f, 0}},
      {"out of reach", {0, -1.f, 0}, false, {0, 0.1f, 0}},
      {"out of reach sideways", {3, 1, 0}, false, {0.9f, 1, 0}},
      {"too near the hip", {0, 0.98f, 0}, false, {0, 0.9f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TwoBoneSolution s = SolveTwoBone(hip, c.target, pole, upper, lower);
    EXPECT_EQ(s.reached, c.reached);
    // Both bones keep their length even when the target is missed; the limb never stretches to get
    // there.
    EXPECT_NEAR(glm::length(s.middle - hip), upper, 1e-4f);
    EXPECT_NEAR(glm::length(s.end - s.middle), lower, 1e-4f);
    EXPECT_NEAR(glm::length(s.end - c.end), 0.f, 1e-3f);
  }
  // A bent knee bends toward the pole.
  const TwoBoneSolution bent = SolveTwoBone(hip, {0, 0.3f, 0}, pole, upper, lower);
  // The target is 0.7 away. The knee lies (0.25 - 0.16 + 0.49) / 1.4 = 0.414 along that line and
  // sqrt(0.25 - 0.172) = 0.28 off it, toward the pole; the negated pole mirrors it to -0.28.
  EXPECT_GT(bent.middle.z, 0.1f);
  const TwoBoneSolution back = SolveTwoBone(hip, {0, 0.3f, 0}, -pole, upper, lower);
  EXPECT_LT(back.middle.z, -0.1f);
}

GaitDef WalkerGait(const Skeleton& s) {
  GaitDef g;
  g.restPose = {{"spine", {5, 0, 0}}};
  g.walkPose = {{"spine", {15, 0, 0}}};
  g.limbs = {{"thighL", "shinL", 0.f, {0, 0, 1}}, {"thighR", "shinR", 0.5f, {0, 0, 1}}};
  g.swings = {{"armL", {30, 0, 0}, 0.5f}};
  g.look = {"spine", "head"};
  g.breathe = {"spine"};
  g.twitch = {"head"};
  // Resolve looks the names up in the skeleton and returns an empty string on success. The tests
  // that read lowerIndex rely on this call. It is an EXPECT because ASSERT can't be used in a
  // function that returns a value.
  EXPECT_EQ(g.Resolve(s), "");
  return g;
}

TEST(CreatureBody, BlendHoldsEachClipAtItsEnd) {
  const BodyDef def = Walker();
  const Skeleton& s = def.skeleton;
  const GaitDef g = WalkerGait(s);
  const MotionPose idle = EvaluateIdle(s, g, 1.3f, Twitch{});
  const MotionPose walk = EvaluateWalk(s, g, 0.3f, 1.6f);
  // Gives the largest difference in offset, bone rotations or limb targets, 0 for equal poses. The
  // dot product's absolute value is taken because a quaternion and its negative are the same
  // rotation.
  auto same = [](const MotionPose& x, const MotionPose& y) {
    float worst = glm::length(x.pose.offset - y.pose.offset);
    for (size_t i = 0; i < x.pose.rotations.size(); ++i)
      worst = std::max(worst, 1.f - std::fabs(glm::dot(x.pose.rotations[i], y.pose.rotations[i])));
    for (size_t i = 0; i < x.targets.size(); ++i) worst = std::max(worst, glm::length(x.targets[i] - y.targets[i]));
    return worst;
  };
  EXPECT_LT(same(Blend(idle, walk, 0.f), idle), 1e-6f);
  // Amounts outside 0 to 1 are held at the nearer end, so -0.5 is pure idle and 2 is pure walk.
  EXPECT_LT(same(Blend(idle, walk, -0.5f), idle), 1e-6f);
  EXPECT_LT(same(Blend(idle, walk, 1.f), walk), 1e-6f);
  EXPECT_LT(same(Blend(idle, walk, 2.f), walk), 1e-6f);
  EXPECT_GT(same(Blend(idle, walk, 0.5f), idle), 1e-4f) << "half way is neither";
  EXPECT_GT(same(Blend(idle, walk, 0.5f), walk), 1e-4f);
}

TEST(CreatureBody, FeetReachTheirTargetsAndTheHeadTurns) {
  const BodyDef def = Walker();
  const Skeleton& s = def.skeleton;
  const GaitDef g = WalkerGait(s);
  for (float phase : {0.f, 0.25f, 0.5f, 0.75f}) {
    MotionPose m = EvaluateWalk(s, g, phase, 0.8f);
    // The limbs must be solved before the frames are computed: solving changes the pose, and the
    // frames are what the pose becomes.
    SolveLimbs(s, g, m.targets, m.pose);
    std::vector<BoneFrame> f;
    ComputeFrames(s, m.pose, f);
    for (size_t k = 0; k < g.limbs.size(); ++k) {
      const int lower = g.limbs[k].lowerIndex;
      // A frame places the bone's head, so the foot is found by turning the rest offset from head
      // to tail, (0, -0.43, -0.02) for a shin, and adding it.
      const Vec3 foot = f[lower].position + f[lower].rotation * (s.bones[lower].tail - s.bones[lower].head);
      EXPECT_NEAR(glm::length(foot - m.targets[k]), 0.f, 2e-3f) << "phase " << phase << " limb " << k;
      EXPECT_GE(m.targets[k].y, s.bones[lower].tail.y - 1e-4f) << "feet never sink below the floor";
    }
  }
  // A target to the right and ahead: the head turns toward +x; none when attention is zero.
  MotionPose m = EvaluateIdle(s, g, 0.f, Twitch{});
  // A copy, so that m.pose stays untouched as the reference for the zero-attention check.
  Pose turned = m.pose;
  TurnToward(s, g, {3, 1.6f, 3}, 1.f, turned);
  std::vector<BoneFrame> f;
  ComputeFrames(s, turned, f);
  // The target lies about 45 degrees to the side, where a full turn would give x near 0.71; 0.5
  // asks for at least 30 degrees. Frame 2 is the head.
  EXPECT_GT(Forward(f[2].rotation).x, 0.5f);
  Pose still = m.pose;
  TurnToward(s, g, {3, 1.6f, 3}, 0.f, still);
  // Compared exactly: zero attention must not nudge the rotation even by rounding.
  EXPECT_EQ(still.rotations[2], m.pose.rotations[2]);
}

TEST(CreatureBody, UnknownBonesInAGaitAreNamed) {
  const BodyDef def = Walker();
  GaitDef g = WalkerGait(def.skeleton);
  g.look.push_back("tail");
  EXPECT_NE(g.Resolve(def.skeleton).find("\"tail\""), std::string::npos);
  GaitDef h = WalkerGait(def.skeleton);
  // Both names exist, but shinR hangs from thighR, so only the check of parentage can refuse this
  // limb.
  h.limbs.push_back({"thighL", "shinR"});
  EXPECT_NE(h.Resolve(def.skeleton).find("parent"), std::string::npos);
}

// Two walkers sharing a body and a material, posed by their animators: each is a draw call of its
// own carrying its own skin matrices, and the eyes riding on the head follow its turn.
TEST(CreatureBody, AnimatorPosesEachBodyAndTheFrameCarriesItsBones) {
  Scene scene;
  Renderer& renderer = Renderer::Install(scene);
  Node* eye = scene.CreateNode("Main Camera");
  eye->SetPosition(Vec3(0, 1.6f, -3));
  eye->AddComponent<Camera>();
  const BodyDef def = Walker();
  std::string error;
  MeshPtr mesh = BuildBodyMesh(def, "walker", &error);
  ASSERT_TRUE(mesh) << error;
  auto gait = std::make_shared<GaitDef>(WalkerGait(def.skeleton));
  auto material = std::make_shared<Material>("flesh");
  material->shader = ShaderInfo::Find("Creature Pale");
  MeshPtr ball = MeshBuilder("ball").Sphere(0.02f).Build();
  std::vector<Animator*> animators;
  std::vector<MeshRenderer*> bodies;
  std::vector<Node*> eyes;
  for (int k = 0; k < 2; ++k) {
    Node* root = scene.CreateNode("Walker");
    root->SetPosition(Vec3(k ? 0.8f : -0.8f, 0, 0));
    Node* body = scene.CreateNode("Body", root);
    auto* r = body->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->material = material;
    Node* e = scene.CreateNode("Eye", body);
    e->SetLocalPosition(Vec3(0, 1.62f, 0.12f));
    auto* er = e->AddComponent<MeshRenderer>();
    er->mesh = ball;
    er->material = std::make_shared<Material>("eye");
    auto* a = root->AddComponent<Animator>();
    a->gait = gait;
    // The path starts at the animator's own node, the root, and the second name is the bone the
    // eye rides on.
    a->attachments = {{"Body/Eye", "head"}};
    a->speedScale = 1;
    a->SetFloat("Speed", k ? 2.f : 0.f);  // one walks, one stands
    animators.push_back(a);
    bodies.push_back(r);
    eyes.push_back(e);
  }
  // Taken before the first frame, while the eye is still where it was placed.
  const Vec3 eyeAtRest = eyes[0]->position();
  animators[0]->SetLookTarget(Vec3(-5, 1.6f, 0), true);  // far to its left
  // One second of frames gives attention and walk amount time to build up to the levels checked
  // below.
  for (int f = 0; f < 60; ++f) scene.Frame(1.0 / 60.0);

  const FramePlan& plan = renderer.lastFrame();
  int skinnedBatches = 0;
  for (const DrawBatch& b : plan.batches) {
    // A negative firstBone marks a batch without a skin, such as the eyes.
    if (b.firstBone < 0) continue;
    ++skinnedBatches;
    // The bodies share mesh and material, yet can't be drawn as instances of one call because
    // their poses differ.
    EXPECT_EQ(b.instanceCount, 1u);
    ASSERT_EQ(b.boneCount, static_cast<int>(def.skeleton.bones.size()));
    ASSERT_LE(static_cast<size_t>(b.firstBone + b.boneCount), plan.bones.size());
  }
  EXPECT_EQ(skinnedBatches, 2);
  EXPECT_EQ(plan.stats.skinned, 2);
  for (MeshRenderer* r : bodies) ASSERT_EQ(r->boneMatrices.size(), def.skeleton.bones.size());
  EXPECT_NE(bodies[0]->boneMatrices[1], bodies[1]->boneMatrices[1]) << "each body has its own pose";
  EXPECT_LT(eyes[0]->position().x, eyeAtRest.x - 0.05f) << "the eyes turned with the head toward the target";
  EXPECT_GT(animators[0]->attention(), 0.9f);
  EXPECT_GT(animators[1]->walkAmount(), 0.5f);
  EXPECT_LT(animators[0]->walkAmount(), 0.01f);

  // A held speed outweighs what the parameter and the node's own movement say.
  animators[0]->heldSpeed = 2.f;
  animators[1]->heldSpeed = 0.f;
  animators[1]->speedFromMotion = true;
  for (int f = 0; f < 60; ++f) {
    animators[1]->node().SetPosition(Vec3(0.8f, 0, f * 0.05f));  // 3 units a second
    scene.Frame(1.0 / 60.0);
  }
  EXPECT_GT(animators[0]->walkAmount(), 0.5f);
  EXPECT_LT(animators[1]->walkAmount(), 0.01f);
}

// Every entity template's body, as the game loads it.
TEST(CreatureBody, EveryEntityBodyInContentIsSound) {
  int bodies = 0;
  const std::filesystem::path dir = std::filesystem::path(QUARNEL_SOURCE_DIR) / "content/entities";
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(file.path());
    const JsonReader::Json j = JsonReader::Json::parse(in);
    // A std::function, so that the lambda can call itself for child nodes. A failed ASSERT inside
    // ends only the current call, not the test.
    std::function<void(const JsonReader::Json&)> walk = [&](const JsonReader::Json& n) {
      if (n.contains("components"))
        for (const auto& c : n["components"])
          if (c.value("type", "") == "MeshRenderer" && c.contains("body")) {
            JsonReader r(c["body"], file.path().string(), "/body");
            MeshPtr m = ReadBodyRecipe(r);
            ASSERT_TRUE(m);
            ExpectSoundBody(*m, *m->skeleton(), file.path().filename().string());
            std::printf("%s: %zu triangles, %zu vertices, %zu bones\n", file.path().filename().string().c_str(),
                        m->triangleCount(), m->vertices().size(), m->skeleton()->bones.size());
            // This compares pointers, so an equal mesh built a second time would fail.
            EXPECT_EQ(m, ReadBodyRecipe(r)) << "built once and shared";
            ++bodies;
          }
      if (n.contains("children"))
        for (const auto& c : n["children"]) walk(c);
    };
    walk(j);
  }
  // Without this count the test would pass on a folder where no body was found.
  EXPECT_GE(bodies, 3) << "the Bacteria, the Lurker and the Skin Stealer have bodies";
}

}  // namespace
