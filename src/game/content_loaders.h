#pragma once
// Reads the game's content records from JSON and checks what the code expects of them.
namespace engine {
class ContentDb;
class JsonReader;
}

namespace quarnel {

// Asset types "level", "room", "roomObject", "item", "entrance", and the component types of
// the game spine. Errors name the file and the field.
void RegisterContentTypes(engine::ContentDb& db);

struct Room;
// Throws a content error at `r` when the room breaks what the maze relies on.
void ValidateRoom(engine::JsonReader& r, const Room& room);

}  // namespace quarnel
