#pragma once
// The renderer's shaders, written once in the common subset of GLSL 3.30 core and GLSL ES 3.00
// and given the right first lines for the context they are compiled in.
#include <string>

namespace engine::shaders {

enum class Dialect { Desktop330, Es300 };

// "#version 330 core" or "#version 300 es" with default precisions, then `body`.
std::string Compose(const char* body, Dialect dialect);

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kPostVertex;
extern const char* const kPostFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace engine::shaders
