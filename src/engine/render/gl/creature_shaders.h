#pragma once
// The shaders of skinned creature bodies: the lighting every lit surface shares (shaders.cpp)
// over a body posed on the GPU by two bones a vertex, with its surface (wetness, veins, blotched
// skin, matte black) made from noise of the rest-pose position, so the detail stays on the skin
// as it moves.
namespace engine::shaders {

inline constexpr int kCreatureMaxBones = 48;  // as engine::kMaxBones
extern const char* const kCreatureVertex;
extern const char* const kCreatureFragment;

}  // namespace engine::shaders
