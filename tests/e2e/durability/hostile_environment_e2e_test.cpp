// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on an Xvfb display of its own, started where a user's machine may treat
// it badly: a FIFO or a link to /dev/zero in the history file's place, an output pipe whose
// reader has gone, no $HOME, a relative $XDG_DATA_HOME, a data folder that cannot be made.
// It must start, count, say when it cannot keep its counts, and end in an orderly way with
// an exit code that tells whether its last save worked.
#include "support/desktop/ScreenDriver.h"
#include "support/SavedCounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/stat.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

constexpr int kWait = 20000; // ms; generous for a loaded machine, never a measured time

std::optional<QByteArray> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

class HostileEnvironment : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        startDisplay(QStringLiteral("hostile"));
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_screen->xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("500"), QStringLiteral("500")}));
    }

    std::unique_ptr<ProgramUnderTest> program(const QStringList& environment = {}) {
        return std::make_unique<ProgramUnderTest>(QStringLiteral(KELPLING_BINARY), *m_display,
                                                  environment);
    }

    // Starts the program and waits until the hourly file at `hourly` shows counted travel.
    bool startAndWaitForCounting(ProgramUnderTest& p, const QString& hourly) {
        QString error;
        if (!p.start(&error)) {
            ADD_FAILURE() << qPrintable(error);
            return false;
        }
        const bool counting = nudgePointerUntil(
            *m_display,
            [&] {
                const auto t = savedHourlyTotals(hourly);
                return t && t->mouseDistance > 0;
            },
            kWait);
        EXPECT_TRUE(counting) << p.output().constData();
        return counting;
    }

    // Types `word` and waits until the hourly file holds `expected` key presses.
    bool type(const QString& word, const QString& hourly, qint64 expected) {
        if (!m_screen->xdotool(
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"), word}))
            return false;
        return waitUntil(
            [&] {
                const auto t = savedHourlyTotals(hourly);
                return t && t->keystrokes == expected;
            },
            kWait);
    }

    static QString store(const ProgramUnderTest& p) {
        return p.dataHome() + QStringLiteral("/Kelpling");
    }
};

} // namespace

TEST_F(HostileEnvironment, AHistoryThatCannotBeReadNeitherHangsNorIsReplaced) {
    struct Case {
        const char* name;
        bool fifo; // else a link to /dev/zero
    };
    for (const Case& c : {Case{"a FIFO", true}, Case{"a link to /dev/zero", false}}) {
        SCOPED_TRACE(c.name);
        auto p = program();
        QDir().mkpath(store(*p));
        const QString history = store(*p) + QStringLiteral("/activity_history.json");
        ASSERT_TRUE(c.fifo ? ::mkfifo(QFile::encodeName(history).constData(), 0600) == 0
                           : QFile::link(QStringLiteral("/dev/zero"), history));
        const QString hourly = store(*p) + QStringLiteral("/hourly_activity.json");
        ASSERT_TRUE(startAndWaitForCounting(*p, hourly));
        ASSERT_TRUE(type(QStringLiteral("kept"), hourly, 4));

        // The counts could not be saved: it says so, and its exit code says so too.
        ASSERT_TRUE(p->kill(SIGTERM));
        EXPECT_FALSE(p->exitedNormally());
        const QByteArray output = p->output();
        EXPECT_TRUE(output.contains("🔴 [Load] 文件无法读取，保留原文件，稍后重试: "))
            << output.constData();
        const QFileInfo after(history);
        EXPECT_EQ(after.isSymLink(), !c.fifo);
        if (c.fifo) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(history).constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
        EXPECT_TRUE(QDir(store(*p)).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());
    }
}

TEST_F(HostileEnvironment, AnOutputPipeWhoseReaderLeftLosesNoCount) {
    auto p = program();
    p->setOutputReaderLeaves(true);
    const QString hourly = store(*p) + QStringLiteral("/hourly_activity.json");
    ASSERT_TRUE(startAndWaitForCounting(*p, hourly));
    ASSERT_TRUE(type(QStringLiteral("nothingislost"), hourly, 13));
    ASSERT_TRUE(p->kill(SIGTERM));
    EXPECT_TRUE(p->exitedNormally());
    EXPECT_EQ(savedHistoryKeystrokes(store(*p) + QStringLiteral("/activity_history.json")), 13);
}

TEST_F(HostileEnvironment, OddHomeAndDataFoldersFollowTheXdgRules) {
    struct Case {
        const char* name;
        QStringList environment;
        bool dataUnderHome; // else under the XDG_DATA_HOME the test sets
    };
    const Case cases[] = {
        {"no HOME", {QStringLiteral("HOME")}, false},
        {"a relative XDG_DATA_HOME", {QStringLiteral("XDG_DATA_HOME=reldata")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = program(c.environment);
        const QString folder =
            c.dataUnderHome ? p->home() + QStringLiteral("/.local/share/Kelpling") : store(*p);
        ASSERT_TRUE(startAndWaitForCounting(*p, folder + QStringLiteral("/hourly_activity.json")));
        ASSERT_TRUE(
            type(QStringLiteral("home"), folder + QStringLiteral("/hourly_activity.json"), 4));
        ASSERT_TRUE(p->kill(SIGTERM));
        EXPECT_TRUE(p->exitedNormally()) << p->output().constData();
        EXPECT_EQ(savedHistoryKeystrokes(folder + QStringLiteral("/activity_history.json")), 4);
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("reldata")));
        // The settings stay where they were: the program's own first-start key is there.
        EXPECT_TRUE(read(p->settingsFile())->contains("hasCompletedUnifiedMigration=true"));
    }
}

TEST_F(HostileEnvironment, ADataFolderThatCannotBeMadeIsToldOnceAndEndsWithAFailure) {
    auto p = program();
    // A file where the data folder should be: nothing can be made below it.
    QDir().mkpath(QFileInfo(p->dataHome()).path());
    QFile blocker(p->dataHome());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    ASSERT_TRUE(p->start(&error)) << qPrintable(error);
    // One alert says so.
    const auto alerts = [&] {
        QByteArray out;
        m_display->run(
            QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Counts Can")},
            &out);
        return out.trimmed().isEmpty() ? 0 : int(out.trimmed().split('\n').size());
    };
    ASSERT_TRUE(waitUntil([&] { return alerts() > 0; }, kWait)) << p->output().constData();
    m_screen->keep(QStringLiteral("save_alert"));
    // Counting goes on (in memory); typing raises no second alert.
    ASSERT_TRUE(
        m_screen->xdotool({QStringLiteral("mousemove"), QStringLiteral("300"),
                           QStringLiteral("300"), QStringLiteral("type"), QStringLiteral("--delay"),
                           QStringLiteral("12"), QStringLiteral("abc")}));
    waitUntil([] { return false; }, 6000); // past a save tick
    EXPECT_EQ(alerts(), 1);
    ASSERT_TRUE(p->kill(SIGTERM));
    EXPECT_FALSE(p->exitedNormally());
    EXPECT_TRUE(QFileInfo(p->dataHome()).isFile());
}

TEST_F(HostileEnvironment, ADamagedSettingsFileIsKeptAsideAndItsOptOutHolds) {
    auto p = program();
    QDir().mkpath(QFileInfo(p->settingsFile()).path());
    // One stray quote line: Qt's reader then drops every key of the file.
    const QByteArray damaged = "\"\n[General]\nanalytics_enabled=false\n"
                               "updateEndpoint=http://127.0.0.1:9/app-version.json\n";
    {
        QFile settings(p->settingsFile());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(damaged);
    }
    const QString hourly = store(*p) + QStringLiteral("/hourly_activity.json");
    ASSERT_TRUE(startAndWaitForCounting(*p, hourly));
    ASSERT_TRUE(
        waitUntil([&] { return p->output().contains("trackDAUIfNeeded() called"); }, kWait));
    ASSERT_TRUE(p->stop());
    const QByteArray output = p->output();
    EXPECT_TRUE(output.contains("🔴 [Settings] the settings file could not be read: "))
        << output.constData();
    EXPECT_TRUE(output.contains("settings could not be read at start, skip heartbeat"));
    EXPECT_FALSE(output.contains("analytics_enabled was nil"));
    const QStringList aside = QDir(QFileInfo(p->settingsFile()).path())
                                  .entryList({QStringLiteral("Kelpling.conf.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(read(QFileInfo(p->settingsFile()).path() + u'/' + aside.at(0)), damaged);
    const auto rewritten = read(p->settingsFile());
    ASSERT_TRUE(rewritten);
    EXPECT_TRUE(rewritten->contains("analytics_enabled=false")) << rewritten->constData();
}
