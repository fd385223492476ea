// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/ScreenLayout.h"

#include <QPoint>
#include <QRect>
#include <QString>

namespace kelpling {

// Where the pet's window goes, worked out from plain rectangles (the window code only applies
// the answers).
//
// Until the user drags it the pet is at home: `margin` inside the top-right corner of the main
// monitor's usable area, whatever becomes of that area or of which monitor is the main one.
// Once dragged it stays where it was dropped as long as it is wholly on a monitor. When it is
// not (a drop beside or across monitors; a monitor that went, shrank or moved) it goes to the
// nearest place that is: for a drop, the nearest place on any monitor; after a change of the
// monitors, its place relative to its monitor's top-right corner on that monitor, or on the main
// monitor when its own is gone, moved only as far as needed to be whole there.
class PetPlacement {
public:
    bool isMoved() const { return m_moved; }

    // At the start: home.
    QRect launch(const QSize& size, int margin, const ScreenLayout& layout);
    // The user dropped the window at `r`.
    QRect drop(const QRect& r, const ScreenLayout& layout);
    // The monitors or their usable areas changed, or something other than the user (the window
    // manager) moved the window to `r`.
    QRect relayout(const QRect& r, int margin, const ScreenLayout& layout);
    // The pet is drawn at a new size: at home, home for that size; elsewhere, its top-right
    // corner stays where it is.
    QRect resize(const QRect& r, const QSize& size, int margin, const ScreenLayout& layout);

private:
    void remember(const QRect& r, const ScreenLayout& layout);

    bool m_moved = false;
    // The monitor the pet was last wholly on, and its top-right corner from that monitor's
    // usable area's top-right corner.
    QString m_monitor;
    QPoint m_offset;
};

} // namespace kelpling
