// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The store under real faults while it runs: a read-only data folder, a full disk, an
// unwritable or vanished backup folder, clock jumps, a time-zone change and the two
// daylight-saving days. In every case counting goes on in memory, failures are logged as
// usual, the files are written again once the fault is gone, and no file is ever left
// half-written.
#include "data/UnifiedDataManager.h"
#include "FaultFolders.h"
#include "support/StoreFixtures.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <dlfcn.h>

// A disk that reports a failed write when data is flushed to it (EIO from fdatasync, as
// after a media error): set for the length of a test, otherwise the real call.
static std::atomic<bool> g_syncFails{false};
extern "C" int fdatasync(int fd) {
    if (g_syncFails) {
        errno = EIO;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {

const QString kSaveFailed = QStringLiteral("🔴 [Save] 保存失败: ");
const QString kSaveDetails = QStringLiteral("🔴 [Save] 错误详情: ");
const QString kWritten = QStringLiteral("📝 [Save] 文件写入成功！");

QDateTime at(int y, int m, int d, int h, int min, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

QDateTime utc(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

std::optional<QList<DailyActivityData>> historyOnDisk(const TestPlatform& tp) {
    return decodeHistory(readFile(tp.historyFile()));
}

qint64 savedKeystrokes(const TestPlatform& tp, const QString& day) {
    const auto history = historyOnDisk(tp);
    if (!history)
        return -1;
    for (const DailyActivityData& d : *history)
        if (d.id == day)
            return d.keystrokes;
    return 0;
}

// What the store folder may hold: the two files and the backup folder, nothing half-done.
const QStringList kStoreEntries = {QStringLiteral("Backups"),
                                   QStringLiteral("activity_history.json"),
                                   QStringLiteral("hourly_activity.json")};

// Sets the process's time zone for the test's lifetime, as a user changing it would.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        set(zone);
    }
    ~TimeZone() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    void set(const char* zone) {
        qputenv("TZ", zone);
        ::tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(Faults, AReadOnlyDataFolderKeepsCountingAndWritesAgainOnceWritable) {
    TestPlatform tp;
    LogCapture log;
    UnifiedDataManager store(tp.platform());
    store.recordKeystroke();
    tp.time.advance(5s);
    const QByteArray history = readFile(tp.historyFile());
    const QByteArray hourly = readFile(tp.hourlyFile());

    ReadOnlyFolder readOnly(tp.storeDir());
    if (!readOnly.active())
        GTEST_SKIP() << "cannot make a folder read-only: " << qPrintable(readOnly.why());
    log.clear();
    store.recordKeystroke();
    store.recordMouseMovement(800);
    tp.time.advance(5s);
    tp.time.advance(5s); // a second tick tries again
    EXPECT_EQ(log.startingWith(kSaveFailed).size(), 2) << qPrintable(readOnly.why());
    EXPECT_EQ(log.startingWith(kSaveDetails).size(), 2);
    EXPECT_FALSE(log.contains(kWritten));
    EXPECT_TRUE(store.needsSave());
    EXPECT_EQ(store.todayKeystrokes(), 2); // counted in memory all along
    EXPECT_EQ(store.todayHourlyData().metrics(12).keystrokes, 2);
    EXPECT_EQ(readFile(tp.historyFile()), history); // both files as they were
    EXPECT_EQ(readFile(tp.hourlyFile()), hourly);

    readOnly.lift();
    tp.time.advance(5s); // the next tick writes both, without a new event
    EXPECT_FALSE(store.needsSave());
    EXPECT_TRUE(log.contains(kWritten));
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 2);
    EXPECT_EQ(historyOnDisk(tp)->at(0).activityScore, 3);
    EXPECT_EQ(decodeHourly(readFile(tp.hourlyFile())), store.todayHourlyData());
    EXPECT_EQ(folderEntries(tp.storeDir()), kStoreEntries);
}

TEST(Faults, AFullDiskKeepsCountingAndLeavesNoPartialFile) {
    // Free space none at all, and some but less than the history file needs (so the
    // temporary file is cut short in the middle).
    for (const qint64 leaveFree : {qint64(0), qint64(8192)}) {
        SCOPED_TRACE(leaveFree);
        TestPlatform tp;
        ASSERT_TRUE(QDir().mkpath(tp.storeDir()));
        TinyDisk disk(tp.storeDir(), 512 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk to fill: " << qPrintable(disk.why());
        // A year of history: about 55 KB, far more than the room left.
        writeFile(tp.historyFile(),
                  encodeHistory(generatedHistory(QDate(2023, 5, 1), QDate(2024, 5, 1))));
        LogCapture log;
        UnifiedDataManager store(tp.platform());
        store.recordKeystroke();
        tp.time.advance(5s);
        ASSERT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 1);
        const QByteArray history = readFile(tp.historyFile());
        const QByteArray hourly = readFile(tp.hourlyFile());

        disk.fill(leaveFree);
        log.clear();
        for (int i = 0; i < 50; ++i)
            store.recordKeystroke();
        store.recordScroll(2000);
        tp.time.advance(5s);
        EXPECT_EQ(log.startingWith(kSaveFailed).size(), 1);
        EXPECT_EQ(log.startingWith(kSaveDetails).size(), 1);
        EXPECT_TRUE(store.needsSave());
        EXPECT_EQ(store.todayKeystrokes(), 51);
        EXPECT_EQ(store.todayScrollLaps(), 2);
        EXPECT_EQ(readFile(tp.historyFile()), history);
        if (leaveFree == 0) {
            EXPECT_EQ(readFile(tp.hourlyFile()), hourly);
        } else { // the small hourly file still fits
            EXPECT_EQ(decodeHourly(readFile(tp.hourlyFile())), store.todayHourlyData());
        }
        QStringList withFiller = kStoreEntries;
        withFiller.prepend(QStringLiteral(".filler"));
        EXPECT_EQ(folderEntries(tp.storeDir()), withFiller);

        disk.release();
        tp.time.advance(5s);
        EXPECT_FALSE(store.needsSave());
        EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 51);
        EXPECT_EQ(historyOnDisk(tp)->size(), QDate(2023, 5, 1).daysTo(QDate(2024, 5, 1)) + 1);
        EXPECT_EQ(decodeHourly(readFile(tp.hourlyFile())), store.todayHourlyData());
        EXPECT_EQ(folderEntries(tp.storeDir()), kStoreEntries);
    }
}

TEST(Faults, AFailedSyncNeverReplacesTheSavedHistory) {
    TestPlatform tp;
    LogCapture log;
    UnifiedDataManager store(tp.platform());
    store.recordKeystroke();
    tp.time.advance(5s);
    ASSERT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 1);
    const QByteArray saved = readFile(tp.historyFile());

    g_syncFails = true;
    log.clear();
    store.recordKeystroke();
    tp.time.advance(5s);
    g_syncFails = false;
    EXPECT_EQ(log.startingWith(kSaveFailed).size(), 1);
    EXPECT_FALSE(log.contains(kWritten));
    EXPECT_TRUE(store.needsSave());
    EXPECT_EQ(readFile(tp.historyFile()), saved);
    EXPECT_EQ(folderEntries(tp.storeDir()), kStoreEntries); // no temporary file left

    tp.time.advance(5s); // the next tick writes it
    EXPECT_FALSE(store.needsSave());
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 2);
}

TEST(Faults, AFailedBackgroundWriteIsReportedAndTriedAgain) {
    TestPlatform tp;
    LogCapture log;
    UnifiedDataManager store(tp.platform(), UnifiedDataManager::HistoryWrites::InBackground);
    QSignalSpy failed(&store, &UnifiedDataManager::saveFailedChanged);
    g_syncFails = true;
    store.recordKeystroke();
    tp.time.advance(5s);
    store.flush(); // waits for the write and takes its result
    g_syncFails = false;
    EXPECT_TRUE(store.saveFailed());
    EXPECT_TRUE(store.needsSave());
    EXPECT_EQ(log.startingWith(kSaveFailed).size(), 1);
    EXPECT_FALSE(QFile::exists(tp.historyFile()));

    tp.time.advance(5s); // the next tick hands it over again
    store.flush();
    EXPECT_FALSE(store.saveFailed());
    EXPECT_FALSE(store.needsSave());
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 1);
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(folderEntries(tp.storeDir()), kStoreEntries);
}

TEST(Faults, AnUnwritableOrVanishedBackupFolderNeverStopsCounting) {
    for (const bool vanished : {true, false}) {
        SCOPED_TRACE(vanished ? "backup folder removed" : "backup folder read-only");
        TestPlatform tp(at(2024, 5, 1, 23, 59, 50));
        LogCapture log;
        UnifiedDataManager store(tp.platform());
        store.recordKeystroke();
        tp.time.advance(5s);

        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (vanished) {
            ASSERT_TRUE(QDir(tp.backupDir()).removeRecursively());
        } else {
            readOnly = std::make_unique<ReadOnlyFolder>(tp.backupDir());
            if (!readOnly->active())
                GTEST_SKIP() << "cannot make a folder read-only: " << qPrintable(readOnly->why());
        }
        // Midnight: the rollover's backup cannot be written into a read-only folder; a
        // removed folder is made again.
        tp.time.advance(10s);
        store.recordKeystroke();
        EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-02"));
        EXPECT_EQ(store.todayKeystrokes(), 1);
        EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 1);
        EXPECT_TRUE(log.startingWith(kSaveFailed).isEmpty());
        EXPECT_EQ(folderEntries(tp.backupDir()).size(), vanished ? 1 : 0);

        if (readOnly)
            readOnly->lift();
        // The next backup (the daily timer, or here the next midnight) is written.
        tp.time.setWallClock(at(2024, 5, 3, 0, 0, 1));
        store.recordKeystroke();
        EXPECT_EQ(folderEntries(tp.backupDir()).size(), vanished ? 2 : 1);
        for (const QString& name : folderEntries(tp.backupDir()))
            EXPECT_TRUE(decodeHistory(readFile(tp.backupDir() + u'/' + name))) << qPrintable(name);
    }
}

TEST(Faults, ClockJumpsBackAndForthNeverLoseADay) {
    TestPlatform tp(at(2024, 5, 1, 12, 0));
    UnifiedDataManager store(tp.platform());
    const auto keysAt = [&](const QDateTime& when, int n) {
        tp.time.setWallClock(when);
        for (int i = 0; i < n; ++i)
            store.recordKeystroke();
        tp.time.advance(5s);
    };
    keysAt(at(2024, 5, 1, 12, 0), 3);
    keysAt(at(2024, 5, 1, 11, 0), 1); // back an hour: the same day, the earlier hour
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-01"));
    EXPECT_EQ(store.todayHourlyData().metrics(12).keystrokes, 3);
    EXPECT_EQ(store.todayHourlyData().metrics(11).keystrokes, 1);
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 4);

    keysAt(at(2024, 5, 2, 11, 0), 2); // forward a day: a rollover
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-02"));
    EXPECT_EQ(store.todayKeystrokes(), 2);

    keysAt(at(2024, 5, 1, 11, 5), 1); // and back again: that day goes on from its totals
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-01"));
    EXPECT_EQ(store.todayKeystrokes(), 5);
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 5);
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-02")), 2);

    keysAt(at(2024, 5, 2, 11, 10), 1); // forward once more
    EXPECT_EQ(store.todayKeystrokes(), 3);
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 5);
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-02")), 3);
    EXPECT_EQ(historyOnDisk(tp)->size(), 2);
}

TEST(Faults, ATimeZoneChangeMovesTheDayAndTheHourAtOnce) {
    TimeZone zone("UTC");
    TestPlatform tp(utc(2024, 5, 1, 20, 0)); // 20:00 on 05-01 in UTC
    UnifiedDataManager store(tp.platform());
    store.recordKeystroke();
    EXPECT_EQ(store.todayHourlyData().metrics(20).keystrokes, 1);

    // Tokyo is nine hours ahead: 05:00 on 05-02 there. The very next key is that day's.
    zone.set("Asia/Tokyo");
    tp.time.advance(1s);
    store.recordKeystroke();
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-02"));
    EXPECT_EQ(store.todayKeystrokes(), 1);
    EXPECT_EQ(store.todayHourlyData().date, QStringLiteral("2024-05-02"));
    EXPECT_EQ(store.todayHourlyData().metrics(5).keystrokes, 1);
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 1);

    // New York is four hours behind UTC: back on 05-01, which goes on from its total.
    zone.set("America/New_York");
    tp.time.advance(1s);
    store.recordKeystroke();
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-01"));
    EXPECT_EQ(store.todayKeystrokes(), 2);
    EXPECT_EQ(store.todayHourlyData().metrics(16).keystrokes, 1);
    tp.time.advance(5s);
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-01")), 2);
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-02")), 1);

    // The day now ends at New York's midnight (04:00 UTC), not at UTC's.
    tp.time.setWallClock(utc(2024, 5, 2, 3, 59));
    store.recordKeystroke();
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-01"));
    tp.time.setWallClock(utc(2024, 5, 2, 4, 0));
    store.recordKeystroke();
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-02"));
}

TEST(Faults, DaylightSavingDaysKeepLocalClockHours) {
    struct Case {
        const char* name;
        QDateTime firstHalfPastMidnight; // 00:30 local, in UTC
        int hours;                       // the day's length
        int hourTwoCount;                // events in the bucket of 02:00
    };
    const Case cases[] = {
        {"spring forward, 02:00 to 03:00 missing", utc(2024, 3, 30, 23, 30), 23, 0},
        {"fall back, 02:00 to 03:00 twice", utc(2024, 10, 26, 22, 30), 25, 2},
    };
    TimeZone zone("Europe/Berlin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlatform tp(c.firstHalfPastMidnight);
        UnifiedDataManager store(tp.platform());
        const QString day = store.todayData().id;
        // One key at half past every hour of real time, through the whole local day.
        for (int i = 0; i < c.hours; ++i) {
            tp.time.setWallClock(c.firstHalfPastMidnight.addSecs(i * 3600));
            store.recordKeystroke();
            ASSERT_EQ(store.todayData().id, day) << i;
        }
        const HourlyActivityData hourly = store.todayHourlyData();
        EXPECT_EQ(hourly.hourlyMetrics.size(), c.hourTwoCount == 0 ? 23 : 24);
        EXPECT_EQ(hourly.metrics(2).keystrokes, c.hourTwoCount);
        for (int h = 0; h < 24; ++h) {
            if (h != 2) {
                EXPECT_EQ(hourly.metrics(h).keystrokes, 1) << h;
            }
        }
        EXPECT_EQ(decodeHourly(readFile(tp.hourlyFile())), hourly);

        // Half an hour later it is 00:30 on the next day.
        tp.time.setWallClock(c.firstHalfPastMidnight.addSecs(c.hours * 3600));
        store.recordKeystroke();
        EXPECT_NE(store.todayData().id, day);
        EXPECT_EQ(store.todayHourlyData().metrics(0).keystrokes, 1);
        EXPECT_EQ(savedKeystrokes(tp, day), c.hours);
    }
}

TEST(Faults, AnUnreadableHistoryInAReadOnlyFolderIsSetAsideBeforeAnyWrite) {
    TestPlatform tp(at(2024, 5, 3, 9, 0));
    const QByteArray corrupt = R"([{"id":"2024-05-01","keystrokes":)";
    writeFile(tp.historyFile(), corrupt);
    ASSERT_TRUE(QDir().mkpath(tp.backupDir()));
    ReadOnlyFolder readOnly(tp.storeDir());
    if (!readOnly.active())
        GTEST_SKIP() << "cannot make a folder read-only: " << qPrintable(readOnly.why());

    LogCapture log;
    UnifiedDataManager store(tp.platform());
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Load] 加载失败: ")).size(), 1);
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Load] 无法移开损坏的文件: ")).size(), 1);
    store.recordKeystroke();
    tp.time.advance(5s);
    EXPECT_EQ(log.startingWith(kSaveFailed).size(), 1);
    EXPECT_EQ(readFile(tp.historyFile()), corrupt);

    // Once the folder is writable the unreadable file is kept aside, then the history is
    // written; it is never written over.
    readOnly.lift();
    tp.time.advance(5s);
    const QStringList aside =
        QDir(tp.storeDir()).entryList({QStringLiteral("activity_history.json.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(tp.storeDir() + u'/' + aside.at(0)), corrupt);
    EXPECT_EQ(savedKeystrokes(tp, QStringLiteral("2024-05-03")), 1);
    EXPECT_FALSE(store.needsSave());
}

TEST(Faults, TheMigrationIsDoneOnlyOnceItsResultIsSaved) {
    TestPlatform tp;
    LogCapture log;
    tp.defaults->setValue(
        QStringLiteral("historyStats"),
        QByteArray(R"([{"date":"2024-04-20","keystrokes":42,"mouseDistance":0,"scrollLaps":0}])"));
    QDir().mkpath(tp.storeDir());
    {
        ReadOnlyFolder readOnly(tp.storeDir());
        if (!readOnly.active())
            GTEST_SKIP() << "cannot make a folder read-only: " << qPrintable(readOnly.why());
        UnifiedDataManager store(tp.platform());
        EXPECT_EQ(store.historyData().size(), 1); // merged in memory, counting goes on
        EXPECT_FALSE(tp.defaults->boolValue(QStringLiteral("hasCompletedUnifiedMigration")));
        EXPECT_FALSE(QFile::exists(tp.historyFile()));
    }
    // The next start merges again and, now that it can save, is done.
    UnifiedDataManager store(tp.platform());
    EXPECT_TRUE(tp.defaults->boolValue(QStringLiteral("hasCompletedUnifiedMigration")));
    const auto saved = decodeHistory(readFile(tp.historyFile()));
    ASSERT_TRUE(saved && saved->size() == 1);
    EXPECT_EQ(saved->at(0).keystrokes, 42);
}

TEST(Faults, APlantedTemporaryLinkIsNeverWrittenThrough) {
    TestPlatform tp;
    LogCapture quiet;
    UnifiedDataManager store(tp.platform());
    const QString victim = tp.root() + QStringLiteral("/victim.txt");
    writeFile(victim, "precious");
    ASSERT_TRUE(QFile::link(victim, tp.hourlyFile() + QStringLiteral(".tmp")));
    store.recordKeystroke();
    EXPECT_EQ(readFile(victim), QByteArray("precious"));
    const auto hourly = decodeHourly(readFile(tp.hourlyFile()));
    ASSERT_TRUE(hourly);
    EXPECT_EQ(hourly->metrics(12).keystrokes, 1);
    EXPECT_FALSE(QFileInfo(tp.hourlyFile()).isSymLink());
}
