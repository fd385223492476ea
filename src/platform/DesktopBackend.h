// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace kelpling {

class InputSource;
class PointerLocation;
class WindowSystem;

// The kinds of desktop session the program tells apart.
enum class SessionKind {
    X11,     // an X11 session: DISPLAY, and neither WAYLAND_DISPLAY nor XDG_SESSION_TYPE=wayland
    Wayland, // WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland"
    Other,   // no display known to the program (offscreen tests, say)
};

// What the session's environment says; `environment` looks a variable up (empty: unset).
template <typename Lookup> SessionKind sessionKindOf(Lookup environment) {
    if (!QString(environment("WAYLAND_DISPLAY")).isEmpty() ||
        QString(environment("XDG_SESSION_TYPE"))
                .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return SessionKind::Wayland;
    if (!QString(environment("DISPLAY")).isEmpty())
        return SessionKind::X11;
    return SessionKind::Other;
}

// Everything the program takes from one kind of desktop: desktop-wide input, the pointer's
// location and the window system. One implementation per backend folder (platform/x11,
// platform/none, ...); the composition root picks one for the session at start.
class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;
    // For the start-up log line: "x11", "none", ...
    virtual QString name() const = 0;
    // Never null.
    virtual InputSource* inputSource() = 0;
    virtual PointerLocation* pointer() = 0;
    virtual WindowSystem* windowSystem() = 0;
};

} // namespace kelpling
