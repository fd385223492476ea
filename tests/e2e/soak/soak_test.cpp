// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The memory soak: the whole program on an Xvfb display of its own, used without pause for
// ten minutes (KELPLING_SOAK_SECONDS sets another length): key presses, pointer moves and
// wheel turns from xdotool, and every 20 s a round through the interface (rest on the pet
// for the popover, open the profile center from it, switch to the skins tab and back,
// close the window, leave the pet so the popover closes). The program's resident memory
// (VmRSS) is read after a tenth of the run (one minute of ten) and at the end; both
// figures and their difference are printed, never asserted: the machine is shared. The
// run fails only when the program cannot be driven or does not survive it.
#include "data/ActivityRecords.h"
#include "support/desktop/ScreenDriver.h"
#include "support/SavedCounts.h"
#include "support/TestPlatform.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

constexpr qint64 kDefaultSeconds = 600;
constexpr qint64 kRoundEveryMs = 20000;
const QPoint kRest(400, 500);

qint64 residentKB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class MemorySoak : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        startDisplay(QStringLiteral("soak"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display->name());
        m_input.setProcessEnvironment(env);
        m_input.setStandardOutputFile(QProcess::nullDevice());
        m_input.setStandardErrorFile(QProcess::nullDevice());
    }
    void TearDown() override {
        if (m_input.state() != QProcess::NotRunning)
            m_input.waitForFinished(30000);
    }

    // Starts the next run of pointer moves, wheel clicks and keys once the last one has
    // ended. xdotool's "type" takes every argument after it as text, so it comes last.
    void pumpInput() {
        if (m_input.state() != QProcess::NotRunning)
            return;
        m_input.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove_relative"),
                                                  QStringLiteral("--"),
                                                  QStringLiteral("40"),
                                                  QStringLiteral("25"),
                                                  QStringLiteral("click"),
                                                  QStringLiteral("--repeat"),
                                                  QStringLiteral("10"),
                                                  QStringLiteral("--delay"),
                                                  QStringLiteral("5"),
                                                  QStringLiteral("4"),
                                                  QStringLiteral("mousemove_relative"),
                                                  QStringLiteral("--"),
                                                  QStringLiteral("-40"),
                                                  QStringLiteral("-25"),
                                                  QStringLiteral("click"),
                                                  QStringLiteral("--repeat"),
                                                  QStringLiteral("10"),
                                                  QStringLiteral("--delay"),
                                                  QStringLiteral("5"),
                                                  QStringLiteral("5"),
                                                  QStringLiteral("type"),
                                                  QStringLiteral("--delay"),
                                                  QStringLiteral("15"),
                                                  QStringLiteral("kelplingsoak")});
        m_input.waitForStarted(10000);
    }
    void finishInput() {
        if (m_input.state() != QProcess::NotRunning)
            m_input.waitForFinished(30000);
    }

    // One round through the interface; false when a step did not show up.
    bool interfaceRound(QPoint profileButton) {
        ScreenDriver& screen = *m_screen;
        screen.moveTo(kPetWindow.center());
        if (!screen.waitForPopover())
            return false;
        screen.clickAt(profileButton);
        if (!waitUntil([&] { return screen.x11().viewableWindows(kProfileSize) == 1; },
                       kScreenWaitMs))
            return false;
        screen.clickAt(kSkinsTab);
        waitUntil([] { return false; }, 300);
        if (m_rounds == 0) // how the round looks, for whoever reads the artifacts
            screen.keep(QStringLiteral("skins_tab"));
        screen.clickAt(kDataTab);
        waitUntil([] { return false; }, 300);
        if (m_rounds == 0)
            screen.keep(QStringLiteral("data_center"));
        ++m_rounds;
        screen.x11().closeWindows(kProfileSize);
        if (!waitUntil([&] { return screen.x11().viewableWindows(kProfileSize) == 0; },
                       kScreenWaitMs))
            return false;
        screen.moveTo(kRest); // the popover closes once the pointer has left the pet
        return true;
    }

    QProcess m_input;
    int m_rounds = 0;
};

} // namespace

TEST_F(MemorySoak, ResidentMemoryOverALongRunOfInput) {
    const qint64 seconds = qEnvironmentVariableIsSet("KELPLING_SOAK_SECONDS")
                               ? qEnvironmentVariableIntValue("KELPLING_SOAK_SECONDS")
                               : kDefaultSeconds;
    ASSERT_GE(seconds, 10) << "KELPLING_SOAK_SECONDS is below 10";
    const qint64 firstSampleMs = seconds * 100; // a tenth of the run

    ScreenDriver& screen = *m_screen;
    screen.moveTo(kRest);
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);
    QElapsedTimer clock;
    clock.start();
    const auto today = [&] {
        return savedHourlyTotals(program.hourlyFile()).value_or(HourlyActivityMetrics{});
    };
    ASSERT_TRUE(nudgePointerUntil(
        *m_display, [&] { return today().mouseDistance > 0; }, kScreenWaitMs))
        << program.output().constData();

    // Where the popover's profile-center button is (the popover always opens in one place).
    screen.moveTo(kPetWindow.center());
    const auto popover = screen.waitForPopover();
    ASSERT_TRUE(popover) << "no popover on the pet";
    const auto profileButton = findProfileButton(screen.screenshot(), *popover);
    ASSERT_TRUE(profileButton) << "no profile-center button in the popover";
    screen.moveTo(kRest);

    std::printf("soak: %lld s of input; resident memory read after %lld s and at the end\n",
                static_cast<long long>(seconds), static_cast<long long>(firstSampleMs / 1000));
    std::fflush(stdout);
    qint64 firstKB = -1;
    // Started in the background by a script that has failed meanwhile: stop, and clean up.
    const pid_t parent = ::getppid();
    qint64 nextRoundMs = kRoundEveryMs, nextMinuteMs = 60000;
    while (clock.elapsed() < seconds * 1000) {
        ASSERT_TRUE(program.isRunning()) << program.output().right(4000).constData();
        ASSERT_EQ(::getppid(), parent) << "the process that started the soak has ended";
        pumpInput();
        waitUntil([] { return false; }, 50);
        if (firstKB < 0 && clock.elapsed() >= firstSampleMs) {
            firstKB = residentKB(program.pid());
            std::printf("soak: VmRSS after %lld s: %lld kB\n",
                        static_cast<long long>(clock.elapsed() / 1000),
                        static_cast<long long>(firstKB));
            std::fflush(stdout);
        }
        if (clock.elapsed() >= nextMinuteMs) {
            std::printf("soak: minute %lld, VmRSS %lld kB, %d interface rounds\n",
                        static_cast<long long>(nextMinuteMs / 60000),
                        static_cast<long long>(residentKB(program.pid())), m_rounds);
            std::fflush(stdout);
            nextMinuteMs += 60000;
        }
        if (clock.elapsed() >= nextRoundMs) {
            finishInput();
            ASSERT_TRUE(interfaceRound(*profileButton))
                << "interface round " << m_rounds + 1 << " did not complete";
            nextRoundMs = clock.elapsed() + kRoundEveryMs;
        }
    }
    finishInput();
    const qint64 lastKB = residentKB(program.pid());
    const qint64 ranMs = clock.elapsed();
    const HourlyActivityMetrics counted = today();
    ASSERT_TRUE(program.isRunning()) << program.output().right(4000).constData();
    EXPECT_TRUE(program.stop()) << program.output().right(4000).constData();
    EXPECT_GT(counted.keystrokes, 0);

    std::printf("soak: VmRSS after %lld s: %lld kB; after %lld s: %lld kB; difference %+lld kB "
                "(%d interface rounds; %lld keys, %.0f points, %lld laps counted)\n",
                static_cast<long long>(firstSampleMs / 1000), static_cast<long long>(firstKB),
                static_cast<long long>(ranMs / 1000), static_cast<long long>(lastKB),
                static_cast<long long>(lastKB - firstKB), m_rounds,
                static_cast<long long>(counted.keystrokes), counted.mouseDistance,
                static_cast<long long>(counted.scrollLaps));
    std::fflush(stdout);
}
