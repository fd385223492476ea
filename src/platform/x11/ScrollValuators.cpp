// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/x11/ScrollValuators.h"

namespace kelpling {

// Turns valuator readings and wheel button numbers into scroll units with the same signs. Axes
// with an increment of 0 are left out here, because travel() divides by it. Absolute axes remember
// their last position between calls, so each event has to be passed once and in order.
ScrollValuators::ScrollValuators(QList<ScrollAxis> axes) {
    for (ScrollAxis& axis : axes) {
        if (axis.increment != 0)
            m_axes.append(axis);
    }
}

QPointF ScrollValuators::travel(const QList<std::pair<int, double>>& values) {
    QPointF result;
    for (const auto& [number, value] : values) {
        for (ScrollAxis& axis : m_axes) {
            if (axis.number != number)
                continue;
            double delta = value;
            // An absolute axis going from 1000 to 1060 with an increment of 120 gives a delta of
            // 60, so -0.5 units: half a click down.
            if (!axis.relative) {
                delta = value - axis.value;
                axis.value = value;
            }
            // Valuators grow downwards and to the right; wheel buttons 4 and 6 (up, left)
            // are the positive directions.
            const double units = -delta / axis.increment;
            if (axis.horizontal)
                result.rx() += units;
            else
                result.ry() += units;
        }
    }
    return result;
}

QPointF wheelButtonTravel(int button) {
    switch (button) {
    case 4:
        return {0, 1};
    case 5:
        return {0, -1};
    case 6:
        return {1, 0};
    case 7:
        return {-1, 0};
    default:
        return {};
    }
}

} // namespace kelpling
