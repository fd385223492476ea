// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/x11/X11Backend.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11InputSource.h"
#include "platform/x11/X11WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>

namespace kelpling {
namespace {
// Qt's screens, the primary one first.
QList<ScreenScale> qtScreens() {
    QList<ScreenScale> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.append({QRectF(primary->geometry()), primary->devicePixelRatio()});
    for (const QScreen* s : QGuiApplication::screens()) {
        // Already added above; without a primary screen every screen is added here, in Qt's order.
        if (s != primary)
            screens.append({QRectF(s->geometry()), s->devicePixelRatio()});
    }
    return screens;
}
} // namespace

std::unique_ptr<X11Backend> X11Backend::open() {
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<X11Backend> backend(new X11Backend);
    // The function itself is passed, not its result: the connection calls it at each conversion
    // and so follows changes of the screens.
    backend->m_connection = X11Connection::open(qtScreens);
    if (!backend->m_connection)
        return nullptr;
    // Never null: without XInput 2 the source accepts no monitors but still answers for the
    // pointer.
    backend->m_source = X11InputSource::open(*backend->m_connection);
    backend->m_windows = std::make_unique<X11WindowSystem>(*backend->m_connection);
    return backend;
}

X11Backend::~X11Backend() {
    m_windows.reset(); // before the source that hands it events
    m_source.reset();  // before the connection it reads
}

InputSource* X11Backend::inputSource() {
    return m_source.get();
}

// The input source is also the pointer location; the backend keeps ownership.
PointerLocation* X11Backend::pointer() {
    return m_source.get();
}

WindowSystem* X11Backend::windowSystem() {
    return m_windows.get();
}

} // namespace kelpling
