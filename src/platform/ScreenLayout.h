// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class QScreen;

namespace kelpling {

// The monitors as the program sees them: each one's usable area (without panels and docks) in
// Qt's logical top-down coordinates, and which one is the main one. Plain values, so where a
// window goes can be worked out (and tested) without a display.
struct ScreenLayout {
    struct Monitor {
        QString name;    // stable across changes (the output's or the RandR monitor's name)
        QRect available; // the usable area
        bool operator==(const Monitor&) const = default;
    };
    QList<Monitor> monitors;
    int primary = 0; // index into monitors

    bool operator==(const ScreenLayout&) const = default;

    bool isEmpty() const { return monitors.isEmpty(); }
    // The main monitor; the first when `primary` is out of range; null without monitors.
    const Monitor* primaryMonitor() const;
    const Monitor* monitorNamed(const QString& name) const;
    // Every monitor's area cut to `bounds` (the part of the desktop that is really there: a
    // screen that shrank can leave monitors that lie partly or wholly outside it). Monitors left
    // with nothing are dropped; the main one stays the main one while it lasts, else the first.
    ScreenLayout clippedTo(const QRect& bounds) const;

    // Whether `r` lies wholly inside one monitor's usable area.
    bool holdsWholly(const QRect& r) const;
    // The monitor that shows most of `r`; when none shows any, the nearest one. -1 without
    // monitors.
    int monitorFor(const QRect& r) const;
    // Where `r` (at its size) is wholly inside the usable area of the monitor it has to move
    // least to get into; `r` itself when it already is, or when there are no monitors.
    QRect nearestWhollyInside(const QRect& r) const;
};

// `r` moved (not resized) by the least amount into `area`. A rectangle larger than the area
// keeps its top-right corner in the area's top-right corner along that side.
QRect moveInside(const QRect& r, const QRect& area);

// Where the pet's window belongs when nobody moved it: `margin` inside the top-right corner of
// `available`.
QRect topRightPlace(const QRect& available, const QSize& size, int margin);

// Qt's screens as a layout, in QGuiApplication::screens()'s order.
ScreenLayout qtScreenLayout();
// The Qt screen that shows most of `r` (global logical coordinates), else the nearest one; null
// without screens. Where a window that belongs beside `r` (a popover beside the pet, say) opens.
QScreen* qtScreenFor(const QRect& r);

} // namespace kelpling
