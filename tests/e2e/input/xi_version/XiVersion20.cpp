// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the program under test: its XInput version query agrees on 2.0 with the
// server, as on a server without XInput 2.2. Raw pointer and button events still
// arrive; key presses cannot be observed.
#include <dlfcn.h>
#include <X11/extensions/XInput2.h>

extern "C" Status XIQueryVersion(Display* display, int* major, int* minor) {
    using Query = Status (*)(Display*, int*, int*);
    static const auto real = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XIQueryVersion"));
    if (!real)
        return BadRequest;
    *major = 2;
    *minor = 0;
    return real(display, major, minor);
}
