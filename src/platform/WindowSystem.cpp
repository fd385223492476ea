// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/WindowSystem.h"

#include <QWidget>
#include <QWindow>

namespace kelpling {

// Plain answers for a window system with nothing to add: a compositor is assumed, showing happens
// at once and no window position is known. mapToScreen() asks the virtual windowPosition() first,
// so a backend that overrides it changes the mapping as well.
Qt::WindowFlags WindowSystem::floatingWindowFlags() const {
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
           Qt::WindowDoesNotAcceptFocus;
}

void WindowSystem::prepareFloatingWindow(QWidget*) {}

void WindowSystem::whenReadyToShow(QWidget*, std::function<void()> show) {
    show();
}

bool WindowSystem::isCompositing() const {
    return true;
}

std::optional<QPoint> WindowSystem::windowPosition(const QWindow*) const {
    return std::nullopt;
}

QPoint WindowSystem::mapToScreen(const QWidget* widget, QPoint local) const {
    const QWidget* window = widget->window();
    // With an origin of (100, 50), the point (5, 5) in a child placed at (10, 20) becomes (115,
    // 75).
    if (const std::optional<QPoint> origin = windowPosition(window->windowHandle()))
        return *origin + widget->mapTo(window, local);
    return widget->mapToGlobal(local);
}

} // namespace kelpling
