// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ScreenLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelpling {

namespace {

// Works out where rectangles belong among monitors, on plain values. monitorFor picks by overlap
// and falls back to distance, while nearestWhollyInside tries moveInside on each monitor and keeps
// the shortest shift. Both compare strictly, so the earlier monitor wins a tie.
qint64 overlapArea(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// How far apart two rectangles are (0 when they touch or overlap).
double gap(const QRect& a, const QRect& b) {
    // QRect's right() is the last column inside, hence the 1: with a ending at 99 and b starting
    // at 110, the gap is 110 - 99 - 1 = 10.
    const int dx = std::max({b.left() - a.right() - 1, 0, a.left() - b.right() - 1});
    const int dy = std::max({b.top() - a.bottom() - 1, 0, a.top() - b.bottom() - 1});
    return std::hypot(double(dx), double(dy));
}

} // namespace

const ScreenLayout::Monitor* ScreenLayout::primaryMonitor() const {
    if (monitors.isEmpty())
        return nullptr;
    return &monitors[primary >= 0 && primary < monitors.size() ? primary : 0];
}

const ScreenLayout::Monitor* ScreenLayout::monitorNamed(const QString& name) const {
    for (const Monitor& m : monitors)
        if (m.name == name)
            return &m;
    return nullptr;
}

ScreenLayout ScreenLayout::clippedTo(const QRect& bounds) const {
    ScreenLayout clipped;
    const Monitor* main = primaryMonitor();
    for (const Monitor& m : monitors) {
        const QRect area = m.available.intersected(bounds);
        if (area.isEmpty())
            continue;
        // Compares addresses, since indexes shift when monitors are dropped: a main monitor at 2
        // becomes 1 once one before it is gone.
        if (&m == main)
            clipped.primary = int(clipped.monitors.size());
        clipped.monitors.append({m.name, area});
    }
    if (clipped.primary >= clipped.monitors.size())
        clipped.primary = 0;
    return clipped;
}

bool ScreenLayout::holdsWholly(const QRect& r) const {
    return std::any_of(monitors.begin(), monitors.end(),
                       [&](const Monitor& m) { return m.available.contains(r); });
}

int ScreenLayout::monitorFor(const QRect& r) const {
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const qint64 area = overlapArea(r, monitors[i].available);
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best >= 0)
        return best;
    // Reached only when no monitor shows any of the rectangle, which includes an empty one.
    double bestGap = std::numeric_limits<double>::infinity();
    for (int i = 0; i < monitors.size(); ++i) {
        const double g = gap(r, monitors[i].available);
        if (g < bestGap) {
            bestGap = g;
            best = i;
        }
    }
    return best;
}

QRect ScreenLayout::nearestWhollyInside(const QRect& r) const {
    // A rectangle straddling two monitors isn't held wholly by either, so it is moved into one.
    if (monitors.isEmpty() || holdsWholly(r))
        return r;
    QRect best = r;
    double bestShift = std::numeric_limits<double>::infinity();
    for (const Monitor& m : monitors) {
        const QRect inside = moveInside(r, m.available);
        const QPoint shift = inside.topLeft() - r.topLeft();
        const double distance = std::hypot(double(shift.x()), double(shift.y()));
        if (distance < bestShift) {
            bestShift = distance;
            best = inside;
        }
    }
    return best;
}

QRect moveInside(const QRect& r, const QRect& area) {
    QRect moved = r;
    // A width that doesn't fit is aligned right and sticks out on the left. This test also keeps
    // the clamp's lower bound from exceeding its upper one: for an area of columns 0 to 99 and a
    // width of 30, left is held between 0 and 70.
    if (r.width() > area.width())
        moved.moveRight(area.right());
    else
        moved.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    if (r.height() > area.height())
        moved.moveTop(area.top());
    else
        moved.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    return moved;
}

// The size isn't checked against the area. With x 0, width 1920, a 200 wide window and margin 20,
// the left edge is 1700.
QRect topRightPlace(const QRect& available, const QSize& size, int margin) {
    return QRect(available.x() + available.width() - size.width() - margin, available.y() + margin,
                 size.width(), size.height());
}

} // namespace kelpling
