#pragma once
// The order in which the game's components run inside every physics step and every frame,
// lowest first (components not listed run after these, in wake order). Within one step the
// player's input and run flag come first; then the interaction ray and the meters that read
// the run flag; then the room check that follows where the player now stands; then the level's
// rules, which may act on the rooms just added; then the entities, which see all of it. The
// game manager's pause state leads, the UI and the sounds that report the step follow.
namespace quarnel::update_order {

inline constexpr int kGame = -100;        // GameManager: pause state, play time
inline constexpr int kInput = -90;        // InputManager: look, the run flag
inline constexpr int kMovement = -85;     // PlayerMovement: moves the body with this frame's input
inline constexpr int kMechanics = -80;    // GameMechanics: interaction ray, stamina, sanity, flashlight
inline constexpr int kWorld = -70;        // WorldGenerator: the room check
inline constexpr int kLevelRules = -60;   // LevelEventManager: the level's own rules
inline constexpr int kEntities = -50;     // EntityManager and every entity
inline constexpr int kMissions = -40;     // MissionManager
inline constexpr int kUI = -30;           // UIManager
inline constexpr int kAudio = -20;        // AudioManager
inline constexpr int kDiagnostics = -10;  // LogMessageHandler

}  // namespace quarnel::update_order
