// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Files a user's machine may put where the store's files belong: a FIFO, a link to a
// device, a folder, a file far too large, a file the program may not read, a history with
// one day twice. None hangs the store, none is set aside or replaced unread, and every day
// ends up with one record.
#include "base/FileSystem.h"
#include "data/UnifiedDataManager.h"
#include "support/StoreFixtures.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {

const QString kCannotRead = QStringLiteral("🔴 [Load] 文件无法读取，保留原文件，稍后重试: ");

QStringList setAside(const TestPlatform& tp) {
    return QDir(tp.storeDir()).entryList({QStringLiteral("*.corrupt-*")}, QDir::AllEntries);
}

bool makeFifo(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace

TEST(HostileFiles, AHistoryThatCannotBeReadIsNeverSetAsideOrReplaced) {
    struct Case {
        const char* name;
        // Puts the thing in the history file's place; false when this machine cannot.
        std::function<bool(const QString& path)> plant;
    };
    const Case cases[] = {
        {"a FIFO (nothing writes to it: an open that waits would hang)", makeFifo},
        {"a link to /dev/zero (endless)",
         [](const QString& path) {
             return QFile::link(QStringLiteral("/dev/zero"), path);
         }},
        {"a folder",
         [](const QString& path) {
             return QDir().mkpath(path);
         }},
        {"a file larger than the read cap",
         [](const QString& path) {
             QFile f(path);
             return f.open(QIODevice::WriteOnly) && f.resize(fs::maxReadBytes + 1);
         }},
        {"a file the program may not read",
         [](const QString& path) {
             writeFile(path, encodeHistory({dayRecord(QStringLiteral("2024-04-30"), 5)}));
             // Root reads it anyway: this case needs an ordinary user.
             return ::geteuid() != 0 && QFile::setPermissions(path, QFileDevice::WriteOwner);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlatform tp;
        QDir().mkpath(tp.storeDir());
        if (!c.plant(tp.historyFile())) {
            std::cout << "skipped here: " << c.name << '\n';
            continue;
        }
        const QFileInfo before(tp.historyFile());
        LogCapture log;
        UnifiedDataManager store(tp.platform());
        EXPECT_TRUE(store.historyData().isEmpty());
        EXPECT_EQ(log.startingWith(kCannotRead).size(), 1);
        EXPECT_TRUE(store.saveFailed());
        EXPECT_FALSE(store.saveFailure().isEmpty());

        // Counting goes on in memory; every tick tries again and writes nothing over it.
        store.recordKeystroke();
        tp.time.advance(15s);
        store.flush();
        EXPECT_EQ(store.todayKeystrokes(), 1);
        EXPECT_TRUE(store.needsSave());
        EXPECT_TRUE(setAside(tp).isEmpty());
        const QFileInfo after(tp.historyFile());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_FALSE(QFileInfo::exists(tp.historyFile() + QStringLiteral(".tmp")));
        QFile::setPermissions(tp.historyFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST(HostileFiles, AHistoryReadableAgainIsMergedWithWhatWasCountedMeanwhile) {
    TestPlatform tp; // today is 2024-05-01
    ASSERT_TRUE(makeFifo(tp.historyFile()));
    LogCapture quiet;
    UnifiedDataManager store(tp.platform());
    ASSERT_TRUE(store.saveFailed());
    for (int i = 0; i < 3; ++i)
        store.recordKeystroke();
    tp.time.advance(5s);

    // The file is back (a network folder mounted again): its days are kept, and today is
    // what it held plus the three keys counted while it could not be read.
    QFile::remove(tp.historyFile());
    writeFile(tp.historyFile(), encodeHistory({dayRecord(QStringLiteral("2024-04-30"), 20),
                                               dayRecord(QStringLiteral("2024-05-01"), 10)}));
    tp.time.advance(5s);
    EXPECT_FALSE(store.saveFailed());
    EXPECT_EQ(store.todayKeystrokes(), 13);
    const auto saved = decodeHistory(readFile(tp.historyFile()));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 2);
    EXPECT_EQ(saved->at(0).keystrokes, 20);
    EXPECT_EQ(saved->at(1).keystrokes, 13);
}

TEST(HostileFiles, AnHourlyFileThatIsAFifoOrADeviceIsIgnoredWithoutWaiting) {
    for (const bool fifo : {true, false}) {
        TestPlatform tp;
        QDir().mkpath(tp.storeDir());
        ASSERT_TRUE(fifo ? makeFifo(tp.hourlyFile())
                         : QFile::link(QStringLiteral("/dev/zero"), tp.hourlyFile()));
        LogCapture quiet;
        UnifiedDataManager store(tp.platform());
        EXPECT_TRUE(store.todayHourlyData().hourlyMetrics.isEmpty());
        // The first event writes a fresh hourly file in its place.
        store.recordKeystroke();
        const auto hourly = decodeHourly(readFile(tp.hourlyFile()));
        ASSERT_TRUE(hourly);
        EXPECT_EQ(hourly->metrics(12).keystrokes, 1);
    }
}

TEST(HostileFiles, ADayFoundTwiceBecomesOneRecordForEveryViewAndIsSavedSo) {
    DailyActivityData first = dayRecord(QStringLiteral("2024-04-20"), 300);
    first.mouseDistance = 50;
    first.updateActivityScore();
    DailyActivityData second = dayRecord(QStringLiteral("2024-04-20"), 100);
    second.mouseDistance = 900;
    second.updateActivityScore();
    // The first start merges the older storage; later starts load the file.
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "first start" : "later start");
        TestPlatform tp;
        tp.defaults->setValue(QStringLiteral("hasCompletedUnifiedMigration"), !firstStart);
        writeFile(tp.historyFile(),
                  encodeHistory({first, dayRecord(QStringLiteral("2024-04-21"), 7), second}));
        LogCapture log;
        UnifiedDataManager store(tp.platform());
        if (!firstStart) {
            EXPECT_TRUE(log.contains(QStringLiteral("📖 [Load] 重复日期的记录已合并: 1 条")));
        }
        EXPECT_EQ(store.getYearData(2024).size(), 2);
        const DailyActivityData* day = store.historyRecord(QStringLiteral("2024-04-20"));
        ASSERT_TRUE(day);
        EXPECT_EQ(day->keystrokes, 300);
        EXPECT_EQ(day->mouseDistance, 900);

        // The file holds the merged record by the next tick, with nothing counted.
        tp.time.advance(5s);
        const auto saved = decodeHistory(readFile(tp.historyFile()));
        ASSERT_TRUE(saved);
        int copies = 0;
        for (const DailyActivityData& d : *saved) {
            if (d.id == day->id) {
                ++copies;
                EXPECT_EQ(d, *day);
            }
        }
        EXPECT_EQ(copies, 1);
    }
}

TEST(HostileFiles, AnHourlyFileThatDoesNotDecodeIsSetAsideAndTodaysTotalsSurvive) {
    const QDateTime now(QDate(2026, 12, 16), QTime(14, 20));
    const QByteArray day = "\"date\": \"2026-12-16\", ";
    const QByteArray m = "{\"keystrokes\": 5, \"mouseDistance\": 1.5, \"scrollLaps\": 0}";
    struct Case {
        const char* name;
        QByteArray file;
    };
    const Case cases[] = {
        {"a leading zero", "{" + day + "\"hourlyMetrics\": {\"07\": " + m + "}}"},
        {"hour 24", "{" + day + "\"hourlyMetrics\": {\"24\": " + m + "}}"},
        {"a fractional count",
         "{" + day +
             "\"hourlyMetrics\": {\"9\": {\"keystrokes\": 2.5, \"mouseDistance\": 0, "
             "\"scrollLaps\": 0}}}"},
        {"a negative count",
         "{" + day +
             "\"hourlyMetrics\": {\"9\": {\"keystrokes\": -3, \"mouseDistance\": 0, "
             "\"scrollLaps\": 0}}}"},
        {"an hour that is no number", "{" + day + "\"hourlyMetrics\": {\"x\": {}}}"},
        {"not JSON", "hourly, but not JSON"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TestPlatform tp(now);
        writeFile(tp.historyFile(), encodeHistory({dayRecord(QStringLiteral("2026-12-16"), 107)}));
        writeFile(tp.hourlyFile(), c.file);
        UnifiedDataManager store(tp.platform());
        // Set aside, as it was, with a log line.
        const QStringList aside = setAside(tp);
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_TRUE(aside.first().startsWith(QStringLiteral("hourly_activity.json.corrupt-")))
            << c.name;
        EXPECT_EQ(readFile(tp.storeDir() + u'/' + aside.first()), c.file) << c.name;
        EXPECT_EQ(log.startingWith(QStringLiteral("📖 [Load] 损坏的文件已保留为: ")).size(), 1)
            << c.name;
        // Today's totals survive, in the current hour of a breakdown that reads again.
        EXPECT_EQ(store.todayKeystrokes(), 107) << c.name;
        EXPECT_EQ(store.todayHourlyData().metrics(14).keystrokes, 107) << c.name;
        const auto reread = decodeHourly(readFile(tp.hourlyFile()));
        ASSERT_TRUE(reread) << c.name;
        EXPECT_EQ(reread->metrics(14).keystrokes, 107) << c.name;
        // And counting goes on from there.
        store.recordKeystroke();
        EXPECT_EQ(decodeHourly(readFile(tp.hourlyFile()))->metrics(14).keystrokes, 108) << c.name;
    }
}

// Some hours bad, some good: the good ones are kept (and written back), the file is set aside
// as it was, with one warning naming the first fault, on a line of a few hundred characters
// at most however long the bad key.
TEST(HostileFiles, AnHourlyFileWithSomeBadKeysKeepsItsValidHoursAndIsSetAside) {
    const QDateTime now(QDate(2026, 12, 16), QTime(14, 20));
    const QByteArray day = "\"date\": \"2026-12-16\", ";
    const auto hour = [](int keys) {
        return "{\"keystrokes\": " + QByteArray::number(keys) +
               ", \"mouseDistance\": 1.5, \"scrollLaps\": 0}";
    };
    const QByteArray hugeKey(10 * 1024 * 1024, 'k');
    struct Case {
        const char* name;
        QByteArray file;
        QList<int> kept;
        QByteArray named; // in the warning
    };
    const Case cases[] = {
        {"an hour that is no number beside two good ones",
         "{" + day + "\"hourlyMetrics\": {\"3\": " + hour(3) + ", \"9\": " + hour(9) +
             ", \"x\": {}}}",
         {3, 9},
         "hour \"x\""},
        {"the same hour under two names",
         "{" + day + "\"hourlyMetrics\": {\"7\": " + hour(7) + ", \"07\": " + hour(7) + "}}",
         {7},
         "hour \"07\""},
        {"an hour written twice",
         "{" + day + "\"hourlyMetrics\": {\"3\": " + hour(3) + ", \"9\": " + hour(1) +
             ", \"9\": " + hour(9) + "}}",
         {3, 9},
         "key \"9\" is written twice"},
        {"an escaped hour written twice",
         "{" + day + "\"hourlyMetrics\": {\"3\": " + hour(3) + ", \"\\u0033\": " + hour(3) + "}}",
         {3},
         "key \"3\" is written twice"},
        {"a count written twice",
         "{" + day +
             "\"hourlyMetrics\": {\"3\": {\"keystrokes\": 1, \"keystrokes\": 3, "
             "\"mouseDistance\": 0, \"scrollLaps\": 0}, \"9\": " +
             hour(9) + "}}",
         {3, 9},
         "key \"keystrokes\" is written twice"},
        {"a 10 MB key",
         "{" + day + "\"hourlyMetrics\": {\"3\": " + hour(3) + ", \"" + hugeKey +
             "\": {}, \"9\": " + hour(9) + "}}",
         {3, 9},
         "hour \"kkkkkkkkkk"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TestPlatform tp(now);
        writeFile(tp.historyFile(), encodeHistory({dayRecord(QStringLiteral("2026-12-16"), 107)}));
        writeFile(tp.hourlyFile(), c.file);
        UnifiedDataManager store(tp.platform());

        const QStringList aside = setAside(tp);
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_EQ(readFile(tp.storeDir() + u'/' + aside.first()), c.file) << c.name;
        const QStringList warnings = log.startingWith(QStringLiteral("🔴"));
        ASSERT_EQ(warnings.size(), 1) << c.name;
        EXPECT_TRUE(warnings.first().contains(QString::fromUtf8(c.named)))
            << c.name << ": " << qPrintable(warnings.first().left(400));
        for (const QString& line : log.lines())
            EXPECT_LT(line.size(), 400) << c.name << ": " << qPrintable(line.left(400));

        EXPECT_EQ(store.todayHourlyData().hourlyMetrics.keys(), c.kept) << c.name;
        for (const int h : c.kept)
            EXPECT_EQ(store.todayHourlyData().metrics(h).keystrokes, h) << c.name;
        EXPECT_EQ(store.todayKeystrokes(), 107) << c.name; // the day's total is kept
        const auto reread = decodeHourly(readFile(tp.hourlyFile()));
        ASSERT_TRUE(reread) << c.name;
        EXPECT_EQ(*reread, store.todayHourlyData()) << c.name;
    }
}
