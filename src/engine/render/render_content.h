#pragma once
// The render components and assets as content carries them (format in render/README.md).
#include <string>

#include "engine/content/json_reader.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class ComponentRegistry;
class ContentDb;

// "MeshRenderer", "Light", "Camera", "PostProcessing", "Animator".
void RegisterRenderComponents(ComponentRegistry& registry);
// The asset types "material" and "mesh", so templates can share them by id.
void RegisterRenderAssets(ContentDb& db);

// A mesh recipe ({"box": [1, 2, 1]}, {"parts": [...]}, ...). Identical recipes give one shared
// mesh. Throws ContentError naming the file and field.
MeshPtr ReadMeshRecipe(const JsonReader& r);
// The value under `key`: an inline material object, or the id of a "material" asset. Identical
// inline materials give one shared material.
MaterialPtr ReadMaterialField(JsonReader& r, const std::string& key, ContentDb& db);

struct MeshAsset {
  MeshPtr mesh;
};

}  // namespace engine
