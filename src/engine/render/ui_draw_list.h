#pragma once
// What the UI hands the renderer each frame: one batched list of textured, coloured
// triangles in screen pixels (origin top left), drawn after the 3D view and post-processing.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct UiVertex {
  Vec2 position;  // pixels
  Vec2 uv;
  Color color;    // multiplied with the texture
};

// CPU images the renderer uploads when their revision changes (font atlas, icon atlas).
struct UiTexture {
  uint32_t id = 0;        // 0 is reserved for plain white
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
  uint64_t revision = 0;
};

struct UiDrawCommand {
  uint32_t texture = 0;    // UiTexture id, 0 = white
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  Vec4 clip{0, 0, 1e9f, 1e9f};  // scissor: x, y, width, height in pixels
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiDrawCommand> commands;
  std::vector<const UiTexture*> textures;  // every texture the commands use
  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
    textures.clear();
  }
};

// The UI publishes its list through this service; the renderer draws it if present.
struct UiDrawSource {
  virtual ~UiDrawSource() = default;
  virtual const UiDrawList& BuildDrawList(Vec2 screenPixels) = 0;
};

}  // namespace engine
