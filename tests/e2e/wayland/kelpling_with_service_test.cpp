// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Kelpling on a Wayland session (its windows on an X display, as through Xwayland) counting
// from kelpling-inputd over the socket: the counts reach its files; the service stopped and
// started again is found again by itself.
#include "InputServiceHarness.h"

#include "data/ActivityRecords.h"
#include "support/SavedCounts.h"
#include "support/XvfbDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

qint64 hourlyKeystrokes(const ProgramUnderTest& program) {
    return savedHourlyTotals(program.hourlyFile()).value_or(HourlyActivityMetrics{}).keystrokes;
}

} // namespace

TEST(KelplingWithTheInputService, CountsReachTheFilesAndAServiceThatCameBackIsFoundAgain) {
    if (findProgram(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning()) << qPrintable(display.error());
    // A Wayland session as the program sees it; its windows on the X display.
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), display,
                             {QStringLiteral("XDG_SESSION_TYPE=wayland")});
    // Where the service listens (the same place both times): a key of the program's
    // settings.
    QTemporaryDir socketDir;
    QFile::setPermissions(socketDir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    const QString socketPath = socketDir.path() + QStringLiteral("/inputd.sock");
    QDir().mkpath(QFileInfo(program.settingsFile()).path());
    QFile settings(program.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nanalytics_enabled=false\n"
                   "updateEndpoint=http://127.0.0.1:9/app-version.json\n"
                   "inputServiceSocket=" +
                   socketPath.toUtf8() + "\n");
    settings.close();

    // The program runs before the service does, and finds it by itself (it asks every 2 s):
    // keys typed before it is connected are not its to count, so it must not be still
    // starting when they come, even on a loaded machine.
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // The keyboard is plugged in 4 s after the service starts and types 2 s later:
        // time enough for the program to find the service by itself.
        auto service = std::make_unique<InputServiceUnderTest>(
            QStringList{QStringLiteral("add@4:kbd:5:kbd50")}, 0, socketPath);
        if (!service->skipReason().isEmpty())
            GTEST_SKIP() << qPrintable(service->skipReason());
        const bool listening = service->waitListening();
        if (!service->skipReason().isEmpty())
            GTEST_SKIP() << qPrintable(service->skipReason());
        ASSERT_TRUE(listening) << service->output().constData();
        // 50 letters, Shift alone and a held key: 51 per round.
        EXPECT_TRUE(waitUntil([&] { return hourlyKeystrokes(program) == 51 * round; }, 30000))
            << hourlyKeystrokes(program) << "\n"
            << program.output().constData() << service->output().constData();
        EXPECT_TRUE(program.isRunning());
        service.reset(); // the service ends; the program keeps running and waits for it
    }
    EXPECT_TRUE(program.stop()) << program.output().constData();
    EXPECT_EQ(savedHistoryKeystrokes(program.historyFile()), 102);
}
