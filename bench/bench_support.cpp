// Linked into every benchmark: the game's layer table, as the game binary sets it up first.
#include "game_base/layers.h"

namespace {
[[maybe_unused]] const bool kGameLayers = (quarnel::layers::RegisterGameLayers(), true);
}  // namespace
