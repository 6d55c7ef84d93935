/*
 * Supplies a component and two content types small enough for tests to predict every value.
 * RegisterContent teaches a content database to read them, and Register adds a scene builder on
 * top that fills an app's scene from the "scene" template. Once awake, a Counter can be inspected
 * and called by name through its scene.
 */
#pragma once
// A tiny game for engine tests: a counter manager that scripts can inspect and call, and two
// asset types that refer to each other, loaded from tests/fixtures/content.
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/inspection.h"

namespace mini {

struct Room {
  int size = 0;
};
struct Level {
  std::string name;
  // Shared and const: several levels may point to the same room, and none can change it.
  std::vector<std::shared_ptr<const Room>> rooms;
};

struct Counter : engine::Behaviour<Counter>, engine::Inspectable {
  int step = 1;
  int count = 0;
  bool paused = false;
  std::string label = "start";
  std::vector<int> history;
  struct Record {
    int levelNumber = 0;
    std::string name;
  } record{3, "Level 0"};

  void Awake() override {
    // The registry gets a plain pointer to this component, so OnDestroy has to take it out again.
    scene().inspection().Register("Counter", this);
    engine::Bindings& b = scene().bindings();
    b.Add("Counter.Add", this, &Counter::Add);
    b.Add("Counter.Label", this, &Counter::Label);
    b.Add("Counter.CountTo", this, &Counter::CountTo);
  }
  void OnDestroy() override {
    scene().inspection().Unregister("Counter", this);
  }
  void FixedUpdate() override {
    if (!paused) count += step;
  }
  void Add(int n) {
    // Works while paused too; the flag only stops FixedUpdate.
    count += n;
    history.push_back(n);
  }
  void Label(std::string text) { label = std::move(text); }
  // A routine: counts up once per frame, then writes the profile.
  engine::Routine CountTo(int target) {
    // With count 0 and target 3 this takes three frames, fewer if FixedUpdate raises count
    // meanwhile. The wait follows each step, so the profile is written one frame after the last. A
    // target already reached is written at once, without waiting.
    while (count < target) {
      ++count;
      co_await engine::NextFrame{};
    }
    scene().prefs().SetInt("Counted", count);
  }
  void Inspect(engine::FieldList& f) override {
    f.Add("step", step);
    f.Add("count", count);
    f.Add("paused", paused);
    f.Add("label", label);
    f.AddList("history", history);
    f.AddCustom({"record", "record",
                 [this] { return nlohmann::json{{"levelNumber", record.levelNumber}, {"name", record.name}}; },
                 [this](const nlohmann::json& j) {
                   // at() throws when the key is missing, so both must be given.
                   record.levelNumber = j.at("levelNumber").get<int>();
                   record.name = j.at("name").get<std::string>();
                 }});
  }
};

inline void RegisterContent(engine::ContentDb& db) {
  db.components().Register<Counter>("Counter", [](Counter& c, engine::JsonReader& r, engine::ContentDb&) {
    r.Optional("step", c.step);
  });
  db.RegisterType<Room>("room", [](engine::JsonReader& r, engine::ContentDb&) {
    auto room = std::make_shared<Room>();
    // Without "size" the load fails with an error that names the field.
    r.Required("size", room->size);
    return room;
  });
  db.RegisterType<Level>("level", [](engine::JsonReader& r, engine::ContentDb& db) {
    auto level = std::make_shared<Level>();
    r.Required("name", level->name);
    level->rooms = db.References<Room>(r, "rooms", true);
    return level;
  });
}

inline void Register(engine::App& app) {
  RegisterContent(app.content());
  app.SetSceneBuilder([](engine::App& a) {
    auto scene = a.content().Template("scene");
    // Only the children are instantiated, so they land in the scene without the template's root
    // above them.
    for (size_t i = 0; i < scene->childCount(); ++i) a.scene().Instantiate(*scene->child(i));
  });
}

}  // namespace mini
