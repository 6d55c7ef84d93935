#pragma once
// Inspection helpers the player's components share: vectors read and written as JSON arrays,
// and a component's enabled flag as a field.
#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "engine/core/math.h"

namespace quarnel {

inline void AddVec2(engine::FieldList& f, const std::string& name, engine::Vec2& v) {
  f.AddCustom({name, "vec2", [&v] { return nlohmann::json::array({v.x, v.y}); },
               [&v](const nlohmann::json& j) { v = engine::Vec2(j.at(0).get<float>(), j.at(1).get<float>()); }});
}

inline void AddVec3(engine::FieldList& f, const std::string& name, engine::Vec3& v) {
  f.AddCustom({name, "vec3", [&v] { return nlohmann::json::array({v.x, v.y, v.z}); },
               [&v](const nlohmann::json& j) {
                 v = engine::Vec3(j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>());
               }});
}

inline void AddEnabled(engine::FieldList& f, engine::Component& c) {
  engine::Ref<engine::Component> ref(&c);
  f.AddCustom({"enabled", "bool", [ref] { return nlohmann::json(ref && ref->enabled()); },
               [ref](const nlohmann::json& j) {
                 if (ref) ref->SetEnabled(j.get<bool>());
               }});
}

}  // namespace quarnel
