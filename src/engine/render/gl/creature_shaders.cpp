/*
 * Holds the GLSL text of skinned bodies: a vertex stage that poses each vertex by two weighted
 * bone matrices, and a fragment stage that builds the surface from noise and lights it. The vertex
 * stage also passes on the unposed position, and the fragment stage takes its noise from there.
 * Both texts contain #include lines that are not core GLSL, so gl_device.cpp runs them through
 * shaders::Compose before it compiles them.
 */
#include "engine/render/gl/creature_shaders.h"

namespace engine::shaders {

// MAX_BONES must agree with kCreatureMaxBones, the cap on what DrawSkinned uploads. The weights
// are used as they come and should sum to 1: with 0.9 the world position would shrink to 0.9 of
// its value, and lighting and fog would be worked out for the wrong place.
const char* const kCreatureVertex = R"(
#define MAX_BONES 48
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
#include <instance>
layout(location = 9) in uvec2 aBones;
layout(location = 10) in vec2 aWeights;
uniform mat4 uBones[MAX_BONES];
out vec3 vRestPos;
void main() {
  mat4 skin = uBones[aBones.x] * aWeights.x + uBones[aBones.y] * aWeights.y;
  mat4 model = InstanceModel() * skin;
  vec4 world = model * vec4(aPosition, 1.0);
  vWorldPos = world.xyz;
  vNormal = mat3(model) * aNormal;
  vRestPos = aPosition;
  vLights = iLights;
  gl_Position = uViewProjection * world;
}
)";

const char* const kCreatureFragment = R"(
#include <lighting>
in vec3 vWorldPos;
in vec3 vNormal;
in vec3 vRestPos;
flat in uvec4 vLights;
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
  // Wrapped diffuse lets light bleed round pale skin as it does through flesh.
  Surface surface = Surface(albedo, wrap, 4.0 + 90.0 * gloss, gloss * 0.9);
  vec3 color = albedo * uAmbient + Lamps(vLights, vWorldPos, n, v, surface);
  float fog = FogAmount(vWorldPos);
  if (uFog.z > 0.5) color = mix(color, uFogColor, fog);
  // The rim is the outline of the body against the dark: only at grazing angles, and fog dims
  // it to half, so the shape is findable without lighting the room.
  float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
  color += uRim * rim * (1.0 - 0.5 * fog);
  fragColor = vec4(color, uAlbedo.a);
}
)";

}  // namespace engine::shaders
