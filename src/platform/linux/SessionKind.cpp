// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/SessionKind.h"

namespace kelpling {

// Sorts the session by its environment variables, Wayland first: a Wayland session commonly sets
// DISPLAY too, for XWayland, and testing that first would report it as X11.
SessionKind sessionKindOf(const std::function<QString(const char*)>& environment) {
    if (!environment("WAYLAND_DISPLAY").isEmpty() ||
        environment("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return SessionKind::Wayland;
    if (!environment("DISPLAY").isEmpty())
        return SessionKind::X11;
    return SessionKind::Other;
}

} // namespace kelpling
