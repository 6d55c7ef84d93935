#pragma once
// The project's 32 physics and render layers: one table of names and one collision matrix for
// the whole process, like a project's settings. The engine names only its own layers ("Default",
// "TransparentFX", "Ignore Raycast", "Water", "UI"); the game names the rest once at start-up,
// before content loads, and keeps its masks as constants of its own.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

using LayerMask = uint32_t;

namespace Layers {
inline constexpr int kCount = 32;
inline constexpr LayerMask kAll = 0xFFFFFFFFu;
inline constexpr int kDefault = 0;
inline constexpr int kUI = 5;
constexpr LayerMask Bit(int layer) { return layer >= 0 && layer < kCount ? 1u << layer : 0u; }

// Layer number of a name, or -1 when the table has no such layer.
int NameToLayer(std::string_view name);
// Name of a layer number ("" for an unnamed or out-of-range one).
const std::string& LayerToName(int layer);
// Mask of the named layers; an unknown name adds nothing. It compares strings: compute masks
// once, never per step.
LayerMask Mask(std::initializer_list<std::string_view> names);
// Names a free layer (6..31; the engine's own layers keep their names). False when the number
// is out of range or an engine layer, or the name is empty or already another layer's.
bool SetName(int layer, std::string name);

// ---- the collision matrix every new physics world starts from (all pairs collide, "UI" none)
bool DefaultCollide(int a, int b);
void SetDefaultCollide(int a, int b, bool collide);  // symmetric
// The table as the engine starts: only the engine's names, every pair colliding but "UI".
void ResetToEngineDefaults();
}  // namespace Layers

}  // namespace engine
