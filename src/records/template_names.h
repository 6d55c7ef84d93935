#pragma once
// The nodes the game looks up inside the templates it clones: rooms, furniture and entities.
// The loaders check each template against these at start-up, so a node renamed in content is
// reported with its file instead of leaving a room unfurnished or an entity silent.
namespace quarnel::template_names {

// Below a room template's root: the variant's node, named after its number and first in the
// list, holds these.
inline constexpr const char* kSpawnpoint = "Spawnpoint";
inline constexpr const char* kObjects = "Objects";      // furniture slots, named "0" or "1"
inline constexpr const char* kEntrances = "Entrances";  // entrance slots
// Below an object or entrance slot (or kEntrances): where a lamp's light goes.
inline constexpr const char* kPointLight = "Point Light";

// Below a furnishing that carries items: their anchor.
inline constexpr const char* kItem = "Item";

// Below an entity template: the node its positional sounds play from, and its visible body.
inline constexpr const char* kAudio = "Audio";
inline constexpr const char* kModel = "Model";
// Below a Lurker's template: the eyes its type colours.
inline constexpr const char* kLurkerEyes[] = {"Model/LurkerEye 1", "Model/LurkerEye 2"};

}  // namespace quarnel::template_names
