// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QRectF>

#include <optional>

namespace kelpling {

// Window levels: ordinary windows and the floating level of the pet's window (a window
// that stays above the others).
constexpr int normalWindowLevel = 0;
constexpr int floatingWindowLevel = 3;

struct AppWindowInfo {
    bool visible = false;
    int level = normalWindowLevel;
    // Global screen coordinates: origin at the bottom-left corner of the main screen,
    // y growing upwards; the origin is the frame's bottom-left corner.
    QRectF frame;
};

// This application's own windows and the main screen.
class AppWindows {
public:
    virtual ~AppWindows() = default;
    // The application's top-level windows, in the window system's order.
    virtual QList<AppWindowInfo> windows() const = 0;
    // The main screen's frame in the same coordinates (so its origin is (0, 0)); nullopt
    // when there is no screen.
    virtual std::optional<QRectF> mainScreenFrame() const = 0;
};

} // namespace kelpling
