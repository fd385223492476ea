// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/AppWindows.h"

#include <QWindow>

namespace kelpling {
class WindowSystem;
}

namespace kelpling {

// The application's windows as Qt knows them: QGuiApplication's top-level windows in
// its order, and the primary screen. A window that stays on top
// (Qt::WindowStaysOnTopHint) is at the floating level; every other one at the normal
// level. Needs a QGuiApplication.
class QtAppWindows final : public AppWindows {
public:
    // `system` has the pet window's real place where Qt's idea lags behind.
    explicit QtAppWindows(const WindowSystem& system) : m_system(system) {}

    QList<AppWindowInfo> windows() const override;
    std::optional<QRectF> mainScreenFrame() const override;

    // What the conversion needs to know of one window: Qt's top-down frame geometry.
    struct TopDownWindow {
        bool visible = false;
        Qt::WindowFlags flags;
        QRectF frameGeometry;
    };
    // The windows in global screen coordinates, given the main screen's top-down
    // rectangle.
    static QList<AppWindowInfo> describe(const QList<TopDownWindow>& windows,
                                         const QRectF& mainScreen);
    static int levelOf(Qt::WindowFlags flags);

private:
    const WindowSystem& m_system;
};

} // namespace kelpling
