// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the pet's window goes, from tables of monitor layouts: two monitors side by side, L
// (1280 x 800 at 0,0) and R (1920 x 1080 at 1280,0), as an X screen of 3200 x 1080 split by
// RandR, and what becomes of them.
#include "pet/PetPlacement.h"
#include "platform/ScreenLayout.h"

#include <gtest/gtest.h>

#include <variant>

using namespace kelpling;

namespace {

// These are integer rectangles, whose right() and bottom() are the last pixel inside: 1279 and 799
// here. Edges worked out in the tables below use x + width and y + height instead, so 1280 and
// 800.
const QRect kL(0, 0, 1280, 800);
// Taller than L, which leaves a strip below L, from y 800 to 1080, that belongs to the screen but
// to no monitor.
const QRect kR(1280, 0, 1920, 1080);
const QSize kPet(80, 80);
constexpr int kMargin = 20;

// `primary` is an index into the list, not a name, so it has to be given again whenever the order
// or number of monitors changes.
ScreenLayout layout(std::initializer_list<ScreenLayout::Monitor> monitors, int primary = 0) {
    ScreenLayout l;
    l.monitors = monitors;
    l.primary = primary;
    return l;
}

const ScreenLayout kLR = layout({{"L", kL}, {"R", kR}});
const ScreenLayout kLRrightMain = layout({{"L", kL}, {"R", kR}}, 1);
const ScreenLayout kOnlyL = layout({{"L", kL}});

QString show(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// A rectangle belongs to the monitor that holds most of it, or to the nearest one when it touches
// none. It is then pushed into that monitor by the shortest way, keeping its size.
TEST(ScreenLayout, TheMonitorOfARectangleAndTheNearestPlaceWhollyOnOne) {
    struct Case {
        const char* what;
        QRect r;
        int monitor;
        QRect nearest;
    };
    // At x 1220 the pet has 60 columns on L and 20 on R, so it goes to L and its x becomes 1280 -
    // 80 = 1200. At x 1250 it is 30 against 50, so R takes it at 1280. Below L the overlap is with
    // R alone, whatever the height of L.
    const Case cases[] = {
        {"on L", {100, 100, 80, 80}, 0, {100, 100, 80, 80}},
        {"on R", {2500, 500, 80, 80}, 1, {2500, 500, 80, 80}},
        {"below L, where no monitor is", {600, 950, 80, 80}, 0, {600, 720, 80, 80}},
        {"below L, nearer R", {1250, 950, 80, 80}, 1, {1280, 950, 80, 80}},
        {"across, most of it on L", {1220, 360, 80, 80}, 0, {1200, 360, 80, 80}},
        {"across, most of it on R", {1250, 360, 80, 80}, 1, {1280, 360, 80, 80}},
        {"across the corner below L", {1250, 780, 80, 80}, 1, {1280, 780, 80, 80}},
        {"beyond R's right edge", {3180, 20, 80, 80}, 1, {3120, 20, 80, 80}},
        {"above everything", {500, -300, 80, 80}, 0, {500, 0, 80, 80}},
        {"far beyond R's bottom-right", {5000, 4000, 80, 80}, 1, {3120, 1000, 80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kLR.monitorFor(c.r), c.monitor);
        EXPECT_EQ(show(kLR.nearestWhollyInside(c.r)), show(c.nearest));
        // Holds since an 80 x 80 rectangle fits on either monitor; one larger than its monitor
        // could not be held wholly.
        EXPECT_TRUE(kLR.holdsWholly(kLR.nearestWhollyInside(c.r)));
    }
    // With no monitors there is no index to give, so a caller has to handle -1 before it looks
    // anything up. The rectangle comes back untouched rather than moved to 0,0.
    EXPECT_EQ(ScreenLayout().monitorFor({0, 0, 80, 80}), -1);
    EXPECT_EQ(ScreenLayout().nearestWhollyInside({5, 5, 80, 80}), QRect(5, 5, 80, 80));
}

TEST(ScreenLayout, AScreenThatShrankLeavesOnlyWhatIsThere) {
    // `xrandr --fb 1280x800`: R lies outside the screen, though it is still reported.
    EXPECT_EQ(kLR.clippedTo({0, 0, 1280, 800}), kOnlyL);
    // The main monitor gone: the first one left is the main one.
    const ScreenLayout left = kLRrightMain.clippedTo({0, 0, 1280, 800});
    // The main monitor was index 1. With one monitor left that index would point past the end of
    // the list, so it has to be reset as well as the list shortened.
    EXPECT_EQ(left.monitors.size(), 1);
    EXPECT_EQ(left.primaryMonitor()->name, QStringLiteral("L"));
    // Half of R left.
    EXPECT_EQ(kLRrightMain.clippedTo({0, 0, 2240, 1080}),
              layout({{"L", kL}, {"R", {1280, 0, 960, 1080}}}, 1));
    // The area starts at x 5000, beyond R's right edge at 3200, so no monitor keeps any part.
    EXPECT_TRUE(kLR.clippedTo({5000, 0, 10, 10}).isEmpty());
}

TEST(ScreenLayout, MovingInsideAnAreaTooSmallKeepsTheTopRightCorner) {
    // Both axes are corrected on their own: x from -50 up to 0, and y from 900 down to 800 - 80 =
    // 720.
    EXPECT_EQ(moveInside({-50, 900, 80, 80}, kL), QRect(0, 720, 80, 80));
    // A 300-wide rectangle cannot fit in 200, so its right edge is put at 200 and its left one
    // falls at -100. The top stays at 0 and the excess height hangs out below.
    EXPECT_EQ(moveInside({10, 10, 300, 300}, {0, 0, 200, 100}), QRect(-100, 0, 300, 300));
}

// A start, then one thing after another, each with where the pet must be afterwards.
TEST(PetPlacement, ThePetStaysWholeOnAMonitorThroughEveryChange) {
    struct Launch {
        ScreenLayout layout;
    };
    struct Drop {
        QRect at;
        ScreenLayout layout;
    };
    // Leads to relayout(), which is given the window's current place but, once the pet was
    // dropped, works from the remembered drop.
    struct Change { // the monitors or their work areas changed; or the window manager moved it
        ScreenLayout layout;
        QRect from; // where the window is when it happens (empty: where it was put last)
    };
    using Step = std::variant<Launch, Drop, Change>;
    // `expected` is checked after the last step only. `moved` is true in each case with a drop and
    // stays so through later changes, even when the pet had to be put elsewhere.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        QRect expected;
        bool moved;
    };
    // The rectangles are work areas, so a panel 32 high shows as a lower top edge. A pet at home
    // then sits at y 32 + 20 = 52, and at 80 under the panel of 60.
    const ScreenLayout topPanel = layout({{"L", {0, 32, 1280, 768}}, {"R", kR}});
    const ScreenLayout tallPanel = layout({{"L", {0, 60, 1280, 740}}, {"R", kR}});
    const ScreenLayout bottomPanel = layout({{"L", {0, 0, 1280, 760}}, {"R", kR}});
    // R's right edge moves from 3200 to 2280. A pet dropped at x 2500 ends at 2580, 620 short of
    // the old edge; the same 620 from the new one gives 2280 - 620 - 80 = 1580.
    const ScreenLayout smallerR = layout({{"L", kL}, {"R", {1280, 0, 1000, 600}}});
    // Distances from the top-right corner carry over to another monitor too: a pet at x 100 on L
    // ends 1100 short of L's right edge, and 3200 - 1100 - 80 gives 2020 on R.
    const ScreenLayout onlyR = layout({{"R", kR}});
    const Case cases[] = {
        {"at the start, 20 inside the main monitor's top-right",
         {Launch{kLR}},
         {1180, 20, 80, 80},
         false},
        {"at the start on R", {Launch{kLRrightMain}}, {3100, 20, 80, 80}, false},
        {"never dragged, it follows the main monitor",
         {Launch{kLR}, Change{kLRrightMain, {}}},
         {3100, 20, 80, 80},
         false},
        {"never dragged, its monitor gone",
         {Launch{kLRrightMain}, Change{kOnlyL, {}}},
         {1180, 20, 80, 80},
         false},
        {"a panel that appears after the start",
         {Launch{kLR}, Change{topPanel, {}}},
         {1180, 52, 80, 80},
         false},
        {"a panel that grows",
         {Launch{kLR}, Change{topPanel, {}}, Change{tallPanel, {}}},
         {1180, 80, 80, 80},
         false},
        {"a panel moved to the bottom",
         {Launch{topPanel}, Change{bottomPanel, {}}},
         {1180, 20, 80, 80},
         false},
        {"never dragged, the window manager pushed it",
         {Launch{topPanel}, Change{topPanel, {1180, 32, 80, 80}}},
         {1180, 52, 80, 80},
         false},
        {"dropped on R, it stays",
         {Launch{kLR}, Drop{{2500, 500, 80, 80}, kLR}},
         {2500, 500, 80, 80},
         true},
        {"dropped where no monitor is",
         {Launch{kLR}, Drop{{600, 950, 80, 80}, kLR}},
         {600, 720, 80, 80},
         true},
        {"dropped across two monitors",
         {Launch{kLR}, Drop{{1220, 360, 80, 80}, kLR}},
         {1200, 360, 80, 80},
         true},
        {"dropped, then a change that leaves it whole: it stays",
         {Launch{kLR}, Drop{{2500, 500, 80, 80}, kLR}, Change{kLRrightMain, {}},
          Change{topPanel, {}}},
         {2500, 500, 80, 80},
         true},
        {"dropped on R, R removed: the same place on the main monitor",
         {Launch{kLR}, Drop{{2500, 500, 80, 80}, kLR}, Change{kOnlyL, {}}},
         {580, 500, 80, 80},
         true},
        {"dropped low on R, R removed: as near that place as L allows",
         {Launch{kLR}, Drop{{3100, 900, 80, 80}, kLR}, Change{kOnlyL, {}}},
         {1180, 720, 80, 80},
         true},
        {"dropped on R, the screen shrank to L",
         {Launch{kLR}, Drop{{2500, 500, 80, 80}, kLR}, Change{kLR.clippedTo(kL), {}}},
         {580, 500, 80, 80},
         true},
        {"dropped on R, R got smaller: the same place from R's top-right",
         {Launch{kLR}, Drop{{2500, 500, 80, 80}, kLR}, Change{smallerR, {}}},
         {1580, 500, 80, 80},
         true},
        {"dropped on L, L removed and the main monitor is R",
         {Launch{kLR}, Drop{{100, 700, 80, 80}, kLR}, Change{onlyR, {}}},
         {2020, 700, 80, 80},
         true},
        {"dropped on R, R removed and the window manager nudged it half onto L",
         {Launch{kLR}, Drop{{3100, 20, 80, 80}, kLR}, Change{kOnlyL, {1272, 20, 80, 80}}},
         {1180, 20, 80, 80},
         true},
        {"no monitors at all: it stays where it is",
         {Launch{kLR}, Drop{{2500, 500, 80, 80}, kLR}, Change{ScreenLayout(), {}}},
         {2500, 500, 80, 80},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new one for each case, since it remembers the drop and whether the pet was moved.
        PetPlacement placement;
        QRect at;
        for (const Step& step : c.steps) {
            if (const auto* launch = std::get_if<Launch>(&step)) {
                at = placement.launch(kPet, kMargin, launch->layout);
            } else if (const auto* drop = std::get_if<Drop>(&step)) {
                at = placement.drop(drop->at, drop->layout);
            } else {
                const auto& change = std::get<Change>(step);
                // An empty `from` means the window is still where the last step put it. In the
                // nudged case `from` is 1272,20; pushing that onto L would give x 1200, while the
                // expected 1180 comes from the drop at 3100, 20 short of R's right edge.
                at = placement.relayout(change.from.isEmpty() ? at : change.from, kMargin,
                                        change.layout);
            }
        }
        EXPECT_EQ(show(at), show(c.expected));
        EXPECT_EQ(placement.isMoved(), c.moved);
    }
}

TEST(PetPlacement, ANewSizeAtHomeIsHomeForThatSizeElsewhereTheTopRightCornerStays) {
    PetPlacement placement;
    QRect at = placement.launch(kPet, kMargin, kLR);
    at = placement.resize(at, {120, 120}, 30, kLR);
    // Never dropped, so the new size and the new margin both count: the x is 1280 - 120 - 30 =
    // 1130, and the y is the margin itself.
    EXPECT_EQ(at, QRect(1280 - 150, 30, 120, 120));
    at = placement.drop({600, 400, 120, 120}, kLR);
    at = placement.resize(at, {40, 40}, 10, kLR);
    // After a drop the margin of 10 has no effect. The right edge stays at 720 and the top at 400,
    // so the smaller pet starts at x 680.
    EXPECT_EQ(at, QRect(600 + 120 - 40, 400, 40, 40));
    // Grown past L's bottom: back on L.
    at = placement.drop({600, 700, 40, 40}, kLR);
    at = placement.resize(at, {240, 240}, 60, kLR);
    // Keeping the top-right corner at 640,700 would put the bottom at 940, below L's 800. Only y
    // is corrected, to 560; the x of 400 already fits.
    EXPECT_EQ(at, QRect(640 - 240, 800 - 240, 240, 240));
}
