// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/GlobalEventMonitor.h"
#include "support/InputFakes.h"
#include "support/ManualTime.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {

// Drives a GlobalEventMonitor through fakes for its input platform, its clock and its recorder, so
// no real pointer, keyboard or delay is involved. A test sets up the fakes, calls make(), starts
// the monitor, then sends events or moves the pointer and advances the clock; the results are read
// from the recorder and from the monitor's published values. Sampling happens on a 100 ms tick, so
// moving the fake pointer has no effect until time is advanced or a motion event is sent. Another
// make() destroys the previous monitor, which leaves earlier references to it dangling.
class MonitorTest : public ::testing::Test {
protected:
    // The origin is the baseline for travel in most tests, so a first sample at (300, 400)
    // measures 500.
    void SetUp() override { input.pointer.location = {0, 0}; }
    GlobalEventMonitor& make() {
        monitor = std::make_unique<GlobalEventMonitor>(input.platform(), time, recorder);
        return *monitor;
    }
    ManualTime time{QDateTime(QDate(2024, 5, 1), QTime(12, 0))};
    FakeInput input;
    FakeRecorder recorder;
    // Declared last and therefore destroyed first, while the clock, the input and the recorder it
    // was built with still exist.
    std::unique_ptr<GlobalEventMonitor> monitor;
};

// Construction alone must install nothing and start no sampling; both wait for startMonitoring().
TEST_F(MonitorTest, StartsWithThePublishedInitialValuesAndNothingInstalled) {
    GlobalEventMonitor& m = make();
    EXPECT_EQ(m.mousePosition(), QPointF(0, 0));
    EXPECT_EQ(m.windowPosition(), QPointF(100, 100));
    EXPECT_EQ(m.scrollRotation(), 0.0);
    EXPECT_EQ(input.source.liveMonitors(), 0);
    EXPECT_FALSE(m.isSampling());
}

struct TrustCase {
    const char* name;
    bool trusted;
    // Compared as a list, so the order of installation counts as well as the kinds.
    QList<InputEventMask> installed;
};

TEST_F(MonitorTest, StartInstallsPointerKeyScrollAndClickMonitorsTheKeyOneOnlyWhenTrusted) {
    const TrustCase cases[] = {
        {"trusted",
         true,
         {InputEventKind::PointerMoved, InputEventKind::KeyDown, InputEventKind::Scroll,
          InputEventKind::Click}},
        {"untrusted",
         false,
         {InputEventKind::PointerMoved, InputEventKind::Scroll, InputEventKind::Click}},
    };
    for (const TrustCase& c : cases) {
        SCOPED_TRACE(c.name);
        input.source.trusted = c.trusted;
        // The fake's list grows with each install, so it is emptied to leave just this round's
        // entries.
        input.source.installed.clear();
        GlobalEventMonitor& m = make();
        EXPECT_EQ(m.isTrusted(), c.trusted);
        m.startMonitoring();
        EXPECT_EQ(input.source.installed, c.installed);
        EXPECT_TRUE(m.hasMouseMonitor());
        EXPECT_EQ(m.hasKeyMonitor(), c.trusted);
        EXPECT_TRUE(m.hasScrollMonitor());
        EXPECT_TRUE(m.hasClickMonitor());
        EXPECT_TRUE(m.isSampling());
        // A click counts once, whoever is trusted.
        const int before = recorder.clicks;
        InputEvent click;
        click.kind = InputEventKind::Click;
        input.source.send(click);
        // The recorder is not reset in this loop, hence the comparison with the count before. In
        // the second round it also shows that the replaced monitor no longer listens, since it
        // would add a second click.
        EXPECT_EQ(recorder.clicks, before + 1);
    }
}

// A refusal must not end the start early: the key and scroll monitors are installed although the
// pointer monitor is not.
TEST_F(MonitorTest, ARefusedMonitorLeavesItsFieldEmptyAndTheOthersWork) {
    input.source.refused = InputEventKind::PointerMoved;
    GlobalEventMonitor& m = make();
    m.startMonitoring();
    EXPECT_FALSE(m.hasMouseMonitor());
    EXPECT_TRUE(m.hasKeyMonitor());
    EXPECT_TRUE(m.hasScrollMonitor());
    input.source.keyDown();
    EXPECT_EQ(recorder.keystrokes, 1);
}

struct KeyCase {
    const char* name;
    bool trusted;
    QList<bool> repeats; // one key-down event each: is it an auto-repeat
    int counted;
};

TEST_F(MonitorTest, KeyPressesCountOnceAndAutoRepeatsNever) {
    const KeyCase cases[] = {
        {"presses", true, {false, false, false}, 3},
        {"a held key", true, {false, true, true, true, true}, 1},
        {"two held keys", true, {false, true, false, true}, 2},
        {"untrusted", false, {false, false, true}, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        input.source.trusted = c.trusted;
        // Clears the counts in place, so the recorder the next monitor is given starts from zero.
        recorder = {};
        GlobalEventMonitor& m = make();
        m.startMonitoring();
        for (bool repeat : c.repeats)
            input.source.keyDown(repeat);
        // Each event that is not a repeat counts. Two held keys send press, repeat, press, repeat
        // and give 2. Untrusted, there is no key monitor, so even the real presses give 0.
        EXPECT_EQ(recorder.keystrokes, c.counted);
        EXPECT_TRUE(recorder.movements.isEmpty());
        EXPECT_TRUE(recorder.scrolls.isEmpty());
    }
}

struct ScrollCase {
    const char* name;
    double deltaX;
    double deltaY;
    QList<double> recorded;
    double rotation;
};

// For deltas of -3 and 4 the recorded amount is 3 + 4 = 7 and the rotation 7 * 2 = 14. The
// direction is lost, so scrolling back turns the same way as scrolling forward.
TEST_F(MonitorTest, ScrollRecordsTheSumOfAbsoluteDeltasAndTurnsTwoDegreesPerUnit) {
    const ScrollCase cases[] = {
        {"both axes", -3, 4, {7}, 14},
        {"no travel", 0, 0, {}, 0},
        {"one wheel click down", 0, -1, {1}, 2},
        {"smooth, horizontal", 0.25, 0, {0.25}, 0.5},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        GlobalEventMonitor& m = make();
        QSignalSpy spy(&m, &GlobalEventMonitor::scrollRotationChanged);
        m.startMonitoring();
        input.source.scroll(c.deltaX, c.deltaY);
        EXPECT_EQ(recorder.scrolls, c.recorded);
        EXPECT_DOUBLE_EQ(m.scrollRotation(), c.rotation);
        // A scroll without travel is dropped completely: nothing is recorded and no change is
        // signalled.
        EXPECT_EQ(spy.count(), c.recorded.isEmpty() ? 0 : 1);
    }
}

TEST_F(MonitorTest, ScrollRotationKeepsGrowingPastAFullTurn) {
    GlobalEventMonitor& m = make();
    m.startMonitoring();
    for (int i = 0; i < 200; ++i)
        input.source.scroll(0, 1);
    // 200 units at two degrees each make 400. The value is not wrapped at 360, so a reader must
    // accept angles beyond a full turn.
    EXPECT_DOUBLE_EQ(m.scrollRotation(), 400);
    EXPECT_EQ(recorder.scrolls.size(), 200);
}

struct SamplingCase {
    const char* name;
    QList<QPointF> samples; // the pointer's location at each 0.1-s tick
    QList<double> recorded;
    QPointF mousePosition;
};

TEST_F(MonitorTest, TheSamplingTickCountsMovesOfMoreThanOnePointFromTheLastCountedSample) {
    // In the half-point case the baseline stays at 100 while the pointer is at 100.5 and 101,
    // since 0.5 and 1 are not more than one point. At 101.5 the distance is 1.5, which is counted
    // and moves the baseline there; 103 repeats this. Slow motion is therefore added up rather
    // than lost.
    const SamplingCase cases[] = {
        {"the first sample measures from where the pointer was at the start",
         {{300, 400}},
         {500},
         {300, 400}},
        {"a still pointer counts nothing more",
         {{300, 400}, {300, 400}, {300, 400}},
         {500},
         {300, 400}},
        {"half a point per tick: every third tick, 1.5 each",
         {{100, 0}, {100.5, 0}, {101, 0}, {101.5, 0}, {102, 0}, {102.5, 0}, {103, 0}},
         {100, 1.5, 1.5},
         {103, 0}},
        {"exactly one point is not counted", {{0, 1}, {0, 1}}, {}, {0, 0}},
        {"a path through samples", {{0, 3}, {4, 0}, {4, 0}, {4, -5}}, {3, 5, 5}, {4, -5}},
    };
    for (const SamplingCase& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        // The previous round left the pointer elsewhere. It must be back at the origin before the
        // start, because the start takes its baseline from it.
        input.pointer.location = {0, 0};
        GlobalEventMonitor& m = make();
        m.startMonitoring();
        for (const QPointF& p : c.samples) {
            input.pointer.location = p;
            const qsizetype before = recorder.movements.size();
            time.advance(99ms);
            ASSERT_EQ(recorder.movements.size(), before); // no sample before the tick
            time.advance(1ms);
        }
        // Stops the test on a wrong number of movements, so the loop below cannot index past the
        // end.
        ASSERT_EQ(recorder.movements.size(), c.recorded.size());
        for (qsizetype i = 0; i < c.recorded.size(); ++i)
            EXPECT_DOUBLE_EQ(recorder.movements[i], c.recorded[i]);
        // An uncounted sample does not move the published position either: after two samples at
        // (0, 1) it is still (0, 0).
        EXPECT_EQ(m.mousePosition(), c.mousePosition);
        EXPECT_EQ(m.lastMousePosition(), c.mousePosition);
        EXPECT_EQ(recorder.keystrokes, 0);
    }
}

TEST_F(MonitorTest, ThePointersPlaceAtTheStartOrAfterAGapAddsNoTravel) {
    // Resting at (300, 400) when the program starts: no jump from the origin is counted.
    input.pointer.location = {300, 400};
    GlobalEventMonitor& m = make();
    m.startMonitoring();
    EXPECT_EQ(m.mousePosition(), QPointF(300, 400));
    time.advance(1s);
    // Ten ticks have passed with the pointer at rest on its starting place.
    EXPECT_TRUE(recorder.movements.isEmpty());
    input.pointer.location = {300, 410};
    time.advance(100ms);
    EXPECT_EQ(recorder.movements, QList<double>{10});

    // The pointer cannot be read for a while (another display's screen), then shows up
    // elsewhere: the jump is a new baseline, not travel.
    input.pointer.readable = false;
    // Three ticks with no readable location. They drop the old baseline, so the return at (900,
    // 100) is not measured from (300, 410).
    time.advance(300ms);
    input.pointer.readable = true;
    input.pointer.location = {900, 100};
    time.advance(100ms);
    EXPECT_EQ(recorder.movements, QList<double>{10});
    EXPECT_EQ(m.mousePosition(), QPointF(900, 100));
    input.pointer.location = {900, 130};
    time.advance(100ms);
    // Travel counts again from the new baseline: 130 - 100 = 30.
    EXPECT_EQ(recorder.movements, (QList<double>{10, 30}));

    // Unreadable at the very start: the first readable sample is the baseline.
    recorder = {};
    // The first monitor ends here, and m must not be used after this line.
    monitor.reset();
    input.pointer.readable = false;
    GlobalEventMonitor& late = make();
    late.startMonitoring();
    // Empty rather than the origin, so that the first readable sample has nothing to be measured
    // from.
    EXPECT_FALSE(late.lastMousePosition());
    input.pointer.readable = true;
    time.advance(100ms);
    EXPECT_TRUE(recorder.movements.isEmpty());
    EXPECT_EQ(late.lastMousePosition(), QPointF(900, 130));
}

TEST_F(MonitorTest, SamplesAreTakenOnlyOnTheTick) {
    GlobalEventMonitor& m = make();
    m.startMonitoring();
    input.pointer.location = {30, 40};
    time.advance(99ms);
    EXPECT_TRUE(recorder.movements.isEmpty());
    time.advance(1ms);
    EXPECT_EQ(recorder.movements, QList<double>{50});
    input.pointer.location = {30, 50};
    time.advance(100ms);
    EXPECT_EQ(recorder.movements, (QList<double>{50, 10}));
    EXPECT_EQ(m.mousePosition(), QPointF(30, 50));
}

TEST_F(MonitorTest, PointerMotionPublishesTheCurrentLocationAndCountsNothing) {
    GlobalEventMonitor& m = make();
    QSignalSpy spy(&m, &GlobalEventMonitor::mousePositionChanged);
    m.startMonitoring();
    input.pointer.location = {10, 20};
    // The event is sent without a location; the monitor asks the pointer for it, which is why the
    // location is set first.
    input.source.pointerMoved();
    EXPECT_EQ(m.mousePosition(), QPointF(10, 20));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toPointF(), QPointF(10, 20));
    EXPECT_TRUE(recorder.movements.isEmpty());
    // The next tick still measures from the last counted sample, the origin.
    time.advance(100ms);
    // Had the motion event moved the baseline as well, this tick would find no distance and the
    // travel would be lost.
    ASSERT_EQ(recorder.movements.size(), 1);
    EXPECT_DOUBLE_EQ(recorder.movements[0], std::hypot(10, 20));
}

TEST_F(MonitorTest, StopRemovesEveryMonitorAndTheTimer) {
    GlobalEventMonitor& m = make();
    m.startMonitoring();
    EXPECT_EQ(input.source.liveMonitors(), 4);
    m.stopMonitoring();
    EXPECT_EQ(input.source.liveMonitors(), 0);
    EXPECT_FALSE(m.hasMouseMonitor() || m.hasKeyMonitor() || m.hasScrollMonitor());
    EXPECT_FALSE(m.isSampling());
    // No timer may be left behind, or ticks would go on sampling after the stop.
    EXPECT_EQ(time.activeTimers(), 0);
    input.pointer.location = {300, 400};
    time.advance(1s);
    input.source.keyDown();
    input.source.scroll(1, 1);
    EXPECT_EQ(recorder.keystrokes, 0);
    EXPECT_TRUE(recorder.movements.isEmpty());
    EXPECT_TRUE(recorder.scrolls.isEmpty());
}

TEST_F(MonitorTest, RestartStopsAtOnceAndStartsAgainAfterTheGap) {
    // Starts without a key monitor, so that the restart has something to gain from the changed
    // trust.
    input.source.trusted = false;
    GlobalEventMonitor& m = make();
    m.startMonitoring();
    input.pointer.location = {300, 400};
    time.advance(100ms);
    ASSERT_EQ(recorder.movements, QList<double>{500});

    input.source.trusted = true; // granted meanwhile
    // Removal is immediate, but the new start waits for 200 ms. The two advances of 199 ms and 1
    // ms pin that gap exactly.
    m.restartMonitoring();
    EXPECT_EQ(input.source.liveMonitors(), 0);
    EXPECT_FALSE(m.isSampling());
    time.advance(199ms);
    EXPECT_EQ(input.source.liveMonitors(), 0);
    time.advance(1ms);
    // Four instead of the three from before: trust is looked up again on the restart, so a
    // permission granted while running takes effect without a new monitor.
    EXPECT_EQ(input.source.liveMonitors(), 4);
    EXPECT_TRUE(m.hasKeyMonitor());
    input.source.keyDown();
    EXPECT_EQ(recorder.keystrokes, 1);
    // The last counted sample survives the restart: the resting pointer counts nothing.
    time.advance(1s);
    EXPECT_EQ(recorder.movements, QList<double>{500});
    EXPECT_EQ(m.lastMousePosition(), QPointF(300, 400));
}

TEST_F(MonitorTest, ARestartPendingWhenTheMonitorIsGoneDoesNothing) {
    make().startMonitoring();
    monitor->restartMonitoring();
    // The delayed start is still waiting here. It must be dropped with the monitor, or it would
    // run on a destroyed object.
    monitor.reset();
    const qsizetype installs = input.source.installed.size();
    time.advance(1s);
    EXPECT_EQ(input.source.installed.size(), installs);
    EXPECT_EQ(input.source.liveMonitors(), 0);
}

TEST_F(MonitorTest, ASecondStartInstallsNothingTwice) {
    GlobalEventMonitor& m = make();
    m.startMonitoring();
    m.startMonitoring();
    EXPECT_EQ(input.source.liveMonitors(), 4);
    input.source.keyDown();
    input.pointer.location = {0, 10};
    time.advance(100ms);
    // A doubled key monitor would count this single press twice.
    EXPECT_EQ(recorder.keystrokes, 1);
    EXPECT_EQ(recorder.movements, QList<double>{10});
}

struct WindowCase {
    const char* name;
    QList<AppWindowInfo> windows;
    std::optional<QRectF> screen;
    QPointF windowPosition;
};

// Frames have their origin at the bottom of the screen and the published position is measured from
// the top: screen height - y - height, so 900 - 800 - 80 = 20 for the pet and 1080 - 100 - 80 =
// 900 for the floating window in the second case.
TEST_F(MonitorTest, WindowPositionIsTheFirstVisibleFloatingWindowMeasuredFromTheTop) {
    const QRectF pet(1200, 800, 80, 80);
    const WindowCase cases[] = {
        {"the pet on a screen 900 high",
         {{true, floatingWindowLevel, pet}},
         QRectF(0, 0, 1440, 900),
         {1200, 20}},
        {"hidden and normal windows are passed over; the first floating one wins",
         {{false, floatingWindowLevel, {0, 0, 80, 80}},
          {true, normalWindowLevel, {10, 10, 500, 400}},
          {true, floatingWindowLevel, {40, 100, 80, 80}},
          {true, floatingWindowLevel, {900, 100, 80, 80}}},
         QRectF(0, 0, 1920, 1080),
         {40, 900}},
        {"no floating window",
         {{true, normalWindowLevel, pet}},
         QRectF(0, 0, 1440, 900),
         {100, 100}},
        {"no main screen", {{true, floatingWindowLevel, pet}}, std::nullopt, {100, 100}},
        {"no windows at all", {}, QRectF(0, 0, 1440, 900), {100, 100}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        input.windows.list = c.windows;
        input.windows.screen = c.screen;
        GlobalEventMonitor& m = make();
        m.updateWindowPosition();
        // With no match or no main screen the update changes nothing, and a new monitor still
        // shows its initial (100, 100).
        EXPECT_EQ(m.windowPosition(), c.windowPosition);
    }
}

TEST_F(MonitorTest, StartAndEverySamplingTickUpdateTheWindowPosition) {
    input.windows.list = {{true, floatingWindowLevel, {1200, 800, 80, 80}}};
    GlobalEventMonitor& m = make();
    QSignalSpy spy(&m, &GlobalEventMonitor::windowPositionChanged);
    m.startMonitoring();
    EXPECT_EQ(m.windowPosition(), QPointF(1200, 20));
    input.windows.list[0].frame.moveTo(600, 500); // dragged
    time.advance(100ms);
    // Moving the frame keeps its size, so the distance from the top is 900 - 500 - 80 = 320.
    EXPECT_EQ(m.windowPosition(), QPointF(600, 320));
    time.advance(500ms); // unchanged: no further notifications
    // One signal comes from the start, which leaves the initial (100, 100), and one from the drag.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(recorder.movements.isEmpty());
}

} // namespace

TEST_F(MonitorTest, ASourceThatMeasuresTravelIsCountedInsteadOfTheSamples) {
    // An input service: it reports travel itself; the samples only follow the pointer.
    input.source.refused = {};
    GlobalEventMonitor& m = make();
    m.startMonitoring();
    ASSERT_TRUE(m.hasTravelMonitor());
    input.pointer.location = {300, 400};
    time.advance(200ms);
    // Counting the samples too would add the same motion twice, once as 500 from the positions and
    // once as the reported travel.
    EXPECT_TRUE(recorder.movements.isEmpty());
    EXPECT_EQ(m.mousePosition(), QPointF(300, 400));
    InputEvent travel;
    travel.kind = InputEventKind::PointerTravel;
    travel.distance = 812.5;
    input.source.send(travel);
    // The reported distance is recorded as it is and need not match the 500 between the sampled
    // positions.
    EXPECT_EQ(recorder.movements, QList<double>{812.5});

    // The pointer's place unknown (over a native Wayland window): the pupils are told.
    QSignalSpy known(&m, &GlobalEventMonitor::pointerKnownChanged);
    input.pointer.readable = false;
    time.advance(100ms);
    EXPECT_FALSE(m.pointerKnown());
    EXPECT_EQ(m.mousePosition(), QPointF(300, 400)); // the last place seen is kept
    input.pointer.readable = true;
    time.advance(100ms);
    EXPECT_TRUE(m.pointerKnown());
    // One signal for losing the pointer and one for finding it again.
    EXPECT_EQ(known.count(), 2);
    m.stopMonitoring();
    EXPECT_FALSE(m.hasTravelMonitor());
}

TEST_F(MonitorTest, ChangesOfWhatCanBeCountedArePublished) {
    GlobalEventMonitor& m = make();
    QSignalSpy changed(&m, &GlobalEventMonitor::countingProblemChanged);
    input.source.problem = CountingProblem::ServiceMissing;
    // The handler has to be in place from construction, since this test never starts the monitor.
    ASSERT_TRUE(input.source.problemHandler);
    input.source.problemHandler();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m.countingProblem(), CountingProblem::ServiceMissing);
}

TEST_F(MonitorTest, WithASourceThatWakesItTheSamplerRunsOnlyWhileThePointerMoves) {
    // Set before the start, because this is what lets the sampler rest instead of ticking all the
    // time.
    input.source.wakes = true;
    GlobalEventMonitor& m = make();
    m.startMonitoring();
    EXPECT_TRUE(m.isSampling());
    time.advance(500ms); // five ticks without a change: rest
    EXPECT_FALSE(m.isSampling());
    EXPECT_TRUE(m.hasMouseMonitor()); // listening for the next motion
    // At rest only the once-a-second look for a pointer that a program moved.
    EXPECT_EQ(time.activeTimers(), 1);
    time.advance(10s);
    EXPECT_TRUE(recorder.movements.isEmpty());
    EXPECT_FALSE(m.isSampling());

    // Motion wakes it; while it samples no motion events are taken.
    input.pointer.location = {30, 40};
    input.source.pointerMoved();
    EXPECT_TRUE(m.isSampling());
    // The motion monitor and the sampler take turns: motion starts the sampler and gives up the
    // monitor, and rest brings the monitor back.
    EXPECT_FALSE(m.hasMouseMonitor());
    time.advance(100ms);
    input.pointer.location = {30, 50};
    time.advance(100ms);
    EXPECT_EQ(recorder.movements, (QList<double>{50, 10})); // as sampling all the time would
    time.advance(500ms);
    EXPECT_FALSE(m.isSampling());

    // A pointer moved by a program while the sampler rests (a warp, an absolute move from a
    // remote desktop) makes no motion event: within a second the sampler sees it, counts the
    // straight way from the last sample and the eyes follow.
    input.pointer.location = {130, 50};
    time.advance(1s);
    EXPECT_TRUE(m.isSampling());
    time.advance(100ms);
    // 130 - 30 = 100, measured from the last sample before the rest. The baseline must therefore
    // survive resting.
    EXPECT_EQ(recorder.movements, (QList<double>{50, 10, 100}));
    EXPECT_EQ(m.mousePosition(), QPointF(130, 50));
    time.advance(500ms);
    EXPECT_FALSE(m.isSampling());

    // A restart keeps it resting and listening.
    m.stopMonitoring();
    EXPECT_FALSE(m.hasMouseMonitor());
    m.startMonitoring();
    // A new start samples first and needs its own five unchanged ticks before it rests and listens
    // again.
    time.advance(500ms);
    EXPECT_FALSE(m.isSampling());
    EXPECT_TRUE(m.hasMouseMonitor());
}
