#pragma once
// The automation command `screenshot FILE`: runs one frame and writes it as a PNG. It fails with
// a clear message in headless runs, which draw nothing.
namespace engine {
void InstallRenderScripting();
}
