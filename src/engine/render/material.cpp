/*
 * Resolves shader names against one fixed table, gives access to a material's two colours by
 * property name, and converts between sRGB and linear.
 */
#include "engine/render/material.h"

#include <cmath>

namespace engine {

// Built on first use, so it is ready even for materials constructed during static initialisation.
// The vector is const, so the pointers Find returns into it stay valid. Entries without a third
// value keep surface -1.
const std::vector<ShaderInfo>& ShaderInfo::All() {
  static const std::vector<ShaderInfo> all = {{"Standard", true},
                                                 {"Unlit", false},
                                                 {"Creature Wet", true, 0},
                                                 {"Creature Pale", true, 1},
                                                 {"Creature Matte", true, 2}};
  return all;
}

const ShaderInfo* ShaderInfo::Find(const std::string& name) {
  for (const ShaderInfo& s : All())
    if (s.name == name) return &s;
  return nullptr;
}

// Values are stored as given: the caller supplies sRGB for "_Color" but linear for
// "_EmissionColor".
bool Material::SetColor(const std::string& property, const Color& value) {
  if (property == "_Color") color = value;
  else if (property == "_EmissionColor") emission = value;
  else return false;
  return true;
}

bool Material::GetColor(const std::string& property, Color& out) const {
  if (property == "_Color") out = color;
  else if (property == "_EmissionColor") out = emission;
  else return false;
  return true;
}

bool Material::SetShader(const std::string& name) {
  const ShaderInfo* s = ShaderInfo::Find(name);
  if (!s) return false;
  shader = s;
  return true;
}

// sRGB 0.5 becomes about 0.214. Negative input takes the straight segment and never reaches pow.
float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float LinearToSrgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f; }
Color SrgbToLinear(const Color& c) { return {SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b), c.a}; }

}  // namespace engine
