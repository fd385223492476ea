// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common/Popover.h"

#include <gtest/gtest.h>

using namespace kelpling;

// Runs placePopover over a table of anchors on one 800 by 600 screen, then once on a screen with
// another origin. The frame must touch the anchor on the chosen side and be centred on it along
// the other axis, unless a screen edge pushes it back.
TEST(PopoverPlacement, OpensOnThePreferredSideAndFlipsAtTheScreenEdge) {
    const QRect screen(0, 0, 800, 600);
    const QSize size(200, 100);
    const int inset = Popover::arrowInset;
    struct Case {
        const char* name;
        QRect anchor;
        PopoverEdge preferred;
        PopoverPlacement expected;
    };
    // First case: x = 100 + 13 = 113, the anchor's centre is y = 200 + 7 = 207, and the top is 207
    // - 50 = 157.
    const Case cases[] = {
        {"room on the right",
         QRect(100, 200, 13, 14),
         PopoverEdge::Right,
         {QRect(113, 157, 200, 100), PopoverEdge::Right, 50}},
        {"flips to the left",
         QRect(700, 200, 13, 14),
         PopoverEdge::Right,
         {QRect(500, 157, 200, 100), PopoverEdge::Left, 50}},
        {"preferred left, flips right",
         QRect(50, 200, 13, 14),
         PopoverEdge::Left,
         {QRect(63, 157, 200, 100), PopoverEdge::Right, 50}},
        {"neither side fits: roomier side, kept on screen",
         QRect(250, 200, 400, 14),
         PopoverEdge::Right,
         {QRect(50, 157, 200, 100), PopoverEdge::Left, 50}},
        // Near the top the frame is pushed down and the arrow follows the anchor.
        {"pushed down from the top",
         QRect(100, 5, 13, 14),
         PopoverEdge::Right,
         {QRect(113, 0, 200, 100), PopoverEdge::Right, inset}},
        {"pushed up from the bottom",
         QRect(100, 560, 13, 14),
         PopoverEdge::Right,
         {QRect(113, 500, 200, 100), PopoverEdge::Right, 67}},
        {"below, flipped above",
         QRect(300, 550, 40, 20),
         PopoverEdge::Bottom,
         {QRect(220, 450, 200, 100), PopoverEdge::Top, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PopoverPlacement p = placePopover(c.anchor, size, screen, c.preferred, inset);
        EXPECT_EQ(p.frame, c.expected.frame);
        EXPECT_EQ(p.edge, c.expected.edge);
        // The offset runs from the frame's top or left edge to the anchor's centre. Pushed up from
        // 517 to 500, the frame has it at 567 - 500 = 67.
        EXPECT_EQ(p.arrowOffset, c.expected.arrowOffset);
        EXPECT_TRUE(screen.contains(p.frame));
    }
    // On a screen that is not at the origin.
    const PopoverPlacement second = placePopover(
        QRect(1590, 300, 13, 13), size, QRect(800, 0, 1000, 700), PopoverEdge::Right, inset);
    // The right side would end at 1603 + 200 = 1803, past the screen's edge at 800 + 1000 = 1800.
    EXPECT_EQ(second.edge, PopoverEdge::Left);
    EXPECT_EQ(second.frame.right(), 1589);
}
