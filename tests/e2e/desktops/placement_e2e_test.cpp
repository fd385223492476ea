// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the real program keeps its pet while the desktop changes under it: RandR monitors that
// come, go and change roles on one X screen that also shrinks, drops beside and across monitors
// and after the pointer rested mid-drag (without a window manager and under openbox), and an Xfce
// panel that starts after the program, grows and moves (under xfwm4). The popover, and the
// profile center, open on the pet's monitor.
// One display and one start per desktop; each change is walked in turn, and how long the pet took
// to be whole on a monitor again is printed.
#include "support/desktop/ScreenDriver.h"
#include "support/desktop/WindowManager.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace kelpling;
using namespace kelpling::test;

namespace {

const QSize kPet(80, 80);
// One X screen of 3200 x 1080 split by RandR into L (1280 x 800) and R (1920 x 1080) beside it.
const QSize kWide(3200, 1080);
const QRect kL(0, 0, 1280, 800);
const QRect kR(1280, 0, 1920, 1080);
// Longer than the program waits before it counts a drag as ended or places the pet after a
// change: a place seen this long after the pet got there is where it stays.
constexpr int kStillMs = 800;

struct Monitor {
    const char* name;
    QRect area;
};

// The monitor wholly holding `r`, or null.
const Monitor* holder(const QList<Monitor>& monitors, const QRect& r) {
    for (const Monitor& m : monitors)
        if (m.area.contains(r))
            return &m;
    return nullptr;
}

QString show(const std::optional<QRect>& r) {
    return r ? QStringLiteral("%1,%2 %3x%4")
                   .arg(r->x())
                   .arg(r->y())
                   .arg(r->width())
                   .arg(r->height())
             : QStringLiteral("(none)");
}

class PetOnMonitors : public DesktopTest, public ::testing::WithParamInterface<const char*> {
protected:
    bool xrandr(const QStringList& arguments) {
        QByteArray out;
        const int status = m_display->run(QStringLiteral("xrandr"), arguments, &out);
        // Shrinking the screen ends in an error once the screen is smaller than the output's
        // mode; the screen has shrunk all the same.
        return status == 0 || arguments.value(0) == QLatin1String("--fb");
    }
    bool setMonitor(const char* name, const QRect& r, const char* output) {
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(r.width())
                                     .arg(r.width() * 254 / 960)
                                     .arg(r.height())
                                     .arg(r.height() * 254 / 960)
                                     .arg(r.x())
                                     .arg(r.y());
        return xrandr({QStringLiteral("--setmonitor"), QString::fromLatin1(name), geometry,
                       QString::fromLatin1(output)});
    }
    bool delMonitor(const char* name) {
        return xrandr({QStringLiteral("--delmonitor"), QString::fromLatin1(name)});
    }
    // The main monitor is the one that holds the screen's only output.
    bool mainIs(const char* name) {
        const bool left = qstrcmp(name, "L") == 0;
        return delMonitor("L") && delMonitor("R") &&
               setMonitor(left ? "L" : "R", left ? kL : kR, "screen") &&
               setMonitor(left ? "R" : "L", left ? kR : kL, "none");
    }

    std::optional<QRect> pet() const { return m_screen->x11().windowOnScreen(kPet); }

    // Presses on the pet, moves the pointer so the pet's top-left corner goes to `to` and lets
    // go, as a user drags it. With `pauseAt`, the way leads there first, and the pointer rests
    // there for `pauseMs` with the button held.
    void drag(QPoint to, std::optional<QPoint> pauseAt = {}, int pauseMs = 0) {
        const std::optional<QRect> from = pet();
        ASSERT_TRUE(from);
        const QPoint grip(40, 40);
        m_screen->moveTo(from->topLeft() + grip);
        QThread::msleep(100);
        m_screen->xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QPoint at = from->topLeft();
        const auto go = [&](QPoint end) {
            for (int step = 1; step <= 8; ++step) {
                QThread::msleep(40);
                m_screen->moveTo(at + grip + (end - at) * step / 8);
            }
            at = end;
        };
        if (pauseAt) {
            go(*pauseAt);
            QThread::msleep(pauseMs);
        }
        go(to);
        QThread::msleep(100);
        m_screen->xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    // Waits until the pet is wholly on one of `monitors` (at `exact` when given) and stays
    // there; prints how long that took. Answers the monitor.
    const Monitor* waitWhole(const char* what, const QList<Monitor>& monitors,
                             std::optional<QRect> exact) {
        QElapsedTimer clock;
        clock.start();
        const auto placed = [&] {
            const std::optional<QRect> r = pet();
            return r && holder(monitors, *r) && (!exact || *r == *exact);
        };
        const bool got = waitUntil(placed, kScreenWaitMs);
        const qint64 took = clock.elapsed();
        QThread::msleep(kStillMs);
        EXPECT_TRUE(got && placed()) << what << ": the pet is at " << qPrintable(show(pet()));
        std::printf("[placement] %-10s %-44s whole on a monitor after %lld ms\n",
                    GetParam()[0] ? GetParam() : "no wm", what, static_cast<long long>(took));
        std::fflush(stdout);
        const std::optional<QRect> r = pet();
        return r ? holder(monitors, *r) : nullptr;
    }

    // Rests the pointer on the pet: the popover opens inside the pet's monitor. Then the
    // pointer leaves and the popover closes.
    void checkPopover(const char* what, const Monitor& monitor) {
        const std::optional<QRect> at = pet();
        ASSERT_TRUE(at);
        // Away from both, on the same monitor.
        const QPoint away = at->center().x() > monitor.area.center().x()
                                ? monitor.area.topLeft() + QPoint(5, monitor.area.height() - 5)
                                : monitor.area.topRight() + QPoint(-5, monitor.area.height() - 5);
        // From elsewhere: a pointer still on the pet since the drop enters nothing.
        m_screen->moveTo(away);
        QThread::msleep(100);
        m_screen->moveTo(at->center());
        std::optional<QRect> popover;
        waitUntil(
            [&] {
                for (const QRect& r : m_screen->x11().windowsOnScreen())
                    if (r != *at && r.width() > 100 && r.height() > 100)
                        popover = r;
                return popover.has_value();
            },
            kScreenWaitMs);
        ASSERT_TRUE(popover) << what << ": no popover beside the pet at " << qPrintable(show(at));
        EXPECT_TRUE(monitor.area.contains(*popover))
            << what << ": the popover at " << qPrintable(show(popover)) << " is not inside "
            << monitor.name;
        m_screen->moveTo(away);
        EXPECT_TRUE(
            waitUntil([&] { return m_screen->x11().windowsOnScreen().size() == 1; }, kScreenWaitMs))
            << what << ": the popover stays open";
    }
};

TEST_P(PetOnMonitors, ThePetIsWholeOnAMonitorAfterEveryChangeAndItsPopoverOpensThere) {
    for (const char* tool : {"xrandr", GetParam()[0] ? GetParam() : "xrandr"})
        if (findProgram(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    startDisplay(QStringLiteral("placement_") +
                     QString::fromLatin1(GetParam()[0] ? GetParam() : "nowm"),
                 kWide);
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(setMonitor("L", kL, "screen") && setMonitor("R", kR, "none"));
    ASSERT_TRUE(xrandr(
        {QStringLiteral("--output"), QStringLiteral("screen"), QStringLiteral("--primary")}));
    std::unique_ptr<WindowManager> wm;
    if (GetParam()[0]) {
        wm = std::make_unique<WindowManager>(*m_display, QString::fromLatin1(GetParam()));
        ASSERT_TRUE(wm->error().isEmpty()) << qPrintable(wm->error());
    }
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    m_screen->moveTo({100, 700});
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);

    const QList<Monitor> both = {{"L", kL}, {"R", kR}};
    const QList<Monitor> left = {{"L", kL}};
    struct Step {
        const char* what;
        std::function<void()> act;
        QList<Monitor> monitors; // the monitors afterwards
        std::optional<QRect> exact;
    };
    const Step steps[] = {
        {"at the start, 20 inside L's top-right", [] {}, both, QRect(1180, 20, 80, 80)},
        {"the main monitor is now R", [&] { ASSERT_TRUE(mainIs("R")); }, both,
         QRect(3100, 20, 80, 80)},
        {"the main monitor is L again", [&] { ASSERT_TRUE(mainIs("L")); }, both,
         QRect(1180, 20, 80, 80)},
        {"dropped below L, where no monitor is",
         [&] {
             drag({600, 950});
         },
         both,
         {}},
        {"dropped across L and R",
         [&] {
             drag({1230, 400});
         },
         both,
         {}},
        // Longer than a drag the window manager carries needs to count as ended, had the
        // button been let go.
        {"held still mid-drag, dropped below L",
         [&] {
             drag({600, 950}, QPoint(900, 300), 600);
         },
         both,
         {}},
        {"dropped on R",
         [&] {
             drag({2900, 900});
         },
         both,
         {}},
        {"R removed", [&] { ASSERT_TRUE(delMonitor("R")); }, left, {}},
        {"R back", [&] { ASSERT_TRUE(setMonitor("R", kR, "none")); }, both, {}},
        {"dropped on R again",
         [&] {
             drag({2500, 500});
         },
         both,
         {}},
        {"the screen shrunk to L",
         [&] {
             ASSERT_TRUE(xrandr({QStringLiteral("--fb"), QStringLiteral("1280x800")}));
         },
         left,
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        if (HasFatalFailure())
            break;
        const Monitor* monitor = waitWhole(step.what, step.monitors, step.exact);
        if (!monitor)
            continue;
        if (qstrcmp(step.what, "dropped on R") == 0) {
            EXPECT_STREQ(monitor->name, "R"); // a place that shows the whole pet is kept
        }
        if (qstrcmp(step.what, "held still mid-drag, dropped below L") == 0) {
            // Where it was let go, moved up onto L: not back where the pointer rested.
            const std::optional<QRect> r = pet();
            EXPECT_TRUE(r && r->bottom() == kL.bottom() && qAbs(r->x() - 600) <= 40)
                << "the pet is at " << qPrintable(show(r));
        }
        checkPopover(step.what, *monitor);
        if (qstrcmp(step.what, "dropped on R again") == 0 && !HasFatalFailure()) {
            // A second start shows the profile center: on the pet's monitor, not the main one.
            QByteArray output;
            EXPECT_EQ(program.runAnotherCopy(&output), 0) << output.constData();
            std::optional<QRect> profile;
            EXPECT_TRUE(waitUntil(
                [&] {
                    return (profile = m_screen->x11().windowOnScreen(kProfileSize)) &&
                           kR.contains(*profile);
                },
                kScreenWaitMs))
                << "the profile center at " << qPrintable(show(profile));
            m_screen->x11().closeWindows(kProfileSize);
            EXPECT_TRUE(waitUntil(
                [&] { return m_screen->x11().viewableWindows(kProfileSize) == 0; }, kScreenWaitMs));
        }
    }
    m_screen->keep(QStringLiteral("end"));
    EXPECT_TRUE(program.stop()) << program.output().constData();
}

INSTANTIATE_TEST_SUITE_P(Desktops, PetOnMonitors, ::testing::Values("", "openbox"),
                         [](const auto& info) {
                             return std::string(info.param[0] ? info.param : "NoWindowManager");
                         });

// An Xfce panel of its own: its settings in a folder of the test's, its settings daemon on a
// session bus of the test's, so the panel can be resized and moved as its preferences would.
class XfcePanel {
public:
    explicit XfcePanel(const XvfbDisplay& display) : m_display(display) {
        for (const char* tool : {"xfce4-panel", "xfconf-query", "dbus-daemon"})
            if (findProgram(QString::fromLatin1(tool)).isEmpty()) {
                m_error = QString::fromLatin1(tool) + QStringLiteral(" is not installed");
                return;
            }
        const QString channel = m_dir.path() + QStringLiteral("/config/xfce4/xfconf/"
                                                              "xfce-perchannel-xml");
        QDir().mkpath(channel);
        QFile file(channel + QStringLiteral("/xfce4-panel.xml"));
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the panel's settings");
            return;
        }
        // One panel along the top, 30 high, with a separator on it.
        file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator"/>
  </property>
</channel>
)");
        file.close();
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), display.name());
        m_env.insert(QStringLiteral("HOME"), m_dir.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.path() + QStringLiteral("/cache"));
        m_env.remove(QStringLiteral("SESSION_MANAGER"));
        // The bus, and the settings daemon it starts, read the settings from the folder above.
        m_bus.setProcessEnvironment(m_env);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(10000) ||
            !waitUntil([&] { return m_bus.canReadLine(); }, 10000)) {
            m_error = QStringLiteral("no session bus");
            return;
        }
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QString::fromLatin1(m_bus.readLine().trimmed()));
    }
    ~XfcePanel() {
        for (QProcess* p : {&m_panel, &m_bus}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    QString error() const { return m_error; }

    bool start() {
        m_panel.setProcessEnvironment(m_env);
        m_panel.setStandardOutputFile(QProcess::nullDevice());
        m_panel.setStandardErrorFile(QProcess::nullDevice());
        m_panel.start(QStringLiteral("xfce4-panel"), {});
        return m_panel.waitForStarted(10000);
    }
    // Sets one of the panel's settings, as its preferences dialog does.
    bool set(const QString& property, const QString& value) {
        QProcess query;
        query.setProcessEnvironment(m_env);
        query.start(QStringLiteral("xfconf-query"),
                    {QStringLiteral("-c"), QStringLiteral("xfce4-panel"), QStringLiteral("-p"),
                     QStringLiteral("/panels/panel-1/") + property, QStringLiteral("-s"), value});
        return query.waitForFinished(10000) && query.exitCode() == 0;
    }
    // The root window's _NET_WORKAREA for the first desktop; nullopt when there is none.
    std::optional<QRect> workArea() const {
        QByteArray out;
        m_display.run(QStringLiteral("xprop"),
                      {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}, &out);
        const QStringList values = QString::fromLatin1(out).section(u'=', 1).split(u',');
        if (values.size() < 4)
            return std::nullopt;
        return QRect(values[0].trimmed().toInt(), values[1].trimmed().toInt(),
                     values[2].trimmed().toInt(), values[3].trimmed().toInt());
    }

private:
    const XvfbDisplay& m_display;
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QProcess m_bus;
    QProcess m_panel;
    QString m_error;
};

using XfceDesktop = DesktopTest;

TEST_F(XfceDesktop, UnderXfwm4ThePetFollowsAnXfcePanelThatStartsLaterGrowsAndMoves) {
    startDisplay(QStringLiteral("placement_xfce"));
    if (IsSkipped() || HasFatalFailure())
        return;
    WindowManager wm(*m_display, QStringLiteral("xfwm4"), {QStringLiteral("--compositor=off")});
    if (!wm.error().isEmpty())
        GTEST_SKIP() << qPrintable(wm.error());
    XfcePanel panel(*m_display);
    if (!panel.error().isEmpty())
        GTEST_SKIP() << qPrintable(panel.error());
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    m_screen->moveTo({300, 700});
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);
    ASSERT_TRUE(waitUntil([&] { return m_screen->x11().windowOnScreen(kPet) == kPetWindow; },
                          kScreenWaitMs))
        << qPrintable(show(m_screen->x11().windowOnScreen(kPet)));

    // Each change of the panel changes the work area; the pet follows it, 20 inside its
    // top-right corner.
    struct Step {
        const char* what;
        std::function<bool()> act;
        int top; // the work area's top afterwards; -1: any but the one before
    };
    const Step steps[] = {
        {"the panel starts along the top", [&] { return panel.start(); }, -1},
        {"the panel grows to 60",
         [&] { return panel.set(QStringLiteral("size"), QStringLiteral("60")); }, -1},
        {"the panel moves to the bottom",
         [&] { return panel.set(QStringLiteral("position"), QStringLiteral("p=8;x=0;y=0")); }, 0},
    };
    std::optional<QRect> before = panel.workArea();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.act());
        std::optional<QRect> area;
        if (!waitUntil(
                [&] {
                    area = panel.workArea();
                    return area && area != before && (step.top < 0 || area->y() == step.top);
                },
                kScreenWaitMs)) {
            if (&step == &steps[0])
                GTEST_SKIP() << "the panel reserves no room here";
            FAIL() << "the work area stays " << qPrintable(show(area));
        }
        before = area;
        const QRect expected(area->x() + area->width() - 100, area->y() + 20, 80, 80);
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(waitUntil([&] { return m_screen->x11().windowOnScreen(kPet) == expected; },
                              kScreenWaitMs))
            << "work area " << qPrintable(show(area)) << ", the pet at "
            << qPrintable(show(m_screen->x11().windowOnScreen(kPet)));
        std::printf("[placement] xfwm4      %-44s 20 inside the work area after %lld ms\n",
                    step.what, static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
    }
    m_screen->keep(QStringLiteral("end"));
    EXPECT_TRUE(program.stop()) << program.output().constData();
}

} // namespace
