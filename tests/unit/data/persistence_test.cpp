// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/FileSystem.h"
#include "data/UnifiedDataManager.h"
#include "support/StoreFixtures.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {
QByteArray historyJson(const QString& id, qint64 keys) {
    DailyActivityData d(id);
    d.keystrokes = keys;
    d.updateActivityScore();
    return encodeHistory({d});
}

// Hidden files are listed too, so a leftover dot file would upset the counts below. Sorted by
// name, not by age.
QStringList backupNames(const TestPlatform& tp) {
    return QDir(tp.backupDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

TEST(Backups, SortNewestFirstFallsBackToModificationTime) {
    using fs::DirEntry;
    // Fields are path, creation time and modification time. Entry a was modified at 900 but sorts
    // by 100, since the modification time is used only when no creation time exists; b therefore
    // leads with 300 and c, with neither, comes last.
    std::vector<DirEntry> entries = {
        {QStringLiteral("a"), 100, 900},          // created at 100
        {QStringLiteral("b"), std::nullopt, 300}, // no creation time: its modification time
        {QStringLiteral("c"), std::nullopt, std::nullopt}, // nothing: infinitely old
        {QStringLiteral("d"), 200, 200},
        {QStringLiteral("e"), 200, 100}, // tie with d: the later name first
    };
    fs::sortNewestFirst(entries);
    QStringList order;
    for (const auto& e : entries)
        order.append(e.path);
    EXPECT_EQ(order, (QStringList{"b", "e", "d", "a", "c"}));
}

TEST(Backups, KeepsTheThirtyNewestByCreationTime) {
    TestPlatform tp(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    UnifiedDataManager store(tp.platform());
    // 30 older backups, created in a known order ("old_00" first).
    for (int i = 0; i < 30; ++i) {
        writeFile(tp.backupDir() + QStringLiteral("/old_%1.json").arg(i, 2, 10, QLatin1Char('0')),
                  "[]");
        // Spaces the creation times out. Should two still be equal, the later name counts as
        // newer, so old_00 stays the first to go.
        QThread::msleep(3);
    }
    // A backup copies the history file, so one must be saved first: the key gives the store
    // something to save and the 5 s tick writes it. The clock then reads 12:00:05, hence 120005 in
    // the name.
    store.recordKeystroke();
    tp.time.advance(5s);
    StoreSteps::createBackup(store);
    const QStringList names = backupNames(tp);
    // 30 old ones plus the new one make 31; the oldest, old_00, is pruned to get back to 30.
    EXPECT_EQ(names.size(), 30);
    EXPECT_FALSE(names.contains(QStringLiteral("old_00.json")));
    EXPECT_TRUE(names.contains(QStringLiteral("old_01.json")));
    EXPECT_TRUE(names.contains(QStringLiteral("backup_2024-05-01_120005.json")));
}

TEST(Backups, ASecondBackupInTheSameSecondFailsAndPrunesNothing) {
    TestPlatform tp;
    UnifiedDataManager store(tp.platform());
    store.recordKeystroke();
    tp.time.advance(5s);
    for (int i = 0; i < 30; ++i)
        writeFile(tp.backupDir() + QStringLiteral("/z_%1.json").arg(i), "[]");
    // Creation times come from a coarse clock (a few ms): the backup must be born after the
    // 30 entries, or a tie could make it the oldest and prune it.
    QThread::msleep(20);
    // 30 entries: the first backup makes 31 and prunes one; the second one fails.
    StoreSteps::createBackup(store);
    EXPECT_EQ(backupNames(tp).size(), 30);
    const QByteArray first =
        readFile(tp.backupDir() + QStringLiteral("/backup_2024-05-01_120005.json"));
    writeFile(tp.backupDir() + QStringLiteral("/zz_extra.json"), "[]");
    store.recordKeystroke();
    StoreSteps::saveData(store);
    StoreSteps::createBackup(store);
    EXPECT_EQ(backupNames(tp).size(), 31); // no pruning after the failed copy
    EXPECT_EQ(readFile(tp.backupDir() + QStringLiteral("/backup_2024-05-01_120005.json")), first);
}

TEST(Backups, TheDailyTimerCopiesTheHistoryEvery24Hours) {
    TestPlatform tp;
    UnifiedDataManager store(tp.platform());
    store.recordKeystroke();
    // From noon to one second before the next noon: midnight falls 43200 s in and gives one
    // backup, and the 24-hour timer fires at 86400 s.
    tp.time.advance(86399s);
    EXPECT_EQ(backupNames(tp).size(), 1); // the rollover at midnight made one
    tp.time.advance(1s);
    EXPECT_EQ(backupNames(tp).size(), 2);
}

TEST(Recovery, ACorruptHistoryIsSetAsideAndTheNewestBackupRestored) {
    TestPlatform tp(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
    const QByteArray corrupt = R"([{"id":"2024-05-01","keystrokes":)";
    writeFile(tp.historyFile(), corrupt);
    // Creation times come from a coarse clock (a few ms): names that sort the same way keep
    // the order certain when two files share a timestamp.
    writeFile(tp.backupDir() + QStringLiteral("/backup_2024-05-01_000000.json"),
              historyJson("2024-05-01", 10));
    QThread::msleep(20);
    // Two days against one in the older backup, so the size tells which was restored. The second
    // is today on this platform, so its 30 keys must also return as today's count.
    const QByteArray newer = encodeHistory({decodeHistory(historyJson("2024-05-02", 20))->at(0),
                                            decodeHistory(historyJson("2024-05-03", 30))->at(0)});
    writeFile(tp.backupDir() + QStringLiteral("/backup_2024-05-02_000000.json"), newer);

    LogCapture log;
    UnifiedDataManager store(tp.platform());
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Load] 加载失败: ")).size(), 1);
    ASSERT_EQ(store.historyData().size(), 2);
    EXPECT_EQ(store.historyData().at(0).id, QStringLiteral("2024-05-02"));
    EXPECT_EQ(decodeHistory(readFile(tp.historyFile()))->size(), 2); // written over at once
    // Today continues from the restored history.
    EXPECT_EQ(store.todayKeystrokes(), 30);
    // The unreadable file is kept beside it, byte for byte.
    const QStringList aside =
        QDir(tp.storeDir()).entryList({QStringLiteral("activity_history.json.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(aside.at(0), QStringLiteral("activity_history.json.corrupt-2024-05-03_090000"));
    EXPECT_EQ(readFile(tp.storeDir() + u'/' + aside.at(0)), corrupt);
}

TEST(Recovery, BadHistoryFilesNeverLoseTheFileEvenWithoutBackups) {
    const QByteArray cases[] = {
        "{\"id\":\"2024-05-01\"}", // an object, not an array
        "[{\"activityScore\":1,\"id\":\"2024-05-01\",\"keystrokes\":\"x\",\"mouseDistance\":0,"
        "\"scrollLaps\":0}]",
        "[1, 2",
        "\xff\xfe garbage",
    };
    for (const QByteArray& bad : cases) {
        TestPlatform tp;
        writeFile(tp.historyFile(), bad);
        LogCapture log;
        UnifiedDataManager store(tp.platform());
        EXPECT_TRUE(store.historyData().isEmpty());
        EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Load] 加载失败: ")).size(), 1)
            << bad.constData();
        const QStringList aside = QDir(tp.storeDir()).entryList({QStringLiteral("*.corrupt-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readFile(tp.storeDir() + u'/' + aside.at(0)), bad);
        store.recordKeystroke();
        tp.time.advance(5s);
        // With no backup to restore the store starts empty, yet saving still works: the next tick
        // writes a new history holding only today.
        EXPECT_EQ(decodeHistory(readFile(tp.historyFile()))->size(), 1);
    }
}

// (An hourly file that does not decode is set aside: HostileFiles.AnHourlyFile….)
TEST(Recovery, HourlyFileOfAnotherDayIsIgnored) {
    // Yesterday's 50 keys must not be counted as today's; the date inside the file decides, not
    // its presence.
    for (const QByteArray& content : {encodeHourly([] {
             HourlyActivityData h(QStringLiteral("2024-04-30"));
             h.hourlyMetrics[23] = {50, 0, 0};
             return h;
         }())}) {
        TestPlatform tp;
        writeFile(tp.hourlyFile(), content);
        UnifiedDataManager store(tp.platform());
        EXPECT_TRUE(store.todayHourlyData().hourlyMetrics.isEmpty());
        EXPECT_EQ(readFile(tp.hourlyFile()), content); // untouched until the first event
        store.recordKeystroke();
        const auto h = decodeHourly(readFile(tp.hourlyFile()));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->date, QStringLiteral("2024-05-01"));
        EXPECT_EQ(h->metrics(12).keystrokes, 1);
    }
}

TEST(Recovery, TodaysHourlyFileIsTakenOver) {
    TestPlatform tp;
    HourlyActivityData h(QStringLiteral("2024-05-01"));
    h.hourlyMetrics[8] = {4, 10, 0};
    writeFile(tp.hourlyFile(), encodeHourly(h));
    UnifiedDataManager store(tp.platform());
    // Hour 8 comes from the file and hour 12 from this key: the event adds to the loaded breakdown
    // instead of starting a fresh one.
    store.recordKeystroke();
    EXPECT_EQ(store.todayHourlyData().metrics(8).keystrokes, 4);
    EXPECT_EQ(store.todayHourlyData().metrics(12).keystrokes, 1);
}

TEST(Recovery, TodayCatchesUpWithAnHourlyFileAheadOfTheHistory) {
    // Killed (or its display gone) between two save ticks: the hourly file holds counts the
    // history never saw. Today continues from them, and the next tick saves them.
    struct Case {
        const char* name;
        qint64 savedKeys;
        double savedDistance;
        qint64 hourlyKeys;
        double hourlyDistance;
        qint64 expectedKeys;
        double expectedDistance;
    };
    // Each quantity is settled by itself and the larger side wins. In the last case keys are
    // max(50, 40) = 50 and distance max(100, 250) = 250, a pair neither file held.
    const Case cases[] = {
        {"the hourly file is ahead", 10, 100, 40, 250, 40, 250},
        {"the history is ahead (a day returned to)", 50, 900, 40, 250, 50, 900},
        {"ahead in one quantity only", 50, 100, 40, 250, 50, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlatform tp;
        LogCapture quiet;
        DailyActivityData saved(QStringLiteral("2024-05-01"));
        saved.keystrokes = c.savedKeys;
        saved.mouseDistance = c.savedDistance;
        saved.updateActivityScore();
        writeFile(tp.historyFile(), encodeHistory({saved}));
        HourlyActivityData h(QStringLiteral("2024-05-01"));
        h.hourlyMetrics[8] = {c.hourlyKeys / 2, c.hourlyDistance, 0};
        // The rest of the keys go to a second hour, so the total has to be summed: 40 becomes 20
        // at hour 8 and 20 at hour 11. Subtracting keeps the sum exact for odd counts too.
        h.hourlyMetrics[11] = {c.hourlyKeys - c.hourlyKeys / 2, 0, 0};
        writeFile(tp.hourlyFile(), encodeHourly(h));
        UnifiedDataManager store(tp.platform());
        EXPECT_EQ(store.todayKeystrokes(), c.expectedKeys);
        EXPECT_DOUBLE_EQ(store.todayMouseDistance(), c.expectedDistance);
        // The history must hold the result after one tick though no event was recorded.
        tp.time.advance(5s);
        const auto history = decodeHistory(readFile(tp.historyFile()));
        ASSERT_TRUE(history && history->size() == 1);
        EXPECT_EQ(history->at(0).keystrokes, c.expectedKeys);
        EXPECT_DOUBLE_EQ(history->at(0).mouseDistance, c.expectedDistance);
    }
}

TEST(Recovery, ADamagedNewestBackupGivesWayToTheOneBeforeIt) {
    TestPlatform tp(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
    writeFile(tp.historyFile(), "[{");
    writeFile(tp.backupDir() + QStringLiteral("/backup_2024-05-01_000000.json"),
              historyJson("2024-05-01", 10));
    // Makes the cut copy clearly the younger one, so recovery meets it first.
    QThread::msleep(20);
    // A copy cut short: the newest entry of the folder, unreadable.
    writeFile(tp.backupDir() + QStringLiteral("/backup_2024-05-02_000000.json"),
              historyJson("2024-05-02", 20).left(40));
    UnifiedDataManager store(tp.platform());
    ASSERT_EQ(store.historyData().size(), 1);
    EXPECT_EQ(store.historyData().at(0).keystrokes, 10);
    EXPECT_EQ(decodeHistory(readFile(tp.historyFile()))->size(), 1);
}

TEST(Recovery, TheMigrationKeepsAnUnreadableCurrentHistoryAside) {
    // The older Documents file is merged and saved; the unreadable current file it replaces
    // is kept beside it first.
    TestPlatform tp(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
    const QByteArray corrupt = "[{\"id\":";
    writeFile(tp.historyFile(), corrupt);
    // With a usable older file the migration has something to save, so the ordinary load and its
    // recovery do not come into play; the migration itself has to put the current file aside
    // before it writes.
    writeFile(tp.documentsDir() + QStringLiteral("/activity_history.json"),
              historyJson("2024-05-01", 7));
    LogCapture log;
    UnifiedDataManager store(tp.platform());
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Migration] 读取 Application Support 文件失败: "))
                  .size(),
              1);
    ASSERT_EQ(store.historyData().size(), 1);
    EXPECT_EQ(decodeHistory(readFile(tp.historyFile()))->at(0).keystrokes, 7);
    const QStringList aside = QDir(tp.storeDir()).entryList({QStringLiteral("*.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(tp.storeDir() + u'/' + aside.at(0)), corrupt);
}
