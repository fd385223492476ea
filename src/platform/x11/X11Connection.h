// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/ScreenCoordinates.h"

#include <QByteArray>
#include <QList>
#include <QPointF>

#include <functional>
#include <memory>

struct _XDisplay;
union _XEvent;

namespace kelpling {

// The X11 backend's own connection to the X server (beside Qt's), shared by its input source
// and its window system. The input source reads it from the event loop and hands every event
// that is not its own (not XInput) to the window system through `handOn`.
class X11Connection {
public:
    // The screens as Qt lays them out, the main (primary) one first; empty when unknown.
    using Screens = std::function<QList<ScreenScale>()>;

    // Opens `displayName` (empty: $DISPLAY). Null when that fails.
    static std::unique_ptr<X11Connection> open(Screens screens, const QByteArray& displayName = {});
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    _XDisplay* display() const { return m_display; }
    unsigned long root() const;
    // The screens in device pixels and their ratios; without Qt's, the root window at a
    // ratio of 1.
    QList<ScreenScale> screens() const;
    // A position in root-window device pixels in Qt's logical top-down coordinates.
    QPointF toLogical(QPointF device) const;

    // Events of the connection that its reader does not take (the window system's).
    void setEventHandler(std::function<void(_XEvent&)> handler) { m_handler = std::move(handler); }
    void handOn(_XEvent& event) const {
        if (m_handler)
            m_handler(event);
    }

private:
    X11Connection(_XDisplay* display, Screens screens);

    _XDisplay* m_display;
    Screens m_screens;
    std::function<void(_XEvent&)> m_handler;
};

} // namespace kelpling
