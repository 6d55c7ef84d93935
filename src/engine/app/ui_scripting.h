#pragma once
// The UI's part of the automation language:
//   press PATH   press and release the control at PATH through the event system, as a finger
//                would; fails when it is hidden, blocked, covered or not interactable
//   stick X Y    hold the on-screen stick at (X, Y) (each -1..1) with a finger until `stick 0 0`
// and the node properties alpha (panel group), interactable, text, value (slider), isOn
// (toggle), color (image or text, RGBA) and anchoredPosition (rect transform).
namespace engine {

void InstallUiScripting();

}  // namespace engine
