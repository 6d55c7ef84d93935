#pragma once
// The automation commands that act as the player's hands (see docs and SCRIPTING.md):
//   key down NAME | key up NAME
//   touch begin ID X Y | touch move ID X Y | touch end ID | touch cancel ID
//   mouse move X Y | mouse down [BUTTON] | mouse up [BUTTON] | mouse look DX DY
//   pause | resume
// They feed the same Input queue and App paths as the real devices, so the next frame sees them.
namespace engine {
void InstallInputScripting();
}
