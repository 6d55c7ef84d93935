/*
 * Keeps the GLSL bodies for the lit world, the post pass and the UI, and turns a body into source
 * a compiler accepts. The bodies carry no version line, so each has to go through Compose before
 * it is compiled; there the include lines are swapped for text shared between shaders. The lit
 * pair writes linear colour with fog applied, the post pair samples such a picture as uScene,
 * grades it and encodes it to sRGB, and the UI pair multiplies a texture by a vertex colour.
 */
#include "engine/render/gl/shaders.h"

#include <string_view>
#include <utility>

namespace engine::shaders {

// Lamps, ambient and fog as every lit surface takes them: the world's and the creatures' shaders
// both read them from here, so a body stands in a room's light exactly as the walls do.
constexpr const char* kLighting = R"(
#define MAX_LIGHTS 64
uniform vec4 uLightPositionRange[MAX_LIGHTS];
uniform vec4 uLightColorInner[MAX_LIGHTS];
uniform vec4 uLightDirectionOuter[MAX_LIGHTS];
uniform vec3 uCameraPosition;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uFog;            // start, end, on (0 or 1)

// What a surface does with a lamp's light: wrap lets diffuse bleed past the terminator (0 for
// hard surfaces), and the highlight's sharpness and strength.
struct Surface {
  vec3 albedo;
  float wrap;
  float specPower;
  float specStrength;
};

vec3 Light(uint index, vec3 p, vec3 n, vec3 v, Surface s) {
  vec4 pr = uLightPositionRange[index];
  vec4 ci = uLightColorInner[index];
  vec4 dOut = uLightDirectionOuter[index];
  vec3 toLight = pr.xyz - p;
  float d = length(toLight);
  vec3 l = toLight / max(d, 1e-4);
  // Windowed falloff: full near the lamp, smoothly to zero at the range.
  float x = clamp(d / pr.w, 0.0, 1.0);
  float window = (1.0 - x * x);
  float atten = window * window / (1.0 + 8.0 * x * x);
  if (dOut.w > -1.5) atten *= smoothstep(dOut.w, ci.w, dot(-l, dOut.xyz));
  float diffuse = max((dot(n, l) + s.wrap) / (1.0 + s.wrap), 0.0);
  vec3 h = normalize(l + v);
  float spec = pow(max(dot(n, h), 0.0), s.specPower) * s.specStrength;
  return ci.rgb * atten * (s.albedo * diffuse + vec3(spec) * step(1e-4, dot(n, l)));
}

// The lamps the renderer picked for this instance: up to eight indices, a byte each, in x and y;
// z says how many.
vec3 Lamps(uvec4 lights, vec3 p, vec3 n, vec3 v, Surface s) {
  vec3 sum = vec3(0.0);
  for (uint i = 0u; i < lights.z; ++i) {
    uint word = i < 4u ? lights.x : lights.y;
    uint index = (word >> (8u * (i & 3u))) & 255u;
    sum += Light(index, p, n, v, s);
  }
  return sum;
}

float FogAmount(vec3 p) {
  if (uFog.z < 0.5) return 0.0;
  return clamp((length(uCameraPosition - p) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
}
)";

// What a vertex shader of instanced draws reads per instance, in the slots GlDevice's instance
// buffer fills: the model matrix and the lamps picked for it, handed on to the fragment.
constexpr const char* kInstance = R"(
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in uvec4 iLights;
uniform mat4 uViewProjection;
out vec3 vWorldPos;
out vec3 vNormal;
flat out uvec4 vLights;
mat4 InstanceModel() { return mat4(iModel0, iModel1, iModel2, iModel3); }
)";

// Writes the dialect's header, then walks the body once, copying plain text and swapping each
// include line for its piece. Inserted pieces are not searched again, so an include line inside a
// piece would reach the compiler as it stands.
std::string Compose(const char* body, Dialect dialect) {
  // The version line has to come before any other code. ES fragment shaders have no default float
  // precision, and their default int precision may be just 16 bits, too few for the lamp indices
  // packed four to a 32-bit word.
  std::string s = dialect == Dialect::Desktop330 ? "#version 330 core\n"
                                                 : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  // GLSL has no include of its own: such a line is replaced here by the piece it names. A name
  // not listed is left for the compiler to refuse, with the line in its log.
  static const std::pair<std::string_view, const char*> kPieces[] = {
      {"#include <lighting>\n", kLighting}, {"#include <instance>\n", kInstance}};
  // A view over the part of the body not yet copied; it shrinks from the front while the body
  // itself stays untouched.
  std::string_view text(body);
  for (;;) {
    // npos is the largest size_t, so the first real match beats it, while a failed search returns
    // npos itself and is not smaller.
    size_t at = std::string_view::npos;
    const std::pair<std::string_view, const char*>* piece = nullptr;
    // The earliest match in the text wins, whatever the table's order. Taking the first table
    // entry that matches instead could jump over another include line and copy it out unexpanded.
    for (const auto& p : kPieces)
      if (const size_t found = text.find(p.first); found < at) {
        at = found;
        piece = &p;
      }
    // No include line is left. What remains, or the whole body if it had none, is appended after
    // the loop.
    if (!piece) break;
    s.append(text.substr(0, at));
    s.append(piece->second);
    // The searched name includes its newline, so the entire line disappears; the pieces bring
    // their own line breaks. Each pass shortens the text by at least that line, which is why the
    // loop ends.
    text.remove_prefix(at + piece->first.size());
  }
  s.append(text);
  return s;
}

// Instanced, forward lit. Positions stay in the engine's world space; only the projection
// mirrors z for GL, so lighting and fog read like the game's coordinates.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
#include <instance>
layout(location = 8) in vec4 iLightmapScaleOffset;
uniform vec2 uTextureScale;
out vec2 vUv;
out vec2 vLightmapUv;
void main() {
  mat4 model = InstanceModel();
  vec4 world = model * vec4(aPosition, 1.0);
  vWorldPos = world.xyz;
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vUv = aUv * uTextureScale;
  // The material's tiling is not the bake's: light maps read the mesh's own UVs.
  vLightmapUv = aUv * iLightmapScaleOffset.xy + iLightmapScaleOffset.zw;
  vLights = iLights;
  gl_Position = uViewProjection * world;
}
)";

// Unlit surfaces skip straight to emission and fog. Lit ones flip the normal on back faces, so
// both sides of a sheet take light. With ambient 0.1 and a baked value of 0.5 the ambient term
// becomes 0.05 + 0.5 = 0.55. Smoothness 0.2 gives a highlight of power 16 and strength 0.12. Fog
// comes after emission, so glowing surfaces fade with distance too, and alpha passes through
// unchanged for blending.
const char* const kLitFragment = R"(
#include <lighting>
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec2 vLightmapUv;
flat in uvec4 vLights;
uniform vec4 uAlbedo;         // linear
uniform vec3 uEmission;       // linear
uniform float uSmoothness;
uniform int uLit;
uniform int uHasTexture;
uniform sampler2D uAlbedoMap;
uniform int uHasLightmap;
uniform int uHasLightmapDir;
uniform sampler2D uLightmap;     // sRGB texture: reads back linear baked light
uniform sampler2D uLightmapDir;  // linear: xyz direction in 0..1, w directionality
out vec4 fragColor;

void main() {
  vec4 albedo = uAlbedo;
  if (uHasTexture != 0) albedo *= texture(uAlbedoMap, vUv);
  vec3 color = albedo.rgb;
  if (uLit != 0) {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPosition - vWorldPos);
    if (!gl_FrontFacing) n = -n;
    vec3 ambient = uAmbient;
    if (uHasLightmap != 0) {
      vec3 baked = texture(uLightmap, vLightmapUv).rgb;
      if (uHasLightmapDir != 0) {
        // Half-Lambert toward the dominant direction, renormalised by how directional it is.
        vec4 dir = texture(uLightmapDir, vLightmapUv);
        baked *= (dot(n, dir.xyz * 2.0 - 1.0) * 0.5 + 0.5) / max(dir.w, 1e-4);
      }
      // The map darkens the ambient where the bake found it occluded and adds the light of the
      // baked lamps, so a baked room reads lit with its real lights off.
      ambient = uAmbient * baked + baked;
    }
    Surface surface = Surface(albedo.rgb, 0.0, 4.0 + 60.0 * uSmoothness, uSmoothness * 0.6);
    color = albedo.rgb * ambient + Lamps(vLights, vWorldPos, n, v, surface);
  }
  color += uEmission;
  if (uFog.z > 0.5) color = mix(color, uFogColor, FogAmount(vWorldPos));
  fragColor = vec4(color, albedo.a);
}
)";

// One triangle covering the screen, with no vertex buffer.
const char* const kPostVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The order of steps matters: exposure, filter and vignette work on linear light, then brightness,
// then the sRGB curve, and the dither last because its size is measured in output steps. ToneMap
// leaves 0.5 alone and takes 1.0 to 0.6 + 0.4 * (1 - exp(-1)), about 0.85. Low range mode clips
// before the filter instead. uGamma is an exponent on values in 0..1, so above 1 it darkens. The
// encoding is done here, so a target that converts to sRGB on write would apply it twice.
const char* const kPostFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform vec4 uVignetteColor;
uniform vec4 uVignette;       // intensity, smoothness, centre x, centre y
uniform int uGradingMode;     // 0 low, 1 high dynamic range
uniform vec4 uColorFilter;
uniform float uExposure;
uniform float uGamma;         // the player's brightness
out vec4 fragColor;

vec3 ToneMap(vec3 c) {
  // Unchanged up to the knee, so both qualities show the same exposure; above it a soft
  // shoulder rolls the lamps off toward white instead of clipping them.
  const float knee = 0.6;
  vec3 over = max(c - knee, 0.0);
  vec3 rolled = knee + (1.0 - knee) * (1.0 - exp(-over / (1.0 - knee)));
  return mix(c, rolled, step(knee, c));
}

// Half a step of the 8-bit output, different at every pixel, so smooth dark gradients do not
// break into rings.
float Dither() {
  vec2 p = gl_FragCoord.xy;
  float a = fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
  float b = fract(sin(dot(p + 17.0, vec2(12.9898, 78.233))) * 43758.5453);
  return (a + b - 1.0) / 255.0;
}

void main() {
  vec3 c = texture(uScene, vUv).rgb;
  if (uGradingMode == 1) {
    c = ToneMap(c * uExposure * uColorFilter.rgb);
  } else {
    c = clamp(c * uExposure, 0.0, 1.0) * uColorFilter.rgb;
  }
  vec2 d = abs(vUv - uVignette.zw) * uVignette.x;
  float factor = pow(clamp(1.0 - dot(d, d), 0.0, 1.0), uVignette.y);
  c *= mix(uVignetteColor.rgb, vec3(1.0), factor);
  // A coloured vignette also glows faintly at the edges, so its warning reads over black too.
  c += uVignetteColor.rgb * (1.0 - factor) * 0.08;
  c = pow(clamp(c, 0.0, 1.0), vec3(uGamma));
  // Linear to sRGB for the window.
  vec3 lo = c * 12.92;
  vec3 hi = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
  c = mix(lo, hi, step(vec3(0.0031308), c));
  fragColor = vec4(clamp(c + Dither(), 0.0, 1.0), 1.0);
}
)";

// Positions are in the same units as uScreen, with the origin at the top left and y downward, so y
// is flipped for clip space. On a 1920 by 1080 screen the point (960, 270) lands at (0, 0.5).
// Neither component of uScreen may be zero.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The texture is always sampled, so a plain coloured shape needs a white texture bound. No
// exposure, vignette or gamma is applied here; the colours go out as the product gives them.
const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

}  // namespace engine::shaders
