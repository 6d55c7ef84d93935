#include "engine/render/gl/creature_shaders.h"

namespace engine::shaders {

const char* const kCreatureVertex = R"(
#define MAX_BONES 48
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in uvec4 iLights;
layout(location = 9) in uvec2 aBones;
layout(location = 10) in vec2 aWeights;
uniform mat4 uViewProjection;
uniform mat4 uBones[MAX_BONES];
out vec3 vWorldPos;
out vec3 vNormal;
out vec3 vRestPos;
flat out uvec4 vLights;
void main() {
  mat4 skin = uBones[aBones.x] * aWeights.x + uBones[aBones.y] * aWeights.y;
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3) * skin;
  vec4 world = model * vec4(aPosition, 1.0);
  vWorldPos = world.xyz;
  vNormal = mat3(model) * aNormal;
  vRestPos = aPosition;
  vLights = iLights;
  gl_Position = uViewProjection * world;
}
)";

const char* const kCreatureFragment = R"(
#define MAX_LIGHTS 64
in vec3 vWorldPos;
in vec3 vNormal;
in vec3 vRestPos;
flat in uvec4 vLights;
uniform vec4 uLightPositionRange[MAX_LIGHTS];
uniform vec4 uLightColorInner[MAX_LIGHTS];
uniform vec4 uLightDirectionOuter[MAX_LIGHTS];
uniform vec3 uCameraPosition;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uFog;            // start, end, on (0 or 1)
uniform vec4 uAlbedo;         // linear
uniform vec3 uRim;            // linear: the material's emission, a faint edge that fog only halves
uniform float uSmoothness;
uniform int uSurface;         // 0 wet, 1 pale skin, 2 matte black
out vec4 fragColor;

float Hash(vec3 p) {
  p = fract(p * 0.3183099 + 0.1);
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float Noise(vec3 x) {
  vec3 i = floor(x);
  vec3 f = fract(x);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(mix(Hash(i), Hash(i + vec3(1, 0, 0)), f.x), mix(Hash(i + vec3(0, 1, 0)), Hash(i + vec3(1, 1, 0)), f.x), f.y),
             mix(mix(Hash(i + vec3(0, 0, 1)), Hash(i + vec3(1, 0, 1)), f.x), mix(Hash(i + vec3(0, 1, 1)), Hash(i + vec3(1, 1, 1)), f.x), f.y),
             f.z);
}
float Fbm(vec3 p) { return Noise(p) * 0.55 + Noise(p * 2.03 + 7.1) * 0.3 + Noise(p * 4.11 + 3.7) * 0.15; }
// Thin branching lines where the noise crosses its middle: veins under the skin.
float Veins(vec3 p) {
  float n = Fbm(p);
  return 1.0 - smoothstep(0.0, 0.035, abs(n - 0.5));
}

vec3 Light(uint index, vec3 n, vec3 v, vec3 albedo, float gloss, float wrap) {
  vec4 pr = uLightPositionRange[index];
  vec4 ci = uLightColorInner[index];
  vec4 dOut = uLightDirectionOuter[index];
  vec3 toLight = pr.xyz - vWorldPos;
  float d = length(toLight);
  vec3 l = toLight / max(d, 1e-4);
  float x = clamp(d / pr.w, 0.0, 1.0);
  float window = (1.0 - x * x);
  float atten = window * window / (1.0 + 8.0 * x * x);
  if (dOut.w > -1.5) atten *= smoothstep(dOut.w, ci.w, dot(-l, dOut.xyz));
  // Wrapped diffuse lets light bleed round pale skin as it does through flesh.
  float diffuse = max((dot(n, l) + wrap) / (1.0 + wrap), 0.0);
  vec3 h = normalize(l + v);
  float spec = pow(max(dot(n, h), 0.0), 4.0 + 90.0 * gloss) * gloss * 0.9;
  return ci.rgb * atten * (albedo * diffuse + vec3(spec) * step(0.0, dot(n, l)));
}

void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uCameraPosition - vWorldPos);
  if (!gl_FrontFacing) n = -n;
  vec3 albedo = uAlbedo.rgb;
  float gloss = uSmoothness;
  float wrap = 0.0;
  vec3 p = vRestPos;
  if (uSurface == 0) {
    // Wet: a dark film that gathers in streaks, glossy where it is thick, with raised veins.
    float film = Fbm(p * vec3(9.0, 3.0, 9.0));
    gloss = clamp(uSmoothness * (0.5 + film), 0.0, 1.0);
    albedo *= 0.75 + 0.5 * Fbm(p * 14.0);
    albedo = mix(albedo, albedo * vec3(1.6, 0.7, 0.6), Veins(p * 6.0) * 0.6);
  } else if (uSurface == 1) {
    // Pale skin: blotches, faint blue veins, a waxy sheen and light that passes into it.
    float blotch = Fbm(p * 5.0);
    albedo *= 0.85 + 0.3 * blotch;
    albedo = mix(albedo, albedo * vec3(0.7, 0.78, 0.95), Veins(p * 4.0) * 0.45);
    albedo = mix(albedo, albedo * vec3(1.0, 0.82, 0.78), smoothstep(0.55, 0.8, Fbm(p * 2.0 + 5.0)) * 0.5);
    gloss = uSmoothness * (0.6 + 0.6 * Noise(p * 30.0));
    wrap = 0.45;
  } else {
    // Matte black: no sheen but a fine, dry grain.
    albedo *= 0.7 + 0.6 * Noise(p * 40.0);
    gloss = uSmoothness * 0.3;
  }
  vec3 color = albedo * uAmbient;
  for (uint i = 0u; i < vLights.z; ++i) {
    uint word = i < 4u ? vLights.x : vLights.y;
    uint index = (word >> (8u * (i & 3u))) & 255u;
    color += Light(index, n, v, albedo, gloss, wrap);
  }
  float fog = 0.0;
  if (uFog.z > 0.5) {
    fog = clamp((length(uCameraPosition - vWorldPos) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    color = mix(color, uFogColor, fog);
  }
  // The rim is the outline of the body against the dark: only at grazing angles, and fog dims
  // it to half, so the shape is findable without lighting the room.
  float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
  color += uRim * rim * (1.0 - 0.5 * fog);
  fragColor = vec4(color, uAlbedo.a);
}
)";

}  // namespace engine::shaders
