#pragma once
// Content of creature bodies and their gaits.
//
//   "body": { "cellSize": 0.04, "blend": 0.05, "mirror": true,
//             "bones": [ {"name": "hips", "head": [0, 1, 0], "tail": [0, 1.2, 0], "radius": [0.12, 0.1]},
//                        {"name": "thighL", "parent": "hips", ...}, ... ],
//             "blobs": [ {"bone": "head", "center": [0, 1.8, 0.02], "radii": [0.1, 0.13, 0.11]} ] }
// With "mirror", every bone and blob whose name ends in "L" gets a twin ending in "R" mirrored
// in x (its parent mirrored too when that ends in "L").
//
//   "gait": { "mirror": true, "restPose": {"spine": [12, 0, 0]}, "walkPose": {...},
//             "limbs": [ {"upper": "thighL", "lower": "shinL", "phase": 0, "pole": [0, 0, 1]} ],
//             "swings": [ {"bone": "armL", "degrees": [30, 0, 0], "phase": 0.5} ],
//             "look": ["neck", "head"], "breathe": ["chest"], "twitch": ["head"], "duty": 0.6, ... }
// With "mirror", each entry on an "L" bone gets its "R" twin half a stride later, its yaw and
// roll mirrored.
#include <memory>

#include "engine/content/json_reader.h"
#include "engine/render/creature_motion.h"
#include "engine/render/mesh.h"

namespace engine {

BodyDef ReadBodyDef(JsonReader& r);
// The skinned mesh of a "body" object, built once per distinct description.
MeshPtr ReadBodyRecipe(const JsonReader& r);
std::shared_ptr<GaitDef> ReadGait(JsonReader& r);
// The gait resolved against a skeleton, cached per pair (clones share both).
std::shared_ptr<const GaitDef> ResolvedGait(const std::shared_ptr<const GaitDef>& gait,
                                            const std::shared_ptr<const Skeleton>& skeleton, std::string* error);

}  // namespace engine
