// Render components and assets read from content, procedural textures, and the animator.
#include <gtest/gtest.h>

#include "engine/content/content_db.h"
#include "engine/core/scene.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/post_processing.h"
#include "engine/render/render_content.h"
#include "engine/render/texture.h"

namespace {

using namespace engine;
using J = nlohmann::ordered_json;

// Component and asset types are registered before a caller adds any JSON, because the documents
// name them by their "type" string. Each call builds a separate database, so tests share no loaded
// content.
ContentDb MakeDb() {
  ContentDb db;
  RegisterRenderComponents(db.components());
  RegisterRenderAssets(db);
  return db;
}

// Loads a material file and two templates together, instantiates them, and follows the JSON values
// into live components. The lamp template is instantiated twice so that sharing between copies can
// be seen by comparing pointers.
TEST(RenderContent, TemplatesCarryRenderComponentsAndShareAssets) {
  ContentDb db = MakeDb();
  db.AddJson("materials.json", J::parse(R"({"assets": [
    {"id": "lamp", "type": "material", "color": [1, 1, 0.9], "emission": [2, 2, 2, 2], "shader": "Unlit"}]})"));
  db.AddJson("lamp_light.json", J::parse(R"({"type": "template", "name": "Lamp", "layer": "Object", "components": [
      {"type": "MeshRenderer", "mesh": {"box": [1, 0.05, 0.5]}, "material": "lamp"},
      {"type": "Light", "range": 5, "intensity": 2, "cullingMask": ["Object", "Entrance"]}],
    "children": [{"name": "Frame", "components": [
      {"type": "MeshRenderer", "mesh": {"parts": [{"box": [1, 0.02, 0.02], "position": [0, 0, 0.25]},
                                                   {"cylinder": [0.05, 0.3], "rotation": [90, 0, 0]}]},
       "material": {"color": [0.5, 0.5, 0.5], "texture": "metal", "smoothness": 0.6}}]}]})"));
  db.AddJson("eye.json", J::parse(R"({"type": "template", "name": "Eye", "components": [
      {"type": "Camera", "fieldOfView": 65, "near": 0.05, "far": 80, "clearColor": [0, 0, 0]},
      {"type": "PostProcessing", "vignette": {"color": [0, 0, 0, 1], "intensity": 0.4},
       "grading": {"mode": "HDR", "colorFilter": [1, 0.9, 0.8, 1]}},
      {"type": "Animator", "parameters": {"Speed": 0}, "speedScale": 50, "enabled": false}]})"));
  db.LoadAll();

  Scene scene;
  // The lookup key is the file name without its extension, not the template's "name" field, which
  // is "Lamp" here.
  Node* a = scene.Instantiate(*db.Template("lamp_light"));
  Node* b = scene.Instantiate(*db.Template("lamp_light"));
  auto* ra = a->GetComponent<MeshRenderer>();
  auto* rb = b->GetComponent<MeshRenderer>();
  ASSERT_TRUE(ra && rb && ra->mesh && ra->material);
  EXPECT_EQ(ra->mesh, rb->mesh);          // one shared mesh per recipe: instanced together
  EXPECT_EQ(ra->material, rb->material);  // the named material is shared
  // The instance holds the very material that the asset owns, not a copy. That identity is what
  // lets one change to the asset show on every lamp.
  EXPECT_EQ(ra->material, db.Get<MaterialAsset>("lamp")->material);
  EXPECT_EQ(ra->material->emission, Color(2, 2, 2, 2));
  EXPECT_FALSE(ra->material->shader->lit);
  // Setting the lamp material's emission (as the level switch does) reaches every lamp.
  db.Get<MaterialAsset>("lamp")->material->SetColor("_EmissionColor", Color(0.5f));
  EXPECT_EQ(rb->material->emission, Color(0.5f));

  auto* light = a->GetComponent<Light>();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->range, 5);
  EXPECT_EQ(light->cullingMask, Layers::Mask({"Object", "Entrance"}));
  // The child's renderer gives its material inline as an object, where the root's names an asset
  // by id, so both forms of the field are covered.
  auto* frame = a->Find("Frame")->GetComponent<MeshRenderer>();
  EXPECT_EQ(frame->material->texture, "metal");
  // The first part is a box 0.02 deep centred at z 0.25, so its far face lies at 0.25 + 0.01 =
  // 0.26. The bounds must therefore include each part's own position.
  EXPECT_NEAR(frame->mesh->bounds().max.z, 0.26f, 1e-4f);

  Node* eye = scene.Instantiate(*db.Template("eye"));
  auto* cam = eye->GetComponent<Camera>();
  EXPECT_EQ(cam->fieldOfView, 65);
  EXPECT_EQ(cam->farClip, 80);
  auto* post = eye->GetComponent<PostProcessing>();
  EXPECT_EQ(post->grading.mode, GradingMode::HighDynamicRange);
  EXPECT_FLOAT_EQ(post->vignette.intensity, 0.4f);
  auto* anim = eye->GetComponent<Animator>();
  // The template sets "enabled" to false, and the parameters must still be there on the disabled
  // component.
  EXPECT_FALSE(anim->enabled());
  EXPECT_TRUE(anim->HasParameter("Speed"));
  EXPECT_EQ(anim->speedScale, 50);
}

// Each case is a single component with one mistake. Loading must throw a ContentError that gives
// the file, the JSON path of the faulty value and a readable reason.
TEST(RenderContent, BadFieldsNameTheFileAndField) {
  struct Case {
    const char* json;
    const char* path;
    // Only a fragment of the expected message; it is searched for inside the full text, so wording
    // around it may change. The path, by contrast, must match exactly.
    const char* message;
  } cases[] = {
      {R"({"type": "MeshRenderer", "material": {}})", "/components/0/mesh", "missing"},
      {R"({"type": "MeshRenderer", "mesh": {"cube": [1, 1, 1]}, "material": {}})", "/components/0/mesh", "expected a shape"},
      {R"({"type": "MeshRenderer", "mesh": {"box": [1, -1, 1]}, "material": {}})", "/components/0/mesh/box", "greater than 0"},
      {R"({"type": "MeshRenderer", "mesh": {"box": [1, 1, 1], "sphere": 1}, "material": {}})", "/components/0/mesh", "one shape"},
      {R"({"type": "MeshRenderer", "mesh": {"sphere": 1}, "material": {"texture": "marble"}})", "/components/0/material/texture", "unknown texture"},
      {R"({"type": "MeshRenderer", "mesh": {"sphere": 1}, "material": {"colour": [1, 1, 1]}})", "/components/0/material/colour", "unknown field"},
      {R"({"type": "MeshRenderer", "mesh": {"sphere": 1}, "material": "nothing"})", "/components/0/material", "no asset"},
      {R"({"type": "MeshRenderer", "mesh": {"sphere": 1}, "material": {"shader": "Toon"}})", "/components/0/material/shader", "unknown shader"},
      {R"({"type": "Light", "kind": "area"})", "/components/0/kind", "expected one of"},
      {R"({"type": "Light", "range": 0})", "/components/0/range", "greater than 0"},
      {R"({"type": "Light", "cullingMask": ["Rooms"]})", "/components/0/cullingMask/0", "unknown layer"},
      {R"({"type": "Light", "color": [1, 1]})", "/components/0/color", "3 or 4 numbers"},
      {R"({"type": "Camera", "fieldOfView": 200})", "/components/0/fieldOfView", "between 0 and 180"},
      {R"({"type": "PostProcessing", "grading": {"mode": "Filmic"}})", "/components/0/grading/mode", "expected one of"},
      {R"({"type": "Animator", "parameters": {"Speed": "fast"}})", "/components/0/parameters/Speed", "a number"},
  };
  for (const Case& c : cases) {
    // A new database for every case, so a document rejected earlier cannot make a later case fail.
    ContentDb db = MakeDb();
    // The case becomes the only entry of the components array, which is why every expected path
    // starts with /components/0.
    db.AddJson("bad.json", J::parse(std::string(R"({"type": "template", "name": "T", "components": [)") + c.json + "]}"));
    try {
      db.LoadAll();
      // Reached only if LoadAll did not throw. ADD_FAILURE records the failure without leaving the
      // test, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "bad.json") << c.json;
      EXPECT_EQ(e.path(), c.path) << c.json << " -> " << e.what();
      EXPECT_NE(e.message().find(c.message), std::string::npos) << c.json << " -> " << e.what();
    }
  }
}

// The same name, size and seed must give identical bytes, and another seed must give different
// ones. Running over Names() means a newly listed texture is checked without editing this test.
TEST(RenderTextures, GeneratedDeterministicallyAndDistinct) {
  for (const std::string& name : ProceduralTextures::Names()) {
    SCOPED_TRACE(name);
    BitmapPtr a = ProceduralTextures::Generate(name, 64, 3);
    BitmapPtr b = ProceduralTextures::Generate(name, 64, 3);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, 64);
    // Four bytes a pixel, so 64 by 64 takes 16384 bytes.
    EXPECT_EQ(a->rgba.size(), 64u * 64u * 4u);
    EXPECT_EQ(a->rgba, b->rgba);
    // Plain white is exempt, since a uniform image has nothing for the seed to vary.
    if (name != "white") {
      EXPECT_NE(a->rgba, ProceduralTextures::Generate(name, 64, 4)->rgba);
    }
  }
  // An unknown name yields null here, whereas the same name in a content file is a load error.
  EXPECT_EQ(ProceduralTextures::Generate("marble"), nullptr);
  EXPECT_NE(ProceduralTextures::Generate("wallpaper", 32)->rgba, ProceduralTextures::Generate("carpet", 32)->rgba);
  // Wallpaper reads yellowed: red and green above blue on average.
  BitmapPtr paper = ProceduralTextures::Get("wallpaper");
  double r = 0, b = 0;
  // Steps one pixel at a time: offset 0 is red and offset 2 is blue. Both sums cover the same
  // pixels, so comparing them compares the averages.
  for (size_t i = 0; i < paper->rgba.size(); i += 4) r += paper->rgba[i], b += paper->rgba[i + 2];
  EXPECT_GT(r, b * 1.3);
  EXPECT_EQ(ProceduralTextures::Get("wallpaper"), paper);  // generated once
}

TEST(RenderAnimator, SpeedDrivesTheStrideAndRestReturnsThePose) {
  Scene scene;
  Node* walker = scene.CreateNode("Walker");
  // The test never hands these nodes to the animator, which sits on Walker and has to find them
  // below it.
  Node* model = scene.CreateNode("Model", walker);
  Node* body = scene.CreateNode("Body", model);
  // The rest height is not zero, so the checks can tell a bob added to the pose from one that
  // overwrites it.
  body->SetLocalPosition(Vec3(0, 1, 0));
  Node* legL = scene.CreateNode("LegL", model);
  Node* legR = scene.CreateNode("LegR", model);
  auto* anim = walker->AddComponent<Animator>();
  anim->speedScale = 50;  // the parameter holds units per 0.02 s step
  EXPECT_EQ(anim->GetFloat("Speed"), 0.f);

  anim->SetFloat("Speed", 0.06f);  // 3 units per second: full swing
  float maxBob = 0, maxSwing = 0;
  bool opposite = true;
  // Sixty frames of 1/60 s make one second, and the phase check below depends on it: 3 / 1.6 =
  // 1.875 strides leaves a phase of 0.875. Changing the frame count changes that result. More than
  // one full stride also lets the maxima reach their peaks.
  for (int i = 0; i < 60; ++i) {
    scene.Frame(1.0 / 60);
    maxBob = std::max(maxBob, body->localPosition().y - 1.f);
    const float l = glm::pitch(legL->localRotation()), r = glm::pitch(legR->localRotation());
    maxSwing = std::max(maxSwing, std::fabs(l));
    // A positive product means both legs lean the same way. Angles up to 0.05 radians are ignored,
    // because near the crossing through zero the signs say little.
    if (std::fabs(l) > 0.05f && l * r > 0) opposite = false;
  }
  EXPECT_GT(maxBob, 0.02f);
  EXPECT_LE(maxBob, anim->bobHeight + 1e-4f);
  EXPECT_GT(maxSwing, glm::radians(15.f));
  EXPECT_TRUE(opposite);
  // One second at 3 units per second covers 3 / 1.6 strides.
  EXPECT_NEAR(anim->phase(), std::fmod(3.f / 1.6f, 1.f), 0.02f);

  anim->SetFloat("Speed", 0);
  // Two seconds at zero speed give the pose time to settle; the checks allow a small remainder.
  for (int i = 0; i < 120; ++i) scene.Frame(1.0 / 60);
  EXPECT_NEAR(body->localPosition().y, 1.f, 1e-3f);
  EXPECT_NEAR(glm::pitch(legL->localRotation()), 0.f, 1e-2f);
  const float frozen = anim->phase();
  scene.Frame(1.0 / 60);
  // Exact equality is meant: at rest the phase must not advance at all, not merely slowly.
  EXPECT_EQ(anim->phase(), frozen);
}

}  // namespace
