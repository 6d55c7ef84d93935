#pragma once
// Materials: how a surface looks. Shared by reference: changing a material (a lamp's emission
// when the level changes) changes every renderer that uses it.
//
// Colours are authored in sRGB (as a colour picker shows them); emission is linear and may go
// above 1 (a lamp at intensity 2 blooms to white in high dynamic range).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// The shaders materials can name. "Standard" is lit (ambient, lights, fog); "Unlit" shows colour
// times texture plus emission, still fogged. Lookup by name, as content and code refer to them.
// The "Creature" shaders light a skinned body and add its surface from noise (no texture) and a
// faint rim in the material's emission colour, so a body stays findable in the dark.
struct ShaderInfo {
  std::string name;
  bool lit = true;
  int surface = -1;  // creature surfaces: 0 wet ("Creature Wet"), 1 pale skin, 2 matte black; -1 none
  static const ShaderInfo* Find(const std::string& name);  // null for an unknown name
  static const std::vector<ShaderInfo>& All();
};

class Material {
 public:
  Material() = default;
  explicit Material(std::string name) : name(std::move(name)) {}

  std::string name;
  Color color = kWhite;              // sRGB; alpha below 1 draws blended after the opaque pass
  std::string texture;               // procedural texture name; "" = none
  Vec2 textureScale{1.f, 1.f};       // repeats per unit of UV
  Color emission{0.f, 0.f, 0.f, 1.f};  // linear, added after lighting
  float smoothness = 0.2f;           // 0 matte .. 1 glossy highlight
  const ShaderInfo* shader = ShaderInfo::Find("Standard");

  // The property names content and game code use: "_Color", "_EmissionColor". False for others.
  bool SetColor(const std::string& property, const Color& value);
  bool GetColor(const std::string& property, Color& out) const;
  // False (shader unchanged) for an unknown shader name.
  bool SetShader(const std::string& name);
  bool transparent() const { return color.a < 0.999f; }
};

using MaterialPtr = std::shared_ptr<Material>;

// A named material in content ("lamp"), loaded once and shared by every template that names it.
struct MaterialAsset {
  MaterialPtr material;
};

// sRGB <-> linear for one channel and for colours (alpha unchanged).
float SrgbToLinear(float c);
float LinearToSrgb(float c);
Color SrgbToLinear(const Color& c);

}  // namespace engine
