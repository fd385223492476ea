// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace kelpling {

class InputSource;
class PointerLocation;
class WindowSystem;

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
