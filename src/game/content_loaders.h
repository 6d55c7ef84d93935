#pragma once
// Reads the game's content records from JSON and checks what the code expects of them.
namespace engine {
class ContentDb;
}

namespace quarnel {

// Asset types "level", "room", "roomObject", "item", "entrance", and the component types of
// the game spine. Errors name the file and the field.
void RegisterContentTypes(engine::ContentDb& db);

}  // namespace quarnel
