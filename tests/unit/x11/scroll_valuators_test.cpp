// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/x11/ScrollValuators.h"

#include <gtest/gtest.h>

using namespace kelpling;

namespace {

// Checks how wheel buttons and scroll valuators turn into travel counted in wheel clicks, where up
// and left are positive. Each test walks a table of cases and names the current one with
// SCOPED_TRACE, so a failure tells which row broke. Buttons need no state, while a ScrollValuators
// object is fed its events in order.
struct ButtonCase {
    int button;
    QPointF travel;
};

TEST(WheelButtons, ButtonsFourToSevenAreOneScrollUnitEach) {
    const ButtonCase cases[] = {
        {4, {0, 1}}, {5, {0, -1}}, {6, {1, 0}}, {7, {-1, 0}}, {1, {0, 0}}, {3, {0, 0}}, {8, {0, 0}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(wheelButtonTravel(c.button), c.travel);
    }
}

struct ValuatorCase {
    const char* name;
    QList<ScrollAxis> axes;
    // One inner list per event, holding pairs of valuator number and value.
    QList<QList<std::pair<int, double>>> events;
    QList<QPointF> travel; // one per event
};

TEST(ScrollValuators, OneIncrementOfValuatorTravelIsOneWheelClick) {
    // Valuator number, whether horizontal, increment, whether relative, and the starting position.
    // Travel is the change divided by the increment with the sign turned: 240 / 120 gives -2.
    const ScrollAxis vertical120{3, false, 120, true, 0};
    const ScrollAxis horizontal15{2, true, 15, true, 0};
    const ValuatorCase cases[] = {
        {"relative vertical axis, two clicks down", {vertical120}, {{{3, 240}}}, {{0, -2}}},
        {"a fraction of a click up", {vertical120}, {{{3, -30}}}, {{0, 0.25}}},
        {"both axes in one event; pointer valuators ignored",
         {horizontal15, vertical120},
         {{{0, 17}, {1, -4}, {2, -15}, {3, 60}}},
         {{1, -0.5}}},
        {"inverted scrolling has a negative increment",
         {{3, false, -120, true, 0}},
         {{{3, 120}}},
         {{0, 1}}},
        {"an absolute axis reports positions: travel from the last one",
         {{3, false, 10, false, 100}},
         {{{3, 130}}, {{3, 125}}, {{3, 125}}},
         {{0, -3}, {0, 0.5}, {0, 0}}},
        {"an axis without an increment is not read",
         {{3, false, 0, true, 0}},
         {{{3, 50}}},
         {{0, 0}}},
    };
    for (const ValuatorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One object for the whole case, since an absolute axis remembers its last position: from
        // 100, 130 gives -3, then 125 gives 0.5.
        ScrollValuators valuators(c.axes);
        ASSERT_EQ(c.events.size(), c.travel.size());
        for (qsizetype i = 0; i < c.events.size(); ++i)
            EXPECT_EQ(valuators.travel(c.events[i]), c.travel[i]);
    }
}

// A zero increment cannot be divided by, so a device with only such an axis counts as having none.
TEST(ScrollValuators, ADeviceWithoutUsableScrollAxesHasNone) {
    EXPECT_TRUE(ScrollValuators().isEmpty());
    EXPECT_TRUE(ScrollValuators({{3, false, 0, true, 0}}).isEmpty());
    EXPECT_FALSE(ScrollValuators({{2, true, 15, true, 0}, {3, false, 15, true, 0}}).isEmpty());
}

} // namespace
