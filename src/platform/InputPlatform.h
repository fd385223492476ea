#pragma once

namespace kelpling {

class InputSource;
class PointerLocation;
class AppWindows;

// The desktop services of input capture. main() installs the backends of the running
// window system; until then (and where there is none) a source that observes nothing, a
// pointer resting at the origin and no windows and no screen stand in.
struct InputPlatform {
    InputSource* source = nullptr;
    PointerLocation* pointer = nullptr;
    AppWindows* windows = nullptr;

    // The installed services; every field is set.
    static InputPlatform current();
    // Fields left null keep the stand-in.
    static void install(const InputPlatform& platform);
};

} // namespace kelpling
