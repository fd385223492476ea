// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtAppWindows.h"

#include "platform/ScreenCoordinates.h"
#include "platform/WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>

namespace kelpling {

// Lists the application's top-level windows and the primary screen in the program's global
// coordinates. Each window is first gathered with Qt's top-down frame, corrected by the window
// system where needed, and then converted against the primary screen's rectangle. Without a
// primary screen there is no reference, so the list is empty.
QList<AppWindowInfo> QtAppWindows::windows() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QList<TopDownWindow> topDown;
    const WindowSystem& system = m_system;
    for (const QWindow* w : QGuiApplication::topLevelWindows()) {
        QRectF frame(w->frameGeometry());
        // Where the window system has the pet's window: under a reparenting window manager
        // Qt's own idea can lag behind or be the place inside the frame.
        if (w->isVisible() && levelOf(w->flags()) == floatingWindowLevel) {
            // The reported point is taken as the content's corner, so the frame's margins are
            // subtracted: content at (104, 130) in a frame at (100, 100) gives (4, 30), and a
            // report of (204, 230) puts the frame at (200, 200). With no report, Qt's frame
            // stands.
            if (const std::optional<QPoint> at = system.windowPosition(w))
                frame.moveTopLeft(QPointF(*at) -
                                  (w->geometry().topLeft() - w->frameGeometry().topLeft()));
        }
        // Hidden windows are listed too, marked as not visible.
        topDown.append({w->isVisible(), w->flags(), frame});
    }
    return describe(topDown, QRectF(screen->geometry()));
}

std::optional<QRectF> QtAppWindows::mainScreenFrame() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QRectF geometry(screen->geometry());
    // The screen is its own reference here, the same one windows() uses.
    return toBottomLeft(geometry, geometry);
}

QList<AppWindowInfo> QtAppWindows::describe(const QList<TopDownWindow>& windows,
                                            const QRectF& mainScreen) {
    QList<AppWindowInfo> result;
    result.reserve(windows.size());
    for (const TopDownWindow& w : windows)
        result.append({w.visible, levelOf(w.flags), toBottomLeft(w.frameGeometry, mainScreen)});
    return result;
}

int QtAppWindows::levelOf(Qt::WindowFlags flags) {
    return flags.testFlag(Qt::WindowStaysOnTopHint) ? floatingWindowLevel : normalWindowLevel;
}

} // namespace kelpling
