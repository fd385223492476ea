// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QPointF>

#include <utility>

namespace kelpling {

// One smooth-scrolling axis of a pointer device, as the X server describes it.
struct ScrollAxis {
    int number = 0; // the valuator's number on its device
    bool horizontal = false;
    // Valuator travel of one wheel click (one "increment"); negative for inverted
    // scrolling.
    double increment = 1;
    // Relative axes report the travel of each event; absolute ones report a position.
    bool relative = true;
    // The axis's position when it was described (absolute axes).
    double value = 0;
};

// Scroll units of a smooth-scrolling device. The unit is the same as for wheel buttons:
// one unit is one increment of valuator travel, which is the travel the server turns
// into one emulated wheel click. Signs follow the wheel buttons: up and left positive.
class ScrollValuators {
public:
    ScrollValuators() = default;
    explicit ScrollValuators(QList<ScrollAxis> axes);

    bool isEmpty() const { return m_axes.isEmpty(); }

    // The scroll travel of one raw motion event, given the (valuator number, value) pairs
    // it carries; valuators that are not scroll axes are ignored. (x, y) in scroll units.
    QPointF travel(const QList<std::pair<int, double>>& values);

private:
    QList<ScrollAxis> m_axes;
};

// The scroll units of a wheel button press: buttons 4 and 5 scroll up and down, 6 and 7
// left and right, one unit each. Other buttons do not scroll: (0, 0).
QPointF wheelButtonTravel(int button);

} // namespace kelpling
