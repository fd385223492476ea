// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pet/PetPlacement.h"

namespace kelpling {

namespace {

// Answers each event with a rectangle for the window and, when the layout finds a monitor for it,
// records that place through remember(). The recorded monitor name and offset are what relayout()
// later rebuilds a moved pet's place from, and m_moved decides between that and going home.
// Without a primary monitor, home is an empty rectangle.
QRect homeOn(const ScreenLayout& layout, const QSize& size, int margin) {
    const ScreenLayout::Monitor* main = layout.primaryMonitor();
    return main ? moveInside(topRightPlace(main->available, size, margin), main->available)
                : QRect();
}

} // namespace

void PetPlacement::remember(const QRect& r, const ScreenLayout& layout) {
    const int index = layout.monitorFor(r);
    if (index < 0)
        return;
    const QRect& area = layout.monitors[index].available;
    m_monitor = layout.monitors[index].name;
    // Measured from the right edge, so it holds when the width changes: a corner at x 1899 in an
    // area ending at x 1919 gives -20.
    m_offset = r.topRight() - area.topRight();
}

QRect PetPlacement::launch(const QSize& size, int margin, const ScreenLayout& layout) {
    m_moved = false;
    const QRect home = homeOn(layout, size, margin);
    remember(home, layout);
    return home;
}

QRect PetPlacement::drop(const QRect& r, const ScreenLayout& layout) {
    if (layout.isEmpty())
        return r;
    m_moved = true;
    const QRect place = layout.nearestWhollyInside(r);
    remember(place, layout);
    return place;
}

QRect PetPlacement::relayout(const QRect& r, int margin, const ScreenLayout& layout) {
    if (layout.isEmpty())
        return r;
    if (!m_moved) {
        const QRect home = homeOn(layout, r.size(), margin);
        remember(home, layout);
        return home;
    }
    if (layout.holdsWholly(r)) {
        remember(r, layout);
        return r;
    }
    const ScreenLayout::Monitor* own = layout.monitorNamed(m_monitor);
    const ScreenLayout::Monitor* target = own ? own : layout.primaryMonitor();
    QRect place = r;
    // With an offset of -20 and an area now ending at x 1279, the corner lands at x 1259;
    // moveInside() then corrects what still sticks out.
    place.moveTopRight(target->available.topRight() + m_offset);
    place = moveInside(place, target->available);
    remember(place, layout);
    return place;
}

QRect PetPlacement::resize(const QRect& r, const QSize& size, int margin,
                           const ScreenLayout& layout) {
    if (!m_moved || layout.isEmpty()) {
        const QRect home =
            layout.isEmpty() ? QRect(r.topLeft(), size) : homeOn(layout, size, margin);
        if (!layout.isEmpty())
            remember(home, layout);
        return home;
    }
    QRect place(QPoint(), size);
    // Growing from 80 to 120 wide moves the left edge 40 to the left; relayout() then deals with a
    // rectangle that no longer fits its monitor.
    place.moveTopRight(r.topRight());
    return relayout(place, margin, layout);
}

} // namespace kelpling
