// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an Xvfb display of its own, with xdotool typing, moving the pointer
// and turning the wheel; the counts are read back from the activity files.
#include "data/ActivityRecords.h"
#include "support/SavedCounts.h"
#include "support/TestPlatform.h"
#include "support/XvfbDisplay.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kelpling;
using namespace kelpling::test;

namespace {

constexpr int kWait = 20000; // ms; generous for a loaded machine, never a measured time
constexpr int kScreenHeight = 1024;

class InputEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"Xvfb", "xdotool", "xset"}) {
            if (findProgram(QString::fromLatin1(tool)).isEmpty()) {
                s_skip = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
                return;
            }
        }
        s_display = std::make_unique<XvfbDisplay>(QSize(1280, kScreenHeight));
        if (!s_display->isRunning())
            s_skip = s_display->error();
        // Relative moves as a mouse makes them, without the server's acceleration, so a
        // path's length is known.
        else if (s_display->run(QStringLiteral("xset"), {QStringLiteral("m"), QStringLiteral("1"),
                                                         QStringLiteral("1")}) != 0)
            s_skip = QStringLiteral("xset cannot turn the pointer's acceleration off");
    }
    static void TearDownTestSuite() { s_display.reset(); }

    void SetUp() override {
        if (!s_skip.isEmpty())
            GTEST_SKIP() << qPrintable(s_skip);
    }

    static XvfbDisplay& display() { return *s_display; }

    static void xdotool(const QStringList& arguments) {
        ASSERT_EQ(display().run(QStringLiteral("xdotool"), arguments), 0)
            << qPrintable(arguments.mid(0, 6).join(' '));
    }

    // Starts the program with the pointer resting at (x, y) top-down, and waits until its
    // monitors are installed (the pointer is nudged until travel is counted). Answers the
    // travel counted by then: whole nudges only, never the jump from the screen's corner
    // to where the pointer rested at the start.
    double startProgram(ProgramUnderTest& program, int x, int y) {
        xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
        QString error;
        if (!program.start(&error)) {
            ADD_FAILURE() << qPrintable(error);
            return 0;
        }
        m_store = program.dataHome() + QStringLiteral("/Kelpling");
        const bool counting = nudgePointerUntil(
            display(), [this] { return today().mouseDistance > 0; }, kWait);
        EXPECT_TRUE(counting) << program.output().constData();
        const double travelled = settledDistance();
        EXPECT_EQ(std::fmod(travelled, 10.0), 0) << travelled;
        return travelled;
    }

    // The travel once the samples have caught up with a resting pointer.
    double settledDistance() const {
        double last = -1;
        waitUntil(
            [&] {
                const double now = today().mouseDistance;
                const bool settled = now == last;
                last = now;
                QThread::msleep(300);
                return settled;
            },
            kWait);
        return last;
    }

    // Today's counts so far, from the hourly file (rewritten on every counted event).
    HourlyActivityMetrics today() const {
        return savedHourlyTotals(m_store + QStringLiteral("/hourly_activity.json"))
            .value_or(HourlyActivityMetrics{});
    }

    // Today's record in the history file (written by the 5-s save tick).
    std::optional<DailyActivityData> savedToday() const {
        QFile file(m_store + QStringLiteral("/activity_history.json"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const auto history = decodeHistory(file.readAll());
        if (!history)
            return std::nullopt;
        const QString key = dayKey(QDateTime::currentDateTime());
        for (const DailyActivityData& d : *history) {
            if (d.id == key)
                return d;
        }
        return std::nullopt;
    }

    bool waitForKeystrokes(qint64 atLeast) {
        return waitUntil([&] { return today().keystrokes >= atLeast; }, kWait);
    }
    bool waitForLaps(qint64 atLeast) {
        return waitUntil([&] { return today().scrollLaps >= atLeast; }, kWait);
    }
    bool waitForDistance(double total) {
        return waitUntil([&] { return std::abs(today().mouseDistance - total) < 0.001; }, kWait);
    }

    // `count` clicks of `button`, 1 ms apart.
    static QStringList clicks(int button, int count) {
        return {QStringLiteral("click"),   QStringLiteral("--repeat"), QString::number(count),
                QStringLiteral("--delay"), QStringLiteral("1"),        QString::number(button)};
    }

    // A straight stretch from the current position, in `steps` relative moves of (dx, dy)
    // each, 10 ms apart, as a mouse makes them; every sample taken on the way lies on the
    // line, so the sampled length is the stretch's length.
    static QStringList stretch(int dx, int dy, int steps) {
        QStringList a;
        for (int i = 1; i <= steps; ++i)
            a << QStringLiteral("mousemove_relative") << QStringLiteral("--") << QString::number(dx)
              << QString::number(dy) << QStringLiteral("sleep") << QStringLiteral("0.01");
        return a;
    }

    inline static std::unique_ptr<XvfbDisplay> s_display;
    inline static QString s_skip;
    QString m_store;
};

TEST_F(InputEndToEnd, KeysPointerTravelAndWheelClicksAreCountedAndSaved) {
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), display());
    // The start counts no travel but the nudges: never the jump from the screen's corner
    // to where the pointer rests (200, 300).
    const double first = startProgram(program, 200, 300);
    ASSERT_GT(first, 0);
    EXPECT_EQ(today().keystrokes, 0);

    // 40 typed keys count 40; upper-case letters typed with Shift count once each, and so
    // does Ctrl+Alt+Y: a modifier is no key press of its own.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
             QStringLiteral("kelplingcountseverykeypressontheseconds1")});
    ASSERT_TRUE(waitForKeystrokes(40)) << program.output().constData();
    EXPECT_EQ(today().keystrokes, 40);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
             QStringLiteral("ABCDE")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+y")});
    ASSERT_TRUE(waitForKeystrokes(46));
    EXPECT_EQ(today().keystrokes, 46);

    // A key held for 2 s with auto-repeat on counts once. The press after it arrives
    // later on the same connection, so once it is counted every repeat has been seen.
    ASSERT_EQ(display().run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("on")}),
              0);
    xdotool({QStringLiteral("keydown"), QStringLiteral("x"), QStringLiteral("sleep"),
             QStringLiteral("2"), QStringLiteral("keyup"), QStringLiteral("x"),
             QStringLiteral("key"), QStringLiteral("y")});
    ASSERT_TRUE(waitForKeystrokes(48));
    EXPECT_EQ(today().keystrokes, 48);

    // A pointer path of three straight stretches: 500 to the right, 300 down, 500 down-left.
    // The sampler wakes at the first motion and rests once the pointer is still.
    double travelled = first;
    xdotool(stretch(10, 0, 50));
    travelled += 500;
    ASSERT_TRUE(waitForDistance(travelled)) << today().mouseDistance << " != " << travelled;
    xdotool(stretch(0, 3, 100));
    travelled += 300;
    ASSERT_TRUE(waitForDistance(travelled)) << today().mouseDistance << " != " << travelled;
    xdotool(stretch(-4, 3, 100));
    travelled += 500;
    ASSERT_TRUE(waitForDistance(travelled)) << today().mouseDistance << " != " << travelled;
    // A program moving the pointer (an absolute move, 300 to the right) makes no motion
    // event: the resting sampler's look, once a second, sees it and counts the straight way,
    // with no other input.
    settledDistance(); // the sampler has rested
    xdotool({QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("900")});
    travelled += 300;
    ASSERT_TRUE(waitForDistance(travelled)) << today().mouseDistance << " != " << travelled;
    xdotool({QStringLiteral("key"), QStringLiteral("y")});
    ASSERT_TRUE(waitForKeystrokes(49));

    // Wheel clicks: one unit of travel each, 1000 units a lap. 2999 clicks on both axes
    // make 2 laps; the key press after them shows that all of them have been read.
    QStringList wheel = clicks(4, 1000);
    wheel << clicks(5, 1000) << clicks(6, 500) << clicks(7, 499);
    wheel << QStringLiteral("key") << QStringLiteral("y");
    xdotool(wheel);
    ASSERT_TRUE(waitForKeystrokes(50));
    EXPECT_EQ(today().scrollLaps, 2);
    xdotool(clicks(5, 1)); // the 3000th unit completes the third lap
    ASSERT_TRUE(waitForLaps(3));
    EXPECT_EQ(today().scrollLaps, 3);
    EXPECT_EQ(today().mouseClicks, 0); // a wheel turn is no click

    // Seven clicks of the left, right and middle buttons (on the desktop, away from the
    // pet) count once each; the key press after them shows that all were read.
    QStringList buttons = clicks(1, 4);
    buttons << clicks(3, 2) << clicks(2, 1) << QStringLiteral("key") << QStringLiteral("y");
    xdotool(buttons);
    ASSERT_TRUE(waitForKeystrokes(51));
    EXPECT_EQ(today().mouseClicks, 7);
    EXPECT_EQ(today().keystrokes, 51);

    // The save tick writes the same numbers into the history file.
    std::optional<DailyActivityData> saved;
    ASSERT_TRUE(waitUntil(
        [&] {
            saved = savedToday();
            return saved && saved->keystrokes == 51;
        },
        kWait));
    EXPECT_EQ(saved->scrollLaps, 3);
    EXPECT_EQ(saved->mouseClicks, 7);
    EXPECT_NEAR(saved->mouseDistance, travelled, travelled * 0.01);
    EXPECT_EQ(saved->mouseDistance, today().mouseDistance);

    EXPECT_TRUE(program.stop()) << program.output().constData();
    // Both exports carry them.
    QByteArray csv, json;
    ASSERT_EQ(
        program.runAnotherCopy(&csv, 20000, {QStringLiteral("--export"), QStringLiteral("csv")}),
        0);
    EXPECT_TRUE(csv.startsWith("date,keystrokes,mouseDistance,scrollLaps,mouseClicks\r\n"));
    EXPECT_TRUE(csv.contains(",51,")) << csv.constData();
    EXPECT_TRUE(csv.trimmed().endsWith(",3,7")) << csv.constData();
    ASSERT_EQ(
        program.runAnotherCopy(&json, 20000, {QStringLiteral("--export"), QStringLiteral("json")}),
        0);
    EXPECT_TRUE(json.contains("\"mouseClicks\": 7")) << json.constData();
}

TEST_F(InputEndToEnd, WithoutXInput22KeyPressesAreNotCountedButPointerAndWheelAre) {
    ProgramUnderTest program(
        QStringLiteral(KELPLING_BINARY), display(),
        {QStringLiteral("LD_PRELOAD=") + QStringLiteral(XI_VERSION_2_0_LIBRARY)});
    const double first = startProgram(program, 640, 512);
    ASSERT_GT(first, 0);

    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
             QStringLiteral("tenkeys123")});
    xdotool(stretch(-10, 0, 30));
    ASSERT_TRUE(waitForDistance(first + 300));
    // The wheel clicks come after the keys: once the lap is counted, the keys were read.
    xdotool(clicks(4, 1000));
    ASSERT_TRUE(waitForLaps(1)) << program.output().constData();
    EXPECT_EQ(today().keystrokes, 0);
    EXPECT_EQ(today().scrollLaps, 1);

    EXPECT_TRUE(program.stop()) << program.output().constData();
}

} // namespace
