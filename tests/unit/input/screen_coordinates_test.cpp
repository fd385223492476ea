// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/GlobalEventMonitor.h"
#include "platform/qt/QtAppWindows.h"
#include "platform/ScreenCoordinates.h"
#include "platform/WindowSystem.h"
#include "support/InputFakes.h"
#include "support/ManualTime.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// Three screens of different sizes side by side, in Qt's top-down global coordinates.
const QRectF laptop(0, 0, 1440, 900);
// Spans x from 1440 to 4000 and y from -300 to 1140, so its top and its bottom both differ from
// the laptop's. A conversion that took the wrong screen's top or height would give a visibly wrong
// y.
const QRectF wide(1440, -300, 2560, 1440); // taller, its top above the laptop's
// Left of the laptop, so x is negative all over this screen.
const QRectF portrait(-1080, 0, 1080, 1920);

struct MainScreenCase {
    const char* name;
    QRectF mainScreen;
};

// With the laptop as main screen the origin is 0,0, and leaving out the subtraction of the main
// screen's corner would go unnoticed. The other two have corners at 1440,-300 and -1080,0, which
// bring such a mistake to light.
const MainScreenCase mainScreens[] = {
    {"the laptop is the main screen", laptop},
    {"the wide screen is the main screen", wide},
    {"the portrait screen is the main screen", portrait},
};

TEST(ScreenCoordinates, ThePointerIsMeasuredFromTheMainScreensBottomLeftCornerUpwards) {
    for (const MainScreenCase& c : mainScreens) {
        SCOPED_TRACE(c.name);
        const QRectF& m = c.mainScreen;
        // QRectF's bottom is exactly y + height, without the off-by-one of the integer QRect, so
        // the corners can be compared exactly: the laptop's 0,900 becomes 0,0.
        EXPECT_EQ(toBottomLeft(m.bottomLeft(), m), QPointF(0, 0));
        EXPECT_EQ(toBottomLeft(m.topLeft(), m), QPointF(0, m.height()));
        EXPECT_EQ(toBottomLeft(m.topRight(), m), QPointF(m.width(), m.height()));
        // A point on another screen keeps its distances to the main screen's corner.
        const QPointF elsewhere(wide.x() + 100, wide.y() + 40);
        // The point is 1540,-260 in Qt's coordinates. With the laptop as main screen it becomes
        // 1540,1160 (900 + 260), and with the portrait screen 2620,2180. Values beyond the main
        // screen's size are valid and must not be clamped.
        EXPECT_EQ(toBottomLeft(elsewhere, m),
                  QPointF(elsewhere.x() - m.x(), m.bottom() - elsewhere.y()));
        // The pet turns a pointer back into top-down coordinates with the main screen's
        // height alone: that lands on Qt's coordinates relative to the main screen.
        const QPointF p = toBottomLeft(elsewhere, m);
        // With the wide screen as main, p is 100,1400 and 1440 - 1400 gives 40, which is the
        // 100,40 the point was built from.
        EXPECT_EQ(QPointF(p.x(), m.height() - p.y()), elsewhere - m.topLeft());
    }
}

TEST(ScreenCoordinates, ThePetWindowOnAnyScreenComesBackTopDownFromTheMainScreensTop) {
    // The pet 20 points inside the top-right corner of each screen in turn.
    const QRectF screens[] = {laptop, wide, portrait};
    for (const MainScreenCase& c : mainScreens) {
        for (const QRectF& s : screens) {
            SCOPED_TRACE(c.name);
            const QRectF pet(s.right() - 100, s.top() + 20, 80, 80);
            // The input frame is top-down and the described one bottom-up, measured from the main
            // screen; only the position changes, not the size.
            const QList<AppWindowInfo> described = QtAppWindows::describe(
                {{true, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint, pet}},
                c.mainScreen);
            ASSERT_EQ(described.size(), 1);
            EXPECT_EQ(described[0].level, floatingWindowLevel);
            EXPECT_EQ(described[0].frame.size(), pet.size());

            ManualTime time(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
            FakeInput input;
            FakeRecorder recorder;
            input.windows.list = described;
            // The main screen expressed in its own bottom-up coordinates: origin 0,0 and its full
            // size. It has to match the coordinates of the window list, because the monitor needs
            // its height to turn the frame round again.
            input.windows.screen = toBottomLeft(c.mainScreen, c.mainScreen);
            GlobalEventMonitor monitor(input.platform(), time, recorder);
            monitor.updateWindowPosition();
            // For a pet on the laptop with the wide screen as main, 1340,20 less 1440,-300 gives
            // -100,320: left of the main screen's corner and below its top.
            EXPECT_EQ(monitor.windowPosition(), pet.topLeft() - c.mainScreen.topLeft());
        }
    }
}

TEST(ScreenCoordinates, OnlyWindowsThatStayOnTopAreAtTheFloatingLevel) {
    EXPECT_EQ(QtAppWindows::levelOf(Qt::Window), normalWindowLevel);
    // Being a frameless tool window is not enough; the stay-on-top hint alone decides the level.
    EXPECT_EQ(QtAppWindows::levelOf(Qt::Tool | Qt::FramelessWindowHint), normalWindowLevel);
    EXPECT_EQ(QtAppWindows::levelOf(Qt::Tool | Qt::WindowStaysOnTopHint), floatingWindowLevel);
    EXPECT_EQ(QtAppWindows::levelOf(Qt::Window | Qt::WindowStaysOnTopHint), floatingWindowLevel);
}

TEST(ScreenCoordinates, QtWindowsAreListedInOrderWithVisibilityLevelAndFrame) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRectF main(screen->geometry());
    const WindowSystem qtAnswers; // the stand-in: Qt's own idea of where windows are
    QtAppWindows qtWindows(qtAnswers);
    ASSERT_TRUE(qtWindows.mainScreenFrame().has_value());
    EXPECT_EQ(*qtWindows.mainScreenFrame(), QRectF(0, 0, main.width(), main.height()));

    // Never shown, yet still expected in the list, as invisible. It is created before the pet and
    // so comes first.
    QWindow ordinary;
    ordinary.setGeometry(10, 10, 200, 100);
    QWindow pet;
    pet.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    pet.setGeometry(int(main.width()) - 100, 20, 80, 80);
    pet.show();

    const QList<AppWindowInfo> windows = qtWindows.windows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_FALSE(windows[0].visible);
    EXPECT_EQ(windows[0].level, normalWindowLevel);
    EXPECT_TRUE(windows[1].visible);
    EXPECT_EQ(windows[1].level, floatingWindowLevel);
    // The y of a bottom-up frame is its lower edge: 20 down from the top plus the height of 80. On
    // a screen 600 high that is 500.
    EXPECT_EQ(windows[1].frame, QRectF(main.width() - 100, main.height() - 20 - 80, 80, 80));

    ManualTime time(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    FakeInput input;
    FakeRecorder recorder;
    InputPlatform platform = input.platform();
    // Only the window source is replaced; everything else the monitor gets still comes from the
    // fakes.
    platform.windows = &qtWindows;
    GlobalEventMonitor monitor(platform, time, recorder);
    monitor.updateWindowPosition();
    EXPECT_EQ(monitor.windowPosition(), QPointF(main.width() - 100, 20));
}

} // namespace
