#pragma once

namespace pykora {

// The whole program: 1 when another copy was running, else 0.
int RunPykora(int argc, char** argv);

// Name, version, desktop entry and window icon of the application object.
void SetUpApplication();

// The widget style and the substitutes for the Japanese Windows fonts the layout names.
void ApplyLook();

}  // namespace pykora
