// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Include after Qt's headers: Xlib's macros (None, Bool, Status, ...) clash with Qt's names.
#include <X11/Xlib.h>

namespace kelpling {

// Requests that name a device or a window may race with its removal: while a trap is alive,
// their errors are swallowed instead of reaching the process-wide handler (whose default
// ends the process).
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : m_display(display) {
        XSync(m_display, False);
        m_previous = XSetErrorHandler(&ErrorTrap::swallow);
    }
    ~ErrorTrap() {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    static int swallow(Display*, XErrorEvent*) { return 0; }

    Display* m_display;
    XErrorHandler m_previous = nullptr;
};

} // namespace kelpling
