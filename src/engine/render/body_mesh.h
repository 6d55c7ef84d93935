#pragma once
// One smooth skinned body from a creature's description: the flesh is the implicit surface of
// tapered capsules along the bones and ellipsoids riding on them, blended smoothly where they
// meet, polygonized by surface nets on a regular grid. The result is closed, with normals from
// the field's gradient and each vertex weighted to its nearest bone and that bone's nearest
// neighbour in the skeleton. The same description always gives the same bytes.
#include <string>

#include "engine/render/mesh.h"
#include "engine/render/skeleton.h"

namespace engine {

// The field: negative inside the flesh, positive outside, roughly the distance to the surface.
float BodyField(const BodyDef& def, const Vec3& p);

// Null (with `error` set) for a malformed description or one whose grid would be unreasonably
// large (more than about two million samples).
MeshPtr BuildBodyMesh(const BodyDef& def, const std::string& name, std::string* error);

}  // namespace engine
