// bake_lightmaps: bakes the floors and ceilings of the room plans in content.
//
//   bake_lightmaps [--content DIR] [--out DIR] [--texels-per-unit N] [--rays N] [--preview]
//                  [--screenshot FILE] [ROOM_ID...]
//
// For each room (every "roomPlan" under DIR/rooms when no id is given) and each of its variants it
// writes OUT/<room id>.json, the "lightmap" assets, and OUT/<room id>.records.json, the
// TemplateLightmapData of each variant to put on its template; --preview adds a PNG per map.
// --screenshot (needs a display) draws variant 1 of the first room baked, lamps on, from its
// spawn point, and beside it the same view unbaked, so a person can judge the bake.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/app/window_host.h"
#include "engine/content/content_db.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_device.h"
#include "engine/render/lightmaps.h"
#include "engine/render/renderer.h"
#include "engine/core/scene.h"
#include "engine/render/png.h"
#include "engine/render/render_content.h"
#include "records/content_model.h"
#include "game/layers.h"
#include "lightmap_baker.h"
#include "world/room_plan.h"

namespace fs = std::filesystem;
using quarnel::baking::BakeSettings;

namespace {

// A file that cannot be opened yields empty text, which the parser rejects with an exception; main
// reports it and exits with 1.
nlohmann::ordered_json ReadJson(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::ordered_json::parse(ss.str());
}

void WriteJson(const fs::path& file, const nlohmann::ordered_json& j) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << j.dump(1) << "\n";
}

// Nearest-neighbour, so a person sees the texels.
engine::Bitmap Enlarged(const engine::Bitmap& b, int factor) {
  engine::Bitmap out;
  out.width = b.width * factor;
  out.height = b.height * factor;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  // Integer division picks the source texel: with factor 8, output columns 0 to 7 all read column
  // 0.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 4; ++c)
        out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] =
            b.rgba[(static_cast<size_t>(y / factor) * b.width + x / factor) * 4 + c];
  return out;
}

// The two views side by side: baked on the left, unbaked on the right.
bool Screenshot(const engine::Node& baked, const engine::Node& unbaked, const fs::path& file) {
  // Declared before the host, so it is destroyed after the host that was opened for it.
  engine::Scene scene;
  engine::WindowConfig config;
  config.width = 480;
  config.height = 300;
  config.hidden = true;
  config.vsync = false;
  engine::WindowHost host(config);
  std::string error;
  if (!host.OpenForScene(scene, &error)) {
    std::cerr << "bake_lightmaps: no window for the screenshot: " << error << "\n";
    return false;
  }
  engine::Node* eye = scene.CreateNode("Main Camera");
  eye->AddComponent<engine::Camera>()->fieldOfView = 70;
  std::vector<engine::Bitmap> shots;
  // The order matters: the first shot becomes the left half of the picture. One camera serves
  // both, so the views differ only in the room.
  for (const engine::Node* tmpl : {&baked, &unbaked}) {
    engine::Node* room = scene.Instantiate(*tmpl);
    const engine::Node* spawn = room->Find("1/Spawnpoint");
    // Without a spawn point the eye stands 1.6 units above the origin.
    eye->SetPosition((spawn ? spawn->position() : engine::Vec3(0.f)) + engine::Vec3(0, 1.6f, 0));
    eye->SetRotation(engine::EulerDegrees({15, 30, 0}));
    for (int i = 0; i < 3; ++i) {
      host.BeginFrame();
      scene.Frame(1.0 / 60);
      host.EndFrame();
    }
    shots.emplace_back();
    // Three frames are run, and only what the last one left is read back.
    host.device()->ReadFrame(shots.back());
    // Both rooms are instantiated into the same scene, so the baked one must be switched off or it
    // would be drawn over the unbaked one in the second shot.
    room->SetActive(false);
  }
  host.Close();
  engine::Bitmap both;
  // Takes both shots to be the same size, as they come from one window.
  both.width = shots[0].width * 2;
  both.height = shots[0].height;
  both.rgba.resize(static_cast<size_t>(both.width) * both.height * 4);
  // Rows are copied one half at a time. At 480 pixels a shot's row is 1920 bytes, so the right
  // half starts 1920 bytes into each 3840-byte row.
  for (int y = 0; y < both.height; ++y)
    for (int k = 0; k < 2; ++k)
      std::copy_n(&shots[k].rgba[static_cast<size_t>(y) * shots[k].width * 4], shots[k].width * 4,
                  &both.rgba[(static_cast<size_t>(y) * both.width + k * shots[k].width) * 4]);
  if (!engine::WritePng(file, both, &error)) {
    std::cerr << "bake_lightmaps: " << error << "\n";
    return false;
  }
  return true;
}

}  // namespace

// Exits with 2 for an unknown option or a missing value, and with 1 when loading, baking or the
// screenshot fails. A failed preview image is only reported.
int main(int argc, char** argv) {
  fs::path content = "content", out = "build/lightmaps";
  BakeSettings settings;
  bool preview = false;
  fs::path screenshot;
  std::vector<std::string> ids;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i past the value it returns, so the loop does not take that value for an option or a
    // room id.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "bake_lightmaps: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--content") content = next();
    else if (a == "--out") out = next();
    else if (a == "--texels-per-unit") settings.texelsPerUnit = std::stof(next());
    else if (a == "--rays") settings.rays = std::stoi(next());
    else if (a == "--preview") preview = true;
    else if (a == "--screenshot") screenshot = next();
    else if (a.starts_with("--")) {
      std::cerr << "bake_lightmaps: unknown option " << a << "\n";
      return 2;
    } else ids.push_back(a);
  }

  // Only what room plans need: their own type and the materials they name.
  quarnel::layers::RegisterGameLayers();
  engine::ContentDb db;
  engine::RegisterRenderAssets(db);
  engine::RegisterRenderComponents(db.components());
  quarnel::RegisterRoomPlans(db);
  try {
    db.AddJson("materials.json", ReadJson(content / "materials.json"));
    for (auto& e : fs::directory_iterator(content / "rooms"))
      if (e.path().extension() == ".json") db.AddJson("rooms/" + e.path().filename().string(), ReadJson(e.path()));
    // Ids on the command line replace the full list; the room files are all loaded either way.
    if (ids.empty()) ids = db.Ids("roomPlan");
    for (const std::string& id : ids) {
      const auto start = std::chrono::steady_clock::now();
      auto room = db.Get<quarnel::Room>(id);
      nlohmann::ordered_json assets = nlohmann::ordered_json::array(), records = nlohmann::ordered_json::object();
      int texels = 0;
      for (size_t v = 0; v < room->gameObjects.size(); ++v) {
        // Variants count from 1, and the same number heads the node paths below: the first is
        // baked at "1/Visual/Floor".
        const std::string variant = std::to_string(v + 1);
        // The bake attaches records to the tree it is given, so it works on a copy and leaves the
        // loaded room as it was.
        auto tmpl = room->gameObjects[v]->CloneTree();
        // Must be copied before Bake runs, or it would carry the records too. Only the first
        // variant needs it, and only while a screenshot is still wanted.
        std::unique_ptr<engine::Node> unbaked = screenshot.empty() || v > 0 ? nullptr : tmpl->CloneTree();
        // The floor is baked facing up and the ceiling facing down. A skipped surface takes no
        // number: without a floor, the ceiling's map is number 0.
        const auto result = quarnel::baking::Bake(
            *tmpl, {{variant + "/Visual/Floor", {0, 1, 0}}, {variant + "/Visual/Ceiling", {0, -1, 0}}}, settings);
        texels += result.texelsBaked;
        // Bake leaves a records component on the template even when it skipped every surface, so
        // there is one to find here.
        const auto* data = tmpl->GetComponent<quarnel::TemplateLightmapData>();
        // Shared by the assets and the records, so that the map ids in one match those in the
        // other.
        const std::string prefix = "lightmaps/" + id + "/" + variant;
        for (auto& a : quarnel::baking::LightmapAssets(*data, prefix)) assets.push_back(a);
        records[variant] = quarnel::baking::ComponentJson(*data, prefix);
        if (unbaked) {
          // A failure here ends the run before this room's two JSON files are written.
          if (!Screenshot(*tmpl, *unbaked, screenshot)) return 1;
          // The empty path marks the screenshot as done, so later rooms neither copy an unbaked
          // tree nor open a window.
          screenshot.clear();
        }
        for (size_t m = 0; preview && m < data->m_Lightmaps.size(); ++m) {
          std::string error;
          // With the default output directory, map 0 of variant 1 goes to
          // build/lightmaps/lightmaps/, then the room id, then 1_0.png, with each texel drawn as 8
          // by 8 pixels.
          if (!engine::WritePng(out / (prefix + "_" + std::to_string(m) + ".png"), Enlarged(*data->m_Lightmaps[m], 8), &error))
            std::cerr << "bake_lightmaps: " << error << "\n";
        }
      }
      WriteJson(out / (id + ".json"), {{"assets", assets}});
      WriteJson(out / (id + ".records.json"), records);
      // The time covers the whole room: baking, any screenshot or previews, and writing the files.
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      std::printf("%s: %zu variants, %d texels, %.1f ms\n", id.c_str(), room->gameObjects.size(), texels, ms);
    }
  } catch (const engine::ContentError& e) {
    // The first error stops the run, but files of rooms finished before it stay on disk.
    std::cerr << "bake_lightmaps: content error: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "bake_lightmaps: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
