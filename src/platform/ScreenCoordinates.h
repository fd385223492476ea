// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelpling {

// Qt and X11 measure global positions top-down from the top-left corner of the virtual
// desktop. The global screen coordinates that the input and pet code use instead have
// their origin at the bottom-left corner of the main screen, with y growing upwards.
// Every backend converts with these two functions, once, where the value is read.

// `mainScreen` is the main screen's rectangle in top-down global coordinates.
inline QPointF toBottomLeft(const QPointF& topDown, const QRectF& mainScreen) {
    return {topDown.x() - mainScreen.x(), mainScreen.y() + mainScreen.height() - topDown.y()};
}

// The result's origin is the bottom-left corner of the rectangle.
inline QRectF toBottomLeft(const QRectF& topDown, const QRectF& mainScreen) {
    return {topDown.x() - mainScreen.x(),
            mainScreen.y() + mainScreen.height() - (topDown.y() + topDown.height()),
            topDown.width(), topDown.height()};
}

// One screen as Qt lays it out: its rectangle in logical top-down coordinates and its device
// pixel ratio. Qt keeps a screen's top-left corner where the window system has it and
// divides the screen's size by the ratio, so at a ratio of 2 a 2560-pixel-wide screen is
// 1280 points wide.
struct ScreenScale {
    QRectF logical;
    double ratio = 1;

    QRectF device() const { return {logical.topLeft(), logical.size() * ratio}; }
};

// A position in the window system's device pixels (X11's root-window coordinates) in Qt's
// logical coordinates: measured from the top-left corner of the screen that holds it (the
// nearest screen when none does) and divided by that screen's ratio. Without screens the
// position stays as it is.
inline QPointF toLogical(QPointF device, const QList<ScreenScale>& screens) {
    const ScreenScale* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const ScreenScale& s : screens) {
        const QRectF d = s.device();
        if (device.x() >= d.left() && device.x() < d.right() && device.y() >= d.top() &&
            device.y() < d.bottom()) {
            best = &s;
            break;
        }
        const double dx = std::max({d.left() - device.x(), 0.0, device.x() - d.right()});
        const double dy = std::max({d.top() - device.y(), 0.0, device.y() - d.bottom()});
        const double distance = std::hypot(dx, dy);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &s;
        }
    }
    if (!best || !(best->ratio > 0))
        return device;
    const QPointF origin = best->logical.topLeft();
    return origin + (device - origin) / best->ratio;
}

} // namespace kelpling
