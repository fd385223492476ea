// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The real program where users run it: under real window managers (openbox, xfwm4, neither
// compositing), started twice, at scale 2, and losing its display. Each test has an Xvfb
// display of its own; screenshots are kept in the artifacts folder as desktops_*.png.
#include "data/ActivityRecords.h"
#include "support/desktop/ScreenDriver.h"
#include "support/desktop/WindowManager.h"
#include "support/SavedCounts.h"
#include "support/TestPlatform.h"
#include "unit/services/LoopbackServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/stat.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// Today's totals from the hourly file (rewritten on every counted event); zero before the
// first.
HourlyActivityMetrics hourlyTotals(const ProgramUnderTest& program) {
    return savedHourlyTotals(program.hourlyFile()).value_or(HourlyActivityMetrics{});
}

class RealDesktop : public DesktopTest {
protected:
    // A display with `wm` managing it (none when empty).
    void startDesktop(const QString& name, const QString& wm, const QStringList& wmArguments = {}) {
        startDisplay(QStringLiteral("desktops_") + name);
        if (IsSkipped() || HasFatalFailure() || wm.isEmpty())
            return;
        m_wm = std::make_unique<WindowManager>(*m_display, wm, wmArguments);
        if (!m_wm->error().isEmpty())
            GTEST_SKIP() << qPrintable(m_wm->error());
    }

    // Starts the program and waits until it counts (the pointer is nudged).
    void startProgram(ProgramUnderTest& program) {
        const double before = hourlyTotals(program).mouseDistance;
        QString error;
        ASSERT_TRUE(program.start(&error)) << qPrintable(error);
        ASSERT_TRUE(nudgePointerUntil(
            *m_display, [&] { return hourlyTotals(program).mouseDistance > before; },
            kScreenWaitMs))
            << program.output().constData();
    }

    void type(const QString& text) {
        m_screen->xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"), text});
    }

    // The profile center's window id (xdotool), or empty.
    QString profileCenterWindow() const {
        QByteArray out;
        m_display->run(
            QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("Profile Center")},
            &out);
        return QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts).value(0);
    }

    // The first window whose name matches, 0 when none.
    qulonglong windowId(const QString& pattern) const {
        QByteArray out;
        m_display->run(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--name"), pattern}, &out);
        return QString::fromLatin1(out).section(u'\n', 0, 0).toULongLong();
    }

    // The window manager's windows, bottom first (_NET_CLIENT_LIST_STACKING).
    QList<qulonglong> stackingOrder() const {
        QByteArray out;
        m_display->run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")},
                       &out);
        QList<qulonglong> ids;
        for (const QString& id : QString::fromLatin1(out).section(u'#', 1).split(u',')) {
            bool ok = false;
            const qulonglong value = id.trimmed().toULongLong(&ok, 16);
            if (ok)
                ids << value;
        }
        return ids;
    }

    // The window's _NET_WM_STATE as xprop prints it.
    QByteArray windowState(qulonglong window) const {
        QByteArray out;
        m_display->run(
            QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")},
            &out);
        return out;
    }

    std::unique_ptr<WindowManager> m_wm;
};

TEST_F(RealDesktop, ASecondStartOpensTheFirstCopysProfileCenterAndEveryKeyCounts) {
    startDesktop(QStringLiteral("second_copy"), QStringLiteral("openbox"));
    if (IsSkipped() || HasFatalFailure())
        return;
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    startProgram(program);
    type(QStringLiteral("twentykeysbeforethat"));
    ASSERT_TRUE(waitUntil([&] { return hourlyTotals(program).keystrokes == 20; }, kScreenWaitMs));

    // The second start touches none of the first one's files, shows its profile center and
    // ends at once with one line.
    const QString data = program.dataHome() + QStringLiteral("/Kelpling");
    const QDateTime historyTime =
        QFileInfo(data + QStringLiteral("/activity_history.json")).lastModified();
    const QStringList files = QDir(data).entryList(QDir::Files | QDir::NoDotAndDotDot);
    QByteArray output;
    EXPECT_EQ(program.runAnotherCopy(&output), 0) << output.constData();
    EXPECT_TRUE(output.contains("already running")) << output.constData();
    EXPECT_EQ(output.count('\n'), 1) << output.constData();
    EXPECT_TRUE(program.isRunning());
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::NoDotAndDotDot), files);
    EXPECT_EQ(QFileInfo(data + QStringLiteral("/activity_history.json")).lastModified(),
              historyTime);
    EXPECT_TRUE(waitUntil([&] { return m_screen->x11().viewableWindows(kProfileSize) == 1; },
                          kScreenWaitMs));
    EXPECT_EQ(m_screen->x11().viewableWindows({80, 80}), 1); // one pet
    m_screen->keep(QStringLiteral("second_copy"));

    // Counting goes on in the first copy: every key typed is there.
    type(QStringLiteral("twentykeysafterwards"));
    ASSERT_TRUE(waitUntil([&] { return hourlyTotals(program).keystrokes == 40; }, kScreenWaitMs));

    // A copy that crashed leaves its lock file, which blocks nobody: the next start runs.
    ASSERT_TRUE(program.kill(SIGKILL));
    startProgram(program);
    type(QStringLiteral("tenkeysnow"));
    ASSERT_TRUE(waitUntil([&] { return hourlyTotals(program).keystrokes == 50; }, kScreenWaitMs));
    EXPECT_TRUE(program.stop()) << program.output().constData();
    EXPECT_EQ(savedHistoryKeystrokes(program.historyFile()), 50);
}

TEST_F(RealDesktop, ThePopoverOpensBesideThePetOnEveryStartUnderOpenbox) {
    startDesktop(QStringLiteral("openbox_popover"), QStringLiteral("openbox"));
    if (IsSkipped() || HasFatalFailure())
        return;
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    for (int start = 1; start <= 10; ++start) {
        SCOPED_TRACE(start);
        m_screen->moveTo({300, 700});
        startProgram(program);
        ASSERT_TRUE(m_screen->waitForScreen(petIsBlue, {}));
        m_screen->moveTo(kPetWindow.center());
        // Beside the pet (flipped to its left at the screen's edge), its top at the pet's.
        const std::optional<QRect> popover =
            m_screen->waitForPopover(start == 1 ? QStringLiteral("openbox_popover") : QString());
        ASSERT_TRUE(popover) << "start " << start;
        EXPECT_LE(popover->right(), kPetWindow.left());
        EXPECT_GE(popover->right(), kPetWindow.left() - 12);
        EXPECT_TRUE(program.stop()) << program.output().constData();
    }
}

TEST_F(RealDesktop, ThePetAtHalfOneAndAHalfAndThreeTimesItsSize) {
    startDesktop(QStringLiteral("pet_size"), QStringLiteral("openbox"));
    if (IsSkipped() || HasFatalFailure())
        return;
    for (const double scale : {0.5, 1.5, 3.0}) {
        SCOPED_TRACE(scale);
        ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
        QDir().mkpath(QFileInfo(program.settingsFile()).path());
        QSettings(program.settingsFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("petScale"), scale);
        m_screen->moveTo({300, 700});
        startProgram(program);
        // The window and its margin from the corner both scale.
        const int side = qRound(80 * scale);
        const int margin = qRound(20 * scale);
        const QRect pet(kScreen.width() - side - margin, margin, side, side);
        EXPECT_TRUE(waitUntil(
            [&] {
                return m_screen->x11().windowOnScreen({side, side}) == pet;
            },
            kScreenWaitMs))
            << program.output().constData();
        // Resting on it opens the popover beside it.
        m_screen->moveTo(pet.center());
        const QString name = QStringLiteral("pet_size_%1").arg(qRound(scale * 10));
        const std::optional<QRect> popover = m_screen->waitForPopover(name, pet);
        ASSERT_TRUE(popover) << program.output().constData();
        EXPECT_LE(popover->right(), pet.left());
        EXPECT_GE(popover->right(), pet.left() - 12);
        EXPECT_TRUE(program.stop()) << program.output().constData();
    }
}

// Under window managers that treat a window coming back differently.
struct FullScreenCase {
    const char* name;
    const char* wm;
    QStringList arguments;
};

void PrintTo(const FullScreenCase& c, std::ostream* out) {
    *out << c.name;
}

class FullScreen : public RealDesktop, public ::testing::WithParamInterface<FullScreenCase> {
protected:
    QByteArray property(qulonglong window, const char* name) const {
        QByteArray out;
        m_display->run(QStringLiteral("xprop"),
                       {QStringLiteral("-id"), QString::number(window), QLatin1String(name)}, &out);
        return out;
    }
    // The pet's window as it should be on every map: above, on every desktop, out of task
    // bars and pagers, not asking for attention, and no user time of 0.
    void expectPetWindowState(const char* when) {
        // (xdotool's search can miss a window the window manager is still busy with.)
        qulonglong pet = 0;
        waitUntil(
            [&] {
                QByteArray out;
                m_display->run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QStringLiteral("^Kelpling$")},
                               &out);
                pet = QString::fromLatin1(out).section(u'\n', 0, 0).toULongLong();
                return pet != 0;
            },
            kScreenWaitMs);
        ASSERT_NE(pet, 0u) << when;
        // The window manager may still be applying what it read at the map.
        QByteArray state;
        waitUntil(
            [&] {
                state = property(pet, "_NET_WM_STATE");
                return state.contains("_NET_WM_STATE_SKIP_PAGER");
            },
            3000);
        // On every desktop: _NET_WM_DESKTOP below (openbox keeps no sticky state beside it).
        for (const char* wanted :
             {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            EXPECT_TRUE(state.contains(wanted))
                << when << ": " << wanted << " in " << state.constData();
        EXPECT_FALSE(state.contains("DEMANDS_ATTENTION")) << when << ": " << state.constData();
        EXPECT_TRUE(property(pet, "_NET_WM_DESKTOP").contains("= 4294967295"))
            << when << ": " << property(pet, "_NET_WM_DESKTOP").constData();
        // The user time: on the window, or on the one its _NET_WM_USER_TIME_WINDOW names
        // (Qt's way where the window manager supports it, as KWin and mutter do).
        qulonglong timeWindow = pet;
        const QByteArray named = property(pet, "_NET_WM_USER_TIME_WINDOW");
        if (const qsizetype hash = named.indexOf("# 0x"); hash >= 0)
            timeWindow = named.mid(hash + 2).trimmed().toULongLong(nullptr, 16);
        const QByteArray time = property(timeWindow, "_NET_WM_USER_TIME");
        EXPECT_FALSE(time.trimmed().endsWith("= 0")) << when << ": " << time.constData();
    }
};

TEST_P(FullScreen, AWindowInFrontHidesThePetOnlyWhenAskedCountingGoesOnAndItComesBackWhole) {
    const FullScreenCase& c = GetParam();
    startDesktop(QStringLiteral("full_screen_") + QLatin1String(c.name), QLatin1String(c.wm),
                 c.arguments);
    if (IsSkipped() || HasFatalFailure())
        return;
    // A window that shows the keys it gets (xev), active.
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display->name());
    window.setProcessEnvironment(env);
    window.start(QStringLiteral("xev"), {QStringLiteral("-event"), QStringLiteral("keyboard")});
    ASSERT_TRUE(window.waitForStarted(10000));
    qulonglong id = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            id = windowId(QStringLiteral("Event Tester"));
            if (id != 0)
                m_display->run(QStringLiteral("xdotool"),
                               {QStringLiteral("windowactivate"), QString::number(id)});
            return id != 0;
        },
        kScreenWaitMs));
    const auto petShown = [&] {
        return m_screen->x11().viewableWindows({80, 80}) == 1;
    };
    const auto isFullScreen = [&](qulonglong w) {
        QByteArray out;
        m_display->run(QStringLiteral("xprop"),
                       {QStringLiteral("-id"), QString::number(w), QStringLiteral("_NET_WM_STATE")},
                       &out);
        return out.contains("_NET_WM_STATE_FULLSCREEN");
    };
    for (const bool hides : {false, true}) {
        SCOPED_TRACE(hides ? "switch on" : "switch off");
        ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
        QDir().mkpath(QFileInfo(program.settingsFile()).path());
        QSettings(program.settingsFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("hideInFullScreen"), hides);
        startProgram(program);
        ASSERT_TRUE(waitUntil(petShown, kScreenWaitMs));
        expectPetWindowState("after the start");
        m_display->run(QStringLiteral("xdotool"),
                       {QStringLiteral("windowactivate"), QString::number(id)});
        m_screen->x11().setFullScreen(id, true);
        ASSERT_TRUE(waitUntil([&] { return isFullScreen(id); }, kScreenWaitMs))
            << "the window did not go full screen";
        if (hides) {
            EXPECT_TRUE(waitUntil([&] { return !petShown(); }, kScreenWaitMs));
            m_screen->keep(QStringLiteral("full_screen_hidden_") + QLatin1String(c.name));
            // Counting goes on meanwhile.
            type(QStringLiteral("hidden"));
            EXPECT_TRUE(
                waitUntil([&] { return hourlyTotals(program).keystrokes == 6; }, kScreenWaitMs));
        } else {
            QThread::msleep(700);
            EXPECT_TRUE(petShown()) << "hidden without being asked to\n"
                                    << program.output().constData();
        }
        m_screen->x11().setFullScreen(id, false);
        EXPECT_TRUE(waitUntil(petShown, kScreenWaitMs)) << "not back after full screen";
        expectPetWindowState("back after full screen");
        EXPECT_TRUE(program.stop()) << program.output().constData();
    }
    window.kill();
    window.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(
    WindowManagers, FullScreen,
    ::testing::Values(
        FullScreenCase{"openbox", "openbox", {}},
        FullScreenCase{"xfwm4", "xfwm4", {QStringLiteral("--compositor=off")}},
        FullScreenCase{"mutter", "mutter", {QStringLiteral("--x11"), QStringLiteral("--replace")}},
        FullScreenCase{"kwin", "kwin_x11", {QStringLiteral("--replace")}}),
    [](const ::testing::TestParamInfo<FullScreenCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(RealDesktop, ASkinOfTheOwnersIsWornAndABadOneLeavesTheDefault) {
    startDesktop(QStringLiteral("own_skin"), QStringLiteral("openbox"));
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* chosen;
        bool red; // else the default, blue
    };
    for (const Case& c : {Case{"user:red", true}, Case{"user:green", false},
                          Case{"user:empty", false}, Case{"user:outside", false}}) {
        SCOPED_TRACE(c.chosen);
        ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
        const QString skins = program.dataHome() + QStringLiteral("/Kelpling/Skins/");
        writeFile(
            skins + QStringLiteral("red.svg"),
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><circle cx="50" cy="50" r="48" fill="#ff0000"/></svg>)");
        // Text named as a picture, an empty file, a picture from elsewhere.
        writeFile(skins + QStringLiteral("green.png"), "not a picture");
        writeFile(skins + QStringLiteral("empty.svg"), "");
        writeFile(
            skins + QStringLiteral("outside.svg"),
            R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10"><image xlink:href="file:///usr/share/pixmaps/debian-logo.png" width="10" height="10"/></svg>)");
        QDir().mkpath(QFileInfo(program.settingsFile()).path());
        QSettings(program.settingsFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("currentSkinId"), QLatin1String(c.chosen));
        m_screen->moveTo({300, 700});
        startProgram(program);
        const auto red = [](const QImage& screen) {
            const QColor m = meanColor(screen, kPetWindow.adjusted(30, 30, -30, -30));
            return m.red() > 200 && m.green() < 60 && m.blue() < 60;
        };
        EXPECT_TRUE(m_screen->waitForScreen(c.red ? red : petIsBlue,
                                            QStringLiteral("own_skin_") +
                                                QString::fromLatin1(c.chosen).mid(5)));
        EXPECT_TRUE(program.isRunning());
        for (const char* skipped : {"green.png", "empty.svg", "outside.svg"})
            EXPECT_TRUE(program.output().contains(QByteArray("skipped ") + skipped)) << skipped;
        EXPECT_TRUE(program.stop()) << program.output().constData();
    }
}

TEST_F(RealDesktop, AnAlertNeverBlocksThePetsPopoverNorCounting) {
    startDesktop(QStringLiteral("alert_popover"), QStringLiteral("openbox"));
    if (IsSkipped() || HasFatalFailure())
        return;
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    // A FIFO where the history belongs: the counts cannot be saved, which an alert says.
    QDir().mkpath(QFileInfo(program.historyFile()).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(program.historyFile()).constData(), 0600), 0);
    m_screen->moveTo({300, 700});
    startProgram(program);
    // The alert is up (1.5 s after the start).
    const auto alertShown = [&] {
        QByteArray out;
        m_display->run(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QStringLiteral("Be Saved")},
                       &out);
        return !out.trimmed().isEmpty();
    };
    ASSERT_TRUE(waitUntil(alertShown, kScreenWaitMs)) << program.output().constData();
    // The pointer on the pet: the popover opens, with the alert still there.
    m_screen->moveTo(kPetWindow.center());
    const std::optional<QRect> popover = m_screen->waitForPopover(QStringLiteral("alert_popover"));
    ASSERT_TRUE(popover) << program.output().constData();
    // Counting goes on beside the alert.
    m_screen->moveTo({300, 700});
    type(QStringLiteral("abc"));
    EXPECT_TRUE(waitUntil([&] { return hourlyTotals(program).keystrokes == 3; }, kScreenWaitMs));
    EXPECT_TRUE(alertShown()); // all along
    // It ends when asked (unsaved counts make that a failed run: exit status 1).
    EXPECT_TRUE(program.kill(SIGTERM)) << program.output().constData();
}

// What the program tells at its start (no input to count through, a newer version) under
// window managers that keep new windows from taking the focus in different ways.
struct StartNoticeCase {
    const char* name;
    const char* wm;
    QStringList arguments;
    bool update; // a newer version on the update server, else nothing to count through
    bool noticeOnTop;
};

class StartNotice : public RealDesktop, public ::testing::WithParamInterface<StartNoticeCase> {};

TEST_P(StartNotice, ComesUpAndLeavesTheKeyboardWithTheFocusedWindow) {
    const StartNoticeCase& c = GetParam();
    const QString name = QStringLiteral("notice_") + QLatin1String(c.name);
    startDesktop(name, QLatin1String(c.wm), c.arguments);
    if (IsSkipped() || HasFatalFailure())
        return;
    // A terminal-like window covers the screen, has the focus and shows every key it gets
    // (xev); the user has just typed into it.
    QProcess typingWindow;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display->name());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    typingWindow.setProcessEnvironment(env);
    typingWindow.start(QStringLiteral("xev"),
                       {QStringLiteral("-event"), QStringLiteral("keyboard"),
                        QStringLiteral("-geometry"), QStringLiteral("1400x860+0+0")});
    ASSERT_TRUE(typingWindow.waitForStarted(10000));
    QString focused;
    const auto activeWindow = [&] {
        QByteArray out;
        m_display->run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &out);
        return QString::fromLatin1(out.trimmed());
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            QByteArray out;
            m_display->run(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--name"),
                            QStringLiteral("Event Tester")},
                           &out);
            focused = QString::fromLatin1(out.trimmed()).section(u'\n', 0, 0);
            if (focused.isEmpty())
                return false;
            if (activeWindow() == focused)
                return true;
            // The window manager may still be settling: the user clicks into the terminal.
            m_display->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), focused});
            return false;
        },
        kScreenWaitMs))
        << "xev " << qPrintable(focused) << ", active " << qPrintable(activeWindow()) << " "
        << typingWindow.readAllStandardError().constData();
    m_screen->xdotool({QStringLiteral("type"), QStringLiteral("cd")});

    // Kelpling started from there: with a newer version to tell of, or in a session that
    // looks like Wayland with no input service to count through.
    LoopbackServer server;
    server.get("/version.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"latest_version":"99.0","download_url":"https://example.org/dl"})",
                        "application/json");
    });
    server.start();
    QStringList environment;
    if (!c.update)
        environment = {QStringLiteral("XDG_SESSION_TYPE=wayland"),
                       QStringLiteral("WAYLAND_DISPLAY=kelpling-test-no-such-display")};
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display, environment);
    if (c.update) {
        QDir().mkpath(QFileInfo(program.settingsFile()).path());
        QSettings settings(program.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("updateEndpoint"),
                          server.url(QStringLiteral("/version.json")));
        settings.setValue(QStringLiteral("analyticsEndpoint"), server.url(QStringLiteral("/a")));
    }
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);
    const QString title =
        c.update ? QStringLiteral("A New Version Is Available") : QStringLiteral("Nothing Can Be");
    const auto noticeShown = [&] {
        QByteArray out;
        m_display->run(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), title},
                       &out);
        return !out.trimmed().isEmpty();
    };
    // The user goes on typing while the program starts: "ls" and Enter reach the focused
    // window, and the notice comes up and stays.
    for (int i = 0; i < 6 && !noticeShown(); ++i) {
        m_screen->xdotool({QStringLiteral("type"), QStringLiteral("ls")});
        QThread::msleep(250);
    }
    ASSERT_TRUE(waitUntil(noticeShown, kScreenWaitMs)) << program.output().constData();
    QThread::msleep(500);
    EXPECT_EQ(activeWindow(), focused);
    // Above the focused window, where the user sees it (mutter first puts a window that does
    // not take the focus under the focused one; the program asks for it to be kept above).
    if (c.noticeOnTop) {
        waitUntil(
            [&] {
                const QList<qulonglong> stacking = stackingOrder();
                return stacking.indexOf(windowId(QLatin1Char('^') + title)) >
                       stacking.indexOf(focused.toULongLong());
            },
            3000);
        const QList<qulonglong> stacking = stackingOrder();
        EXPECT_GT(stacking.indexOf(windowId(QLatin1Char('^') + title)),
                  stacking.indexOf(focused.toULongLong()))
            << "the notice is under the focused window";
    }
    m_screen->keep(name);
    m_screen->xdotool({QStringLiteral("type"), QStringLiteral("ls")});
    m_screen->xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil(
        [&] { return typingWindow.readAllStandardOutput().contains("(keysym 0xff0d, Return)"); },
        kScreenWaitMs));
    QThread::msleep(300);
    EXPECT_TRUE(noticeShown()) << "Enter reached the notice and closed it";
    // Clicked (on its text, not a button), then Enter: still no button of it is pressed.
    const qulonglong notice = windowId(QLatin1Char('^') + title);
    QByteArray geometry;
    m_display->run(
        QStringLiteral("xdotool"),
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(notice)},
        &geometry);
    int x = 0, y = 0;
    for (const QByteArray& line : geometry.split('\n')) {
        if (line.startsWith("X="))
            x = line.mid(2).toInt();
        if (line.startsWith("Y="))
            y = line.mid(2).toInt();
    }
    m_screen->xdotool({QStringLiteral("mousemove"), QString::number(x + 30),
                       QString::number(y + 30), QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(300);
    m_screen->xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QThread::msleep(500);
    EXPECT_TRUE(noticeShown()) << "Enter after a click pressed a button of the notice";
    if (c.noticeOnTop) {
        EXPECT_TRUE(windowState(notice).contains("_NET_WM_STATE_ABOVE"))
            << windowState(notice).constData();
        EXPECT_FALSE(windowState(notice).contains("DEMANDS_ATTENTION"))
            << windowState(notice).constData();
    }
    EXPECT_FALSE(program.output().contains("web browser")) << "Enter opened the download page";
    EXPECT_TRUE(program.isRunning());
    typingWindow.kill();
    typingWindow.waitForFinished(5000);
    EXPECT_TRUE(program.stop()) << program.output().constData();
    // Answered by nobody: nothing to remind later of.
    EXPECT_FALSE(QSettings(program.settingsFile(), QSettings::IniFormat)
                     .contains(QStringLiteral("update_remind_later_version_99.0")));
}

INSTANTIATE_TEST_SUITE_P(
    WindowManagers, StartNotice,
    ::testing::Values(StartNoticeCase{"openbox_counting", "openbox", {}, false, true},
                      StartNoticeCase{"openbox_update", "openbox", {}, true, true},
                      StartNoticeCase{"mutter_counting",
                                      "mutter",
                                      {QStringLiteral("--x11"), QStringLiteral("--replace")},
                                      false,
                                      true},
                      StartNoticeCase{"mutter_update",
                                      "mutter",
                                      {QStringLiteral("--x11"), QStringLiteral("--replace")},
                                      true,
                                      true}),
    [](const ::testing::TestParamInfo<StartNoticeCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(RealDesktop, AStartTypingAndAQuitPrintNothingWhenAllIsWell) {
    startDesktop(QStringLiteral("quiet"), QStringLiteral("openbox"));
    if (IsSkipped() || HasFatalFailure())
        return;
    // Without KELPLING_DEBUG: the log's default.
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display,
                             {QStringLiteral("KELPLING_DEBUG")});
    m_screen->moveTo({300, 700});
    startProgram(program);
    type(QStringLiteral("quiet"));
    ASSERT_TRUE(waitUntil([&] { return hourlyTotals(program).keystrokes == 5; }, kScreenWaitMs));
    QThread::msleep(6000); // a save tick
    EXPECT_TRUE(program.stop());
    QStringList said;
    for (const QByteArray& line : program.output().split('\n')) {
        // The harness's own line and the session bus's (not the program's) aside.
        if (line.isEmpty() || line.startsWith("program-pid ") || line.startsWith("dbus-daemon["))
            continue;
        said << QString::fromUtf8(line);
    }
    EXPECT_TRUE(said.isEmpty()) << qPrintable(said.join(u'\n'));
    EXPECT_EQ(savedHistoryKeystrokes(program.historyFile()), 5);
}

// Minimising the profile center, then asking for it again, brings it back; the pet stays.
struct MinimiseCase {
    const char* name;
    const char* wm;
    QStringList arguments;
};

class Minimise : public RealDesktop, public ::testing::WithParamInterface<MinimiseCase> {};

TEST_P(Minimise, TheProfileCenterComesBackAndThePetStaysOnScreen) {
    const MinimiseCase& c = GetParam();
    startDesktop(QStringLiteral("minimise_") + QLatin1String(c.name), QLatin1String(c.wm),
                 c.arguments);
    if (IsSkipped() || HasFatalFailure())
        return;
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    startProgram(program);
    QByteArray output;
    ASSERT_EQ(program.runAnotherCopy(&output), 0) << output.constData();
    ASSERT_TRUE(waitUntil([&] { return m_screen->x11().viewableWindows(kProfileSize) == 1; },
                          kScreenWaitMs));

    const QString window = profileCenterWindow();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(m_screen->xdotool({QStringLiteral("windowminimize"), window}));
    ASSERT_TRUE(waitUntil([&] { return m_screen->x11().viewableWindows(kProfileSize) == 0; },
                          kScreenWaitMs));
    EXPECT_EQ(m_screen->x11().programWindows(kProfileSize), 1); // minimised, not closed
    QThread::msleep(500); // time for a window manager to take the pet along, were it to
    EXPECT_EQ(m_screen->x11().viewableWindows({80, 80}), 1) << "the pet went with it";
    m_screen->keep(QStringLiteral("minimise_") + QLatin1String(c.name));

    ASSERT_EQ(program.runAnotherCopy(&output), 0) << output.constData();
    EXPECT_TRUE(waitUntil([&] { return m_screen->x11().viewableWindows(kProfileSize) == 1; },
                          kScreenWaitMs));
    EXPECT_EQ(m_screen->x11().viewableWindows({80, 80}), 1);
    EXPECT_TRUE(program.stop()) << program.output().constData();
}

INSTANTIATE_TEST_SUITE_P(
    WindowManagers, Minimise,
    ::testing::Values(MinimiseCase{"openbox", "openbox", {}},
                      MinimiseCase{"xfwm4", "xfwm4", {QStringLiteral("--compositor=off")}}),
    [](const ::testing::TestParamInfo<MinimiseCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(RealDesktop, WithoutACompositorThePetsCornersShowTheDesktop) {
    startDesktop(QStringLiteral("no_compositor"), QStringLiteral("openbox"));
    if (IsSkipped() || HasFatalFailure())
        return;
    const QColor desktop(0x33, 0x66, 0x99);
    ASSERT_EQ(
        m_display->run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), desktop.name()}), 0);
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    startProgram(program);
    m_screen->moveTo({300, 700});
    ASSERT_TRUE(m_screen->waitForScreen(petIsBlue, QStringLiteral("no_compositor")));
    const QImage screen = m_screen->screenshot();
    for (const QPoint corner : {kPetWindow.topLeft(), kPetWindow.topRight(),
                                kPetWindow.bottomLeft(), kPetWindow.bottomRight()}) {
        const QColor seen =
            meanColor(screen, QRect(corner - QPoint(1, 1), QSize(3, 3)).intersected(kPetWindow));
        EXPECT_EQ(seen, desktop) << "corner " << corner.x() << "," << corner.y() << ": "
                                 << qPrintable(seen.name());
    }
    EXPECT_TRUE(program.stop()) << program.output().constData();
}

// ---- scale 2 ----------------------------------------------------------------------------

// The centroid of the pupils (black pixels) in the pet's eye band, in device pixels.
std::optional<QPointF> pupils(const QImage& screen, const QRect& petDevice, double ratio) {
    const QRect band = QRect(petDevice.x() + qRound(26 * ratio), petDevice.y() + qRound(36 * ratio),
                             qRound(28 * ratio), qRound(16 * ratio));
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) {
            const QColor c(screen.pixel(x, y));
            if (c.red() < 50 && c.green() < 50 && c.blue() < 50)
                sx += x, sy += y, ++n;
        }
    if (n < 8)
        return std::nullopt;
    return QPointF(sx / n, sy / n);
}

struct ScaleCase {
    const char* name;
    bool xftDpi;             // "Xft.dpi: 192" in the server's resources
    QStringList environment; // for the program
};

class ScaleTwo : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleTwo, TravelIsInPointsAndThePupilsAimAtThePointer) {
    const ScaleCase& c = GetParam();
    for (const char* tool : {"Xvfb", "xdotool", "xrdb"})
        if (findProgram(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    XvfbDisplay display(QSize(2560, 2048));
    if (!display.isRunning())
        GTEST_SKIP() << qPrintable(display.error());
    ScreenDriver screen(display, QStringLiteral("desktops_scale_") + QLatin1String(c.name));
    if (c.xftDpi) {
        QTemporaryFile resources;
        ASSERT_TRUE(resources.open());
        resources.write("Xft.dpi: 192\n");
        resources.flush();
        ASSERT_EQ(
            display.run(QStringLiteral("xrdb"), {QStringLiteral("-merge"), resources.fileName()}),
            0);
    }
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), display, c.environment);
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);
    ASSERT_TRUE(nudgePointerUntil(
        display, [&] { return hourlyTotals(program).mouseDistance > 0; }, kScreenWaitMs));

    // The pet in device pixels: 20 points inside the top-right corner, 80 points wide.
    const QRect pet(2560 - 2 * 100, 2 * 20, 2 * 80, 2 * 80);
    ASSERT_TRUE(waitUntil(
        [&] { return screen.x11().windowOnScreen(pet.size()) == std::optional<QRect>(pet); },
        kScreenWaitMs))
        << "the pet is not 80 points wide at scale 2";

    // A path of 2000 device pixels is 1000 points: relative moves, as a mouse makes them
    // (the server's acceleration off).
    ASSERT_EQ(display.run(QStringLiteral("xset"),
                          {QStringLiteral("m"), QStringLiteral("1"), QStringLiteral("1")}),
              0);
    screen.moveTo({400, 1200});
    // The jump makes no motion event; a small move there wakes the sampler, which counts the
    // jump and rests again.
    screen.xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("6"),
                    QStringLiteral("0"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                    QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                    QStringLiteral("-6"), QStringLiteral("0")});
    QThread::msleep(1000);
    const double start = hourlyTotals(program).mouseDistance;
    QStringList stretch;
    for (int i = 1; i <= 100; ++i)
        stretch << QStringLiteral("mousemove_relative") << QStringLiteral("--")
                << QStringLiteral("20") << QStringLiteral("0") << QStringLiteral("sleep")
                << QStringLiteral("0.01");
    screen.xdotool(stretch);
    EXPECT_TRUE(waitUntil(
        [&] { return std::abs(hourlyTotals(program).mouseDistance - start - 1000) < 1e-6; },
        kScreenWaitMs))
        << hourlyTotals(program).mouseDistance - start << " points for 2000 pixels";

    // The pupils: straight ahead with the pointer on the pet, shifted 1.5 points (3 pixels)
    // towards a pointer level with the pet on its left or right, never up or down.
    auto pupilsWith = [&](QPoint pointer, const QString& name) {
        screen.moveTo(pointer);
        // A move of a real mouse wakes the sampler (the jump itself makes no motion event).
        screen.xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                        QStringLiteral("1"), QStringLiteral("0")});
        screen.xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                        QStringLiteral("-1"), QStringLiteral("0")});
        std::optional<QPointF> at;
        std::optional<QPointF> last;
        waitUntil(
            [&] {
                QThread::msleep(250);
                last = at;
                at = pupils(screen.screenshot(), pet, 2);
                return at && last && *at == *last;
            },
            kScreenWaitMs);
        screen.keep(name);
        return at;
    };
    const int eyeLevel = pet.top() + 2 * 45; // the tracking centre
    const auto ahead = pupilsWith(pet.topLeft() + QPoint(2 * 45, 2 * 45), QStringLiteral("ahead"));
    const auto left = pupilsWith({200, eyeLevel}, QStringLiteral("left"));
    const auto below = pupilsWith({pet.left() + 2 * 45, 1800}, QStringLiteral("below"));
    ASSERT_TRUE(ahead && left && below);
    EXPECT_NEAR(left->x() - ahead->x(), -3, 1);
    EXPECT_NEAR(left->y() - ahead->y(), 0, 1);
    EXPECT_NEAR(below->x() - ahead->x(), 0, 1);
    EXPECT_NEAR(below->y() - ahead->y(), 3, 1);
    EXPECT_TRUE(program.stop()) << program.output().constData();
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ScaleTwo,
    ::testing::Values(ScaleCase{"xft_dpi_192", true, {}},
                      ScaleCase{"qt_scale_factor_2", false, {QStringLiteral("QT_SCALE_FACTOR=2")}}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// ---- the display goes away --------------------------------------------------------------

TEST_F(RealDesktop, WhenTheXServerEndsEveryTypedKeyIsSaved) {
    startDesktop(QStringLiteral("display_lost"), QString());
    if (IsSkipped() || HasFatalFailure())
        return;
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    startProgram(program);
    type(QStringLiteral("twentykeysthenserver"));
    ASSERT_TRUE(waitUntil([&] { return hourlyTotals(program).keystrokes == 20; }, kScreenWaitMs));
    m_screen.reset();
    m_display->kill(); // right after typing: the last save tick has not seen the keys
    EXPECT_TRUE(waitUntil([&] { return !program.isRunning(); }, kScreenWaitMs));
    EXPECT_EQ(savedHistoryKeystrokes(program.historyFile()), 20) << program.output().constData();
}

} // namespace
