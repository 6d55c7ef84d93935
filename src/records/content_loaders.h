#pragma once
// Reads the game's content records from JSON and checks what the code expects of them.
#include <memory>

namespace engine {
class ContentDb;
class JsonReader;
}

namespace quarnel {

// Asset types "level", "room", "roomObject", "item" and "entrance", one loader each. Errors
// name the file and the field.
void RegisterContentTypes(engine::ContentDb& db);

struct Item;
struct Entrance;
struct RoomObject;
struct Room;
struct Level;

// One loader per record type; each throws a content error naming the file and the field.
std::shared_ptr<const Item> LoadItem(engine::JsonReader& r, engine::ContentDb& db);
std::shared_ptr<const Entrance> LoadEntrance(engine::JsonReader& r, engine::ContentDb& db);
std::shared_ptr<const RoomObject> LoadRoomObject(engine::JsonReader& r, engine::ContentDb& db);
std::shared_ptr<const Room> LoadRoom(engine::JsonReader& r, engine::ContentDb& db);
std::shared_ptr<const Level> LoadLevel(engine::JsonReader& r, engine::ContentDb& db);

// Throws a content error at `r` when the room breaks what the maze relies on.
void ValidateRoom(engine::JsonReader& r, const Room& room);

}  // namespace quarnel
