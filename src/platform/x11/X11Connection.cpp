// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/x11/X11Connection.h"

#include <X11/Xlib.h>

namespace kelpling {

// Owns one Xlib connection, from XOpenDisplay() to XCloseDisplay(), and converts positions with
// screens it asks for at each use. The object is made only once the display is open, so its
// methods use m_display unchecked. Whatever works on display() has to be gone before the
// connection is.
std::unique_ptr<X11Connection> X11Connection::open(Screens screens, const QByteArray& displayName) {
    Display* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return nullptr;
    return std::unique_ptr<X11Connection>(new X11Connection(display, std::move(screens)));
}

X11Connection::X11Connection(Display* display, Screens screens)
    : m_display(display), m_screens(std::move(screens)) {}

X11Connection::~X11Connection() {
    XCloseDisplay(m_display);
}

unsigned long X11Connection::root() const {
    return DefaultRootWindow(m_display);
}

QList<ScreenScale> X11Connection::screens() const {
    QList<ScreenScale> screens = m_screens ? m_screens() : QList<ScreenScale>();
    // Keeps the result from ever being empty; the input source takes its first element without a
    // check.
    if (screens.isEmpty()) {
        const int number = DefaultScreen(m_display);
        screens.append(
            {QRectF(0, 0, DisplayWidth(m_display, number), DisplayHeight(m_display, number)), 1});
    }
    return screens;
}

QPointF X11Connection::toLogical(QPointF device) const {
    return kelpling::toLogical(device, m_screens ? m_screens() : QList<ScreenScale>());
}

} // namespace kelpling
