// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/DayCounter.h"
#include "data/UnifiedDataManager.h"
#include "input/GlobalEventMonitor.h"
#include "pet/PetViewModel.h"
#include "style/Theme.h"
#include "support/InputFakes.h"
#include "support/TestPlatform.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

TEST(PetViewModel, GradientRowsByHour) {
    const LinearGradient night = gradientForHour(0);
    const LinearGradient morning = gradientForHour(6);
    const LinearGradient day = gradientForHour(11);
    EXPECT_EQ(morning.start, QPointF(0, 0));
    EXPECT_EQ(morning.end, QPointF(1, 1));
    EXPECT_EQ(day.start, QPointF(0.5, 0));
    EXPECT_EQ(night.colors.first(), QColor::fromRgbF(0.1f, 0.1f, 0.3f, 1.0f));
    EXPECT_EQ(day.colors.first(), namedColor(NamedColor::Blue, false, 0.7));
    struct Case {
        int hour;
        const LinearGradient& row;
    };
    // Both edges of each span are tried: morning is 6 to 10, day 11 to 17, and night runs from 18
    // through midnight to 5.
    for (const Case& c : {Case{5, night}, Case{6, morning}, Case{10, morning}, Case{11, day},
                          Case{17, day}, Case{18, night}, Case{23, night}})
        EXPECT_EQ(gradientForHour(c.hour), c.row) << c.hour;
}

TEST(PetViewModel, WheelRotationKeepsTheSignWithinPlusMinus360) {
    // The remainder keeps the sign of the input: 725 - 720 = 5, -725 gives -5, and a full turn of
    // 360 gives 0.
    for (auto [in, out] :
         {std::pair{725.0, 5.0}, {-725.0, -5.0}, {360.0, 0.0}, {-30.0, -30.0}, {359.5, 359.5}})
        EXPECT_DOUBLE_EQ(wheelRotationFor(in), out) << in;
}

namespace {
// Member order matters. The store is built from tp, and the monitor from input, tp and the store,
// so it comes last and is destroyed first. The log capture precedes the store to catch what it
// logs while starting.
struct Sources {
    TestPlatform tp{QDateTime(QDate(2024, 5, 1), QTime(14, 30))};
    LogCapture quiet;
    UnifiedDataManager store{tp.platform()};
    FakeInput input;
    GlobalEventMonitor monitor{input.platform(), tp.time, store};
};
} // namespace

TEST(PetViewModel, StartsFromItsSourcesAndFollowsThemSynchronously) {
    Sources s;
    s.store.recordKeystroke();
    s.monitor.startMonitoring(); // the pointer rests at the origin: the baseline
    s.input.pointer.location = QPointF(300, 400);
    s.tp.time.advance(100ms);      // one pointer sample
    s.input.source.scroll(0, 400); // 800 degrees

    PetViewModel vm(s.monitor, s.store, s.tp.time, s.tp.time);
    EXPECT_EQ(vm.keystrokes(), 1);
    EXPECT_EQ(vm.mousePosition(), QPointF(300, 400));
    // The straight line from the origin baseline to (300, 400): the root of 90000 + 160000 is 500.
    EXPECT_DOUBLE_EQ(vm.mouseDistance(), 500);
    // 800 degrees less two full turns of 360.
    EXPECT_DOUBLE_EQ(vm.wheelRotation(), 80);
    EXPECT_EQ(vm.timeBasedGradient(), gradientForHour(14)); // never the initial gradient

    s.store.recordKeystroke();
    EXPECT_EQ(vm.keystrokes(), 2); // before the store's call returned
}

TEST(PetViewModel, GradientRefreshesEveryMinuteAndNotAfterTheModelIsGone) {
    Sources s;
    // Set before the model exists, because its first gradient comes from the hour at construction.
    s.tp.time.setWallClock(QDateTime(QDate(2024, 5, 1), QTime(5, 59, 30)));
    auto vm = std::make_unique<PetViewModel>(s.monitor, s.store, s.tp.time, s.tp.time);
    QSignalSpy changed(vm.get(), &PetViewModel::changed);
    EXPECT_EQ(vm->timeBasedGradient(), gradientForHour(5));
    s.tp.time.advance(59s);
    // It is now 06:00:29, but the refresh is due a full minute after construction. The next
    // second, 06:00:30, brings it.
    EXPECT_EQ(vm->timeBasedGradient(), gradientForHour(5)); // up to a minute late
    s.tp.time.advance(1s);
    EXPECT_EQ(vm->timeBasedGradient(), gradientForHour(6));
    EXPECT_GE(changed.count(), 1);
    // Held by pointer so that the model can be destroyed while the clock lives on; a timer it left
    // behind would show in the count below.
    vm.reset();
    EXPECT_EQ(s.tp.time.activeTimers(), 2); // only the store's timers are left (at rest)
}

TEST(PetViewModel, NapsAfterTenMinutesWithoutInputAndWakesAtTheFirst) {
    Sources s;
    PetViewModel vm(s.monitor, s.store, s.tp.time, s.tp.time);
    const int atRest = s.tp.time.activeTimers(); // the gradient's and the store's
    EXPECT_FALSE(vm.asleep());
    vm.setNaps(true);
    // Inputs (of every kind) put the nap off: each time 10 minutes from the last one.
    const std::function<void()> inputs[] = {
        [&] { s.store.recordKeystroke(); },
        [&] { s.store.recordMouseMovement(12); },
        [&] { s.store.recordScroll(DayCounter::pixelsPerLap); }, // a whole lap
        [&] { s.store.recordMouseClick(); },
    };
    for (const auto& input : inputs) {
        s.tp.time.advance(9min);
        EXPECT_FALSE(vm.asleep());
        input();
    }
    QSignalSpy changed(&vm, &PetViewModel::changed);
    s.tp.time.advance(10min - 1s);
    EXPECT_FALSE(vm.asleep());
    s.tp.time.advance(1s);
    EXPECT_TRUE(vm.asleep());
    EXPECT_EQ(changed.count(), 1);
    // Asleep, nothing of the nap's runs: only what runs at rest anyway.
    s.tp.time.advance(5s); // the store's save tick, armed by the inputs, ends
    EXPECT_EQ(s.tp.time.activeTimers(), atRest);
    s.tp.time.advance(3h);
    EXPECT_TRUE(vm.asleep());

    changed.clear();
    s.store.recordKeystroke(); // the first input wakes it, at once
    EXPECT_FALSE(vm.asleep());
    EXPECT_GE(changed.count(), 1);
    s.tp.time.advance(10min);
    EXPECT_TRUE(vm.asleep());
}

TEST(PetViewModel, NoNapsWhenOffAndACountGoingDownIsNoInput) {
    Sources s;
    PetViewModel vm(s.monitor, s.store, s.tp.time, s.tp.time);
    s.tp.time.advance(1h);
    EXPECT_FALSE(vm.asleep()); // off by default
    vm.setNaps(true);          // the 10 minutes count from here
    s.tp.time.advance(9min);
    EXPECT_FALSE(vm.asleep());
    s.tp.time.advance(1min);
    EXPECT_TRUE(vm.asleep());
    vm.setNaps(false); // switched off: awake, and it stays so
    EXPECT_FALSE(vm.asleep());
    s.tp.time.advance(1h);
    EXPECT_FALSE(vm.asleep());

    vm.setNaps(true);
    s.store.recordKeystroke();
    s.tp.time.advance(10min);
    ASSERT_TRUE(vm.asleep());
    // A new day starts its counts at zero: that wakes nothing.
    ASSERT_EQ(vm.keystrokes(), 1);
    s.tp.time.advance(12h); // past midnight: the store rolls over
    EXPECT_EQ(vm.keystrokes(), 0);
    EXPECT_TRUE(vm.asleep());
}
