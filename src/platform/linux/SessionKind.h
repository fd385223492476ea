// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>

namespace kelpling {

// The kinds of desktop session the program tells apart.
enum class SessionKind {
    X11,     // an X11 session: DISPLAY, and neither WAYLAND_DISPLAY nor XDG_SESSION_TYPE=wayland
    Wayland, // WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland"
    Other,   // no display known to the program (offscreen tests, say)
};

// What the session's environment says; `environment` looks a variable up (empty: unset).
SessionKind sessionKindOf(const std::function<QString(const char*)>& environment);

} // namespace kelpling
