/*
 * Keeps one process-wide set of input services and hands out copies in which each null field
 * points to a shared do-nothing object, so callers can dereference all three.
 */
#include "platform/InputPlatform.h"

namespace kelpling {
namespace {
NoInput& none() {
    static NoInput n;
    return n;
}

InputPlatform& slot() {
    static InputPlatform p;
    return p;
}
} // namespace

InputPlatform InputPlatform::current() {
    InputPlatform p = slot();
    if (!p.source)
        p.source = &none();
    if (!p.pointer)
        p.pointer = &none();
    if (!p.windows)
        p.windows = &none();
    return p;
}

void InputPlatform::install(const InputPlatform& platform) {
    slot() = platform;
}

} // namespace kelpling
