// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/UnifiedDataManager.h"
#include "support/TestPlatform.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>
#include <unistd.h>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {
// Drives the store through a test platform with its own folder and a clock that moves only on
// request, then compares its live values with the files on disk. Recorded input goes into today's
// record and the current hour; the hourly file is rewritten at once, while the history file waits
// for the 5-second save tick, a flush or a change of day. Advancing the time runs the timers that
// fall due, whereas setting the wall clock just moves the date and hour. The store reads its files
// while it is constructed, so a test that prepares files has to write them first.
QDateTime at(int y, int m, int d, int h, int min, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

HourlyActivityData hourlyOnDisk(const TestPlatform& tp) {
    const auto h = decodeHourly(readFile(tp.hourlyFile()));
    // The ASSERT macros work only in functions that return void, so a failed decode is recorded
    // here and the caller goes on with an empty record.
    EXPECT_TRUE(h);
    return h.value_or(HourlyActivityData{});
}

QList<DailyActivityData> historyOnDisk(const TestPlatform& tp) {
    const auto h = decodeHistory(readFile(tp.historyFile()));
    EXPECT_TRUE(h) << tp.historyFile().toStdString();
    return h.value_or(QList<DailyActivityData>{});
}
} // namespace

TEST(StoreStartup, LogsTheSequenceAndStartsTimers) {
    TestPlatform tp;
    // The capture has to exist before the store, because these lines are logged by its
    // constructor.
    LogCapture log;
    UnifiedDataManager store(tp.platform());
    const QStringList lines = log.startingWith(QStringLiteral("🔵 [UnifiedDataManager]"));
    // The order is part of the check: today's data, the backup folder, then migration, and history
    // is loaded only after migration found nothing to do.
    const QStringList expected = {
        QStringLiteral("🔵 [UnifiedDataManager] 开始初始化..."),
        QStringLiteral("🔵 [UnifiedDataManager] 今日数据已初始化"),
        QStringLiteral("🔵 [UnifiedDataManager] 备份文件夹检查完成"),
        QStringLiteral("🔵 [UnifiedDataManager] 开始数据迁移..."),
        QStringLiteral("🔵 [UnifiedDataManager] 数据迁移完成，historyData.count = 0"),
        QStringLiteral("🔵 [UnifiedDataManager] 没有进行迁移，开始加载历史数据..."),
        QStringLiteral("🔵 [UnifiedDataManager] 历史数据加载完成，historyData.count = 0"),
        QStringLiteral("🔵 [UnifiedDataManager] 初始化完成！"),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(log.contains(QStringLiteral("📖 [Load] 文件不存在，跳过加载")));
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-01"));
    EXPECT_EQ(store.todayHourlyData().date, QStringLiteral("2024-05-01"));
    EXPECT_TRUE(QFileInfo(tp.backupDir()).isDir());
    // Day check and backup; the save tick runs only while something waits to be written.
    EXPECT_EQ(tp.time.activeTimers(), 2);
    // The first unsaved count starts the save tick as a third timer. Once a write succeeds it
    // stops again, so an idle store is not woken every five seconds.
    store.recordKeystroke();
    EXPECT_EQ(tp.time.activeTimers(), 3);
    tp.time.advance(5s); // written: the tick stops
    EXPECT_FALSE(store.needsSave());
    EXPECT_EQ(tp.time.activeTimers(), 2);
}

TEST(StoreCounting, KeysDistanceAndClicksGoToTodayAndTheCurrentHour) {
    TestPlatform tp(at(2024, 5, 1, 9, 15));
    UnifiedDataManager store(tp.platform());
    QSignalSpy keys(&store, &UnifiedDataManager::todayKeystrokesChanged);
    QSignalSpy clicks(&store, &UnifiedDataManager::todayMouseClicksChanged);
    store.recordKeystroke();
    store.recordKeystroke();
    store.recordMouseMovement(12.5);
    store.recordMouseClick();
    // Moves on to the next hour without running any timer. That is why the score is still 0
    // further down, although 45 minutes seem to have passed.
    tp.time.setWallClock(at(2024, 5, 1, 10, 0));
    store.recordMouseMovement(2.5);
    store.recordMouseClick();
    store.recordMouseClick();

    EXPECT_EQ(keys.count(), 2);
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(store.todayMouseClicks(), 3);
    EXPECT_EQ(store.todayData().mouseClicks, 3);
    EXPECT_EQ(store.todayKeystrokes(), 2);
    EXPECT_DOUBLE_EQ(store.todayMouseDistance(), 15.0);
    EXPECT_EQ(store.todayData().keystrokes, 2);
    EXPECT_TRUE(store.needsSave());
    EXPECT_EQ(store.todayData().activityScore, 0); // only the save tick recomputes it
    const HourlyActivityData expected = [] {
        HourlyActivityData h(QStringLiteral("2024-05-01"));
        h.hourlyMetrics[9] = {2, 12.5, 0, 1};
        h.hourlyMetrics[10] = {0, 2.5, 0, 2};
        return h;
    }();
    EXPECT_EQ(store.todayHourlyData(), expected);
    // No tick has run yet, so these counts can only have been written by the record calls
    // themselves.
    EXPECT_EQ(hourlyOnDisk(tp), expected); // rewritten on every event
    // Saved with the day, and read back by the next start.
    tp.time.advance(5s);
    // A second store shares nothing with the first but the files, so its counts prove what was
    // saved.
    UnifiedDataManager next(tp.platform());
    EXPECT_EQ(next.todayMouseClicks(), 3);
    EXPECT_EQ(next.todayHourlyData(), expected);
}

TEST(StoreCounting, ScrollTurnsWholeThousandsIntoLaps) {
    TestPlatform tp;
    UnifiedDataManager store(tp.platform());
    QSignalSpy laps(&store, &UnifiedDataManager::todayScrollLapsChanged);
    for (int i = 0; i < 9; ++i)
        store.recordScroll(111); // 999
    EXPECT_EQ(laps.count(), 0);
    // Nine times 111 is 999, one short of a lap. An unfinished lap is held in memory alone: it
    // neither marks the store as unsaved nor touches the hourly file.
    EXPECT_FALSE(store.needsSave());
    EXPECT_FALSE(QFile::exists(tp.hourlyFile()));
    store.recordScroll(1);
    EXPECT_EQ(store.todayScrollLaps(), 1);
    EXPECT_DOUBLE_EQ(store.scrollAccumulator(), 0);

    // 2500 makes two laps and leaves 500 over. With the lap from before that is 3, and the rest
    // waits for the next scroll.
    store.recordScroll(2500);
    EXPECT_EQ(store.todayScrollLaps(), 3);
    EXPECT_DOUBLE_EQ(store.scrollAccumulator(), 500);
    EXPECT_EQ(store.todayHourlyData().metrics(12).scrollLaps, 3);
    EXPECT_TRUE(store.needsSave());
}

TEST(StoreCounting, IgnoresNonFiniteAmounts) {
    TestPlatform tp;
    UnifiedDataManager store(tp.platform());
    // Infinity or NaN added to a running total would stay in it for good, so such amounts must be
    // dropped before they reach the totals or mark the store as unsaved.
    store.recordMouseMovement(std::numeric_limits<double>::infinity());
    store.recordMouseMovement(std::nan(""));
    store.recordScroll(std::numeric_limits<double>::infinity());
    EXPECT_EQ(store.todayMouseDistance(), 0);
    EXPECT_EQ(store.todayScrollLaps(), 0);
    EXPECT_FALSE(store.needsSave());
}

TEST(StoreCounting, CountersReadFromFilesStopAtTheirLimit) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    TestPlatform tp; // 12:00
    DailyActivityData today(QStringLiteral("2024-05-01"));
    today.keystrokes = kMax;
    // One below the limit, so the first lap still fits and the next one does not. Keys and laps
    // together already exceed qint64, which takes the score sum past its range as well.
    today.scrollLaps = kMax - 1;
    today.updateActivityScore();
    writeFile(tp.historyFile(), encodeHistory({today}));
    HourlyActivityData hourly(QStringLiteral("2024-05-01"));
    hourly.hourlyMetrics[12] = {kMax, 0, kMax - 1};
    writeFile(tp.hourlyFile(), encodeHourly(hourly));
    LogCapture quiet;
    UnifiedDataManager store(tp.platform());
    ASSERT_EQ(store.todayKeystrokes(), kMax);

    store.recordKeystroke();
    // This is 1e297 laps. Converting such a double to qint64 is undefined behaviour in C++, so the
    // number has to be limited before the conversion, not after it.
    store.recordScroll(1e300); // more laps than a counter holds
    store.recordScroll(2500);
    EXPECT_EQ(store.todayKeystrokes(), kMax);
    EXPECT_EQ(store.todayScrollLaps(), kMax);
    EXPECT_EQ(store.todayHourlyData().metrics(12).keystrokes, kMax);
    EXPECT_EQ(store.todayHourlyData().metrics(12).scrollLaps, kMax);
    // The remainder must stay within one lap even after laps were cut off at the limit; otherwise
    // the surplus would turn into laps on later scrolls.
    EXPECT_GE(store.scrollAccumulator(), 0); // what is left of a lap
    EXPECT_LT(store.scrollAccumulator(), 1000);
    tp.time.advance(5s);
    // The limit also has to survive the JSON file. As a double it would round up to 2^63, which no
    // longer fits.
    EXPECT_EQ(historyOnDisk(tp).value(0).keystrokes, kMax);
}

TEST(StoreSaving, IdleTicksWriteNothingAndAKeyIsSavedWithinFiveSeconds) {
    TestPlatform tp;
    LogCapture log;
    UnifiedDataManager store(tp.platform());
    // Twelve tick lengths pass with nothing recorded, and not even a log line about saving may
    // appear.
    tp.time.advance(60s);
    EXPECT_FALSE(QFile::exists(tp.historyFile()));
    EXPECT_TRUE(log.startingWith(QStringLiteral("💾")).isEmpty());

    store.recordKeystroke();
    tp.time.advance(5s);
    EXPECT_FALSE(store.needsSave());
    const auto history = historyOnDisk(tp);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].keystrokes, 1);
    EXPECT_EQ(history[0].activityScore, 1);
    EXPECT_EQ(store.todayData().activityScore, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("💾 [SaveData] 没有找到今天数据，准备添加")));
    EXPECT_TRUE(log.contains(QStringLiteral("📝 [Save] 文件写入成功！")));

    store.recordKeystroke();
    tp.time.advance(5s);
    // The second save has to find today's record and replace it. Appending again would leave two
    // records for one day.
    EXPECT_TRUE(log.contains(QStringLiteral("💾 [SaveData] 找到今天数据在索引 0，准备更新")));
    EXPECT_EQ(historyOnDisk(tp).at(0).keystrokes, 2);
}

TEST(StoreSaving, FlushWritesCountsSinceTheLastTick) {
    TestPlatform tp;
    {
        UnifiedDataManager store(tp.platform());
        store.recordKeystroke();
        tp.time.advance(5s);
        store.recordKeystroke();
        store.recordKeystroke();
        // The next tick would come one second later, so the file still holds 1 key. The other two
        // reach it only through flush.
        tp.time.advance(4s); // quit 4 s after the last tick
        store.flush();
        EXPECT_FALSE(store.needsSave());
    }
    EXPECT_EQ(historyOnDisk(tp).at(0).keystrokes, 3);
    UnifiedDataManager again(tp.platform());
    EXPECT_EQ(again.todayKeystrokes(), 3);
}

TEST(StoreSaving, WritesReplaceTheFileInsteadOfRewritingIt) {
    // A hard link to the old file keeps the old content only if the new file was
    // written elsewhere and renamed over the target: no half-written state is ever visible.
    TestPlatform tp;
    UnifiedDataManager store(tp.platform());
    store.recordKeystroke();
    tp.time.advance(5s);
    // Both links are made in the test's own folder, since a hard link cannot cross file systems.
    // The first key and tick above made sure that both files exist to be linked.
    const QString historyLink = tp.root() + QStringLiteral("/history.link");
    const QString hourlyLink = tp.root() + QStringLiteral("/hourly.link");
    ASSERT_EQ(::link(QFile::encodeName(tp.historyFile()), QFile::encodeName(historyLink)), 0);
    ASSERT_EQ(::link(QFile::encodeName(tp.hourlyFile()), QFile::encodeName(hourlyLink)), 0);
    const QByteArray oldHistory = readFile(historyLink), oldHourly = readFile(hourlyLink);

    // The key rewrites the hourly file at once and the tick rewrites the history, so both targets
    // have been replaced before the links are read.
    store.recordKeystroke();
    tp.time.advance(5s);
    EXPECT_EQ(readFile(historyLink), oldHistory);
    EXPECT_EQ(readFile(hourlyLink), oldHourly);
    EXPECT_NE(readFile(tp.historyFile()), oldHistory);
    EXPECT_NE(readFile(tp.hourlyFile()), oldHourly);
    QDir dir(tp.storeDir());
    // Hidden is included because a temporary file may start with a dot, which a plain listing
    // leaves out.
    EXPECT_TRUE(dir.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(StoreSaving, AFailedWriteKeepsCountingAndIsRetriedAtTheNextTick) {
    TestPlatform tp;
    LogCapture log;
    UnifiedDataManager store(tp.platform());
    // A folder where the history file belongs makes every write fail, even for root.
    ASSERT_TRUE(QDir().mkpath(tp.historyFile()));
    store.recordKeystroke();
    tp.time.advance(5s);
    // Exactly one failure is logged for the one tick that ran, so a failed write is not repeated
    // in a tight loop.
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Save] 保存失败: ")).size(), 1);
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Save] 错误详情: ")).size(), 1);
    EXPECT_TRUE(store.needsSave());
    EXPECT_EQ(store.todayKeystrokes(), 1);

    ASSERT_TRUE(QDir(tp.historyFile()).removeRecursively()); // the fault goes away
    // No new input arrives here. The retry works only because the save tick keeps running while
    // the store is still unsaved.
    tp.time.advance(5s);
    EXPECT_FALSE(store.needsSave());
    EXPECT_EQ(historyOnDisk(tp).at(0).keystrokes, 1);
}

TEST(StoreRollover, AKeyAfterMidnightCountsOnTheNewDay) {
    TestPlatform tp(at(2024, 5, 1, 23, 58));
    LogCapture log;
    UnifiedDataManager store(tp.platform());
    QSignalSpy dayChanged(&store, &UnifiedDataManager::dayDidChange);
    store.recordKeystroke();
    store.recordScroll(400);
    // The day check would first run at 00:03, so it is the next key itself that has to notice the
    // new date, and it must do so before it is counted.
    tp.time.advance(3min); // 00:01, before the 300-s check
    store.recordKeystroke();

    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-02"));
    EXPECT_EQ(store.todayKeystrokes(), 1);
    // The 400 left from the old day is dropped. Carried over, it would count yesterday's scrolling
    // towards today's first lap.
    EXPECT_DOUBLE_EQ(store.scrollAccumulator(), 0);
    const auto history = historyOnDisk(tp);
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].id, QStringLiteral("2024-05-01"));
    EXPECT_EQ(history[0].keystrokes, 1); // the finished day never sees the 00:01 key
    EXPECT_EQ(history[1].id, QStringLiteral("2024-05-02"));
    EXPECT_EQ(history[1].keystrokes, 0); // the new day's zero record
    EXPECT_EQ(hourlyOnDisk(tp).date, QStringLiteral("2024-05-02"));
    EXPECT_EQ(hourlyOnDisk(tp).metrics(0).keystrokes, 1);
    EXPECT_EQ(QDir(tp.backupDir()).entryList(QDir::Files).size(), 1);

    EXPECT_EQ(dayChanged.count(), 1);
}

TEST(StoreRollover, MidnightWritesTheHistoryOnceAndBacksUpWhatItWrote) {
    TestPlatform tp(at(2024, 5, 1, 23, 59));
    LogCapture log;
    UnifiedDataManager store(tp.platform());
    store.recordKeystroke();
    tp.time.advance(5s); // saved; the tick stops
    const QString write = QStringLiteral("📝 [Save] saveHistoryData 开始...");
    // Startup and the first tick may have written already, so only the difference from here on is
    // checked.
    const qsizetype before = log.startingWith(write).size();
    tp.time.advance(1min); // 00:00:05, before the 300-s check
    store.recordKeystroke();

    EXPECT_EQ(log.startingWith(write).size(), before + 1);
    const QStringList backups = QDir(tp.backupDir()).entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    // The copies match only if the backup is made after the write. Taken earlier, it would lack
    // the new day's zero record.
    EXPECT_EQ(readFile(tp.backupDir() + u'/' + backups.first()), readFile(tp.historyFile()));
    const auto history = historyOnDisk(tp);
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].keystrokes, 1);
    EXPECT_EQ(history[1].keystrokes, 0); // the 00:00:05 key waits for the next tick
}

TEST(StoreRollover, TheTimerAndTheWakeNotificationRollOverAnIdleStore) {
    TestPlatform tp(at(2024, 5, 1, 23, 58));
    UnifiedDataManager store(tp.platform());
    // This is 00:02:59, well past midnight, but nothing has been recorded and no check has run.
    // Reading todayData does not change the day by itself.
    tp.time.advance(299s);
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-01"));
    tp.time.advance(1s); // first 300-s check, 00:03
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-02"));
    EXPECT_TRUE(historyOnDisk(tp).size() == 2);
    // The hourly file holds a single day, so a change of day replaces it with an empty record even
    // when no input follows.
    EXPECT_EQ(hourlyOnDisk(tp), HourlyActivityData(QStringLiteral("2024-05-02")));

    tp.time.setWallClock(at(2024, 5, 4, 7, 0)); // slept across two midnights
    // Setting the clock ran no timer, so this notification alone brings the store to the right
    // day, and it goes straight to the 4th.
    tp.workspace.post(notifications::kDidWake);
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-04"));
}

TEST(StoreRollover, AClockMovedBackIntoYesterdayStartsThatDay) {
    TestPlatform tp(at(2024, 5, 2, 0, 30));
    UnifiedDataManager store(tp.platform());
    store.recordKeystroke();
    tp.time.setWallClock(at(2024, 5, 1, 23, 30));
    // A change in either direction starts another day. A test for a later date alone would add
    // this key to May 2.
    store.recordKeystroke();
    EXPECT_EQ(store.todayData().id, QStringLiteral("2024-05-01"));
    // No save tick ran in between, so the change of day itself must have put the May 2 key into
    // the history.
    EXPECT_EQ(store.historyRecord(QStringLiteral("2024-05-02"))->keystrokes, 1);
}

TEST(StoreQueries, GetDataPrefersTheLiveRecordAndYearDataReadsHistory) {
    TestPlatform tp(at(2024, 5, 1, 12, 0));
    writeFile(tp.historyFile(), R"([
        {"activityScore":5,"id":"2023-12-31","keystrokes":5,"mouseDistance":0,"scrollLaps":0},
        {"activityScore":1,"id":"2024-01-01","keystrokes":1,"mouseDistance":0,"scrollLaps":0},
        {"activityScore":2,"id":"2024-05-01","keystrokes":2,"mouseDistance":0,"scrollLaps":0},
        {"activityScore":7,"id":"garbage","keystrokes":7,"mouseDistance":0,"scrollLaps":0}])");
    UnifiedDataManager store(tp.platform());
    EXPECT_EQ(store.todayKeystrokes(), 2); // continues from the saved totals
    // Raises the live count to 3 while the history still holds 2. The two sources then differ,
    // which shows which one each query reads.
    store.recordKeystroke();
    EXPECT_EQ(store.getData(at(2024, 5, 1, 8, 0))->keystrokes, 3);
    EXPECT_EQ(store.getData(at(2023, 12, 31, 23, 0))->keystrokes, 5);
    EXPECT_FALSE(store.getData(at(2024, 4, 30, 8, 0)));

    QStringList ids;
    // The garbage id has no date of its own and falls back to the current time, so with the clock
    // in 2024 it is listed under 2024 and not under 2023.
    for (const auto& d : store.getYearData(2024))
        ids.append(d.id);
    EXPECT_EQ(ids, (QStringList{"2024-01-01", "2024-05-01", "garbage"}));
    EXPECT_EQ(store.getYearData(2024).at(1).keystrokes, 2); // as of the last fold
    EXPECT_EQ(store.getYearData(2023).size(), 1);
}
