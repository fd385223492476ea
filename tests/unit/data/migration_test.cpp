// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/UserDefaults.h"
#include "data/UnifiedDataManager.h"
#include "support/TestPlatform.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {
// Constructing a store reads this flag. While it is unset the constructor runs the migration, and
// once it is true later constructions skip it.
const QString kFlag = QStringLiteral("hasCompletedUnifiedMigration");

// Sets the score directly instead of computing it, so a test can give a record a score its counts
// would not produce, such as 11 keys with 99, and see whether the stored score survives.
DailyActivityData day(const char* id, qint64 keys, qint64 score) {
    DailyActivityData d(QString::fromLatin1(id));
    d.keystrokes = keys;
    d.activityScore = score;
    return d;
}
} // namespace

TEST(Migration, FirstStartWithNothingSetsTheFlagAndLoadsNormally) {
    TestPlatform tp;
    // The migration runs inside the store's constructor, so the capture has to exist before the
    // store does.
    LogCapture log;
    UnifiedDataManager store(tp.platform());
    const QStringList lines = log.startingWith(QStringLiteral("🟡 [Migration]"));
    // Stops the test here if nothing was logged, because first() on an empty list is not allowed.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("🟡 [Migration] 检查迁移标记..."));
    EXPECT_TRUE(log.contains(QStringLiteral("🟡 [Migration] UserDefaults 中没有数据")));
    EXPECT_TRUE(log.contains(QStringLiteral("🟡 [Migration] Documents 中没有旧文件")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("🟡 [Migration] Application Support 中没有文件")));
    EXPECT_TRUE(log.contains(QStringLiteral("🟡 [Migration] 没有数据需要迁移")));
    EXPECT_TRUE(log.contains(QStringLiteral("🟢 [Migration] 迁移流程完成！")));
    // With nothing merged, the ordinary load still runs after the migration and finds no history
    // file.
    EXPECT_TRUE(log.contains(QStringLiteral("📖 [Load] 文件不存在，跳过加载")));
    EXPECT_TRUE(tp.defaults->boolValue(kFlag));

    // Any later start: only the first two lines.
    log.clear();
    // Shares the platform with the first store, so it sees the flag that one set.
    UnifiedDataManager again(tp.platform());
    // Comparing the whole list makes one extra migration line fail the test.
    EXPECT_EQ(log.startingWith(QStringLiteral("🟡 [Migration]")),
              (QStringList{QStringLiteral("🟡 [Migration] 检查迁移标记..."),
                           QStringLiteral("🟡 [Migration] 已经迁移过，跳过")}));
}

// The sources are merged by date in the order user defaults, Documents, Application Support. 05-01
// goes from 100 keys to 40, 05-02 from 10 to 11, and 05-03 stays at 7 because only user defaults
// has it.
TEST(Migration, MergesThreeSourcesLastWinsSortedWithScoresAndABackup) {
    TestPlatform tp(QDateTime(QDate(2024, 5, 3), QTime(10, 0)));
    // User defaults: 05-03 first, then 05-01 and 05-02 (scores computed).
    tp.defaults->setValue(QStringLiteral("historyStats"), QByteArray(R"([
        {"date":"2024-05-03","keystrokes":7,"mouseDistance":0,"scrollLaps":0},
        {"date":"2024-05-01","keystrokes":100,"mouseDistance":0,"scrollLaps":0},
        {"date":"2024-05-02","keystrokes":10,"mouseDistance":1700,"scrollLaps":1}])"));
    // Documents replaces 05-02 whole, including its stored score.
    writeFile(tp.documentsDir() + QStringLiteral("/activity_history.json"),
              encodeHistory({day("2024-05-02", 11, 99)}));
    // Application Support replaces 05-01 and wins over both.
    writeFile(tp.historyFile(), encodeHistory({day("2024-05-01", 40, 41)}));

    LogCapture log;
    UnifiedDataManager store(tp.platform());
    const auto& h = store.historyData();
    ASSERT_EQ(h.size(), 3);
    EXPECT_EQ(h[0], day("2024-05-01", 40, 41));
    EXPECT_EQ(h[1], day("2024-05-02", 11, 99));
    EXPECT_EQ(h[2].id, QStringLiteral("2024-05-03"));
    EXPECT_EQ(h[2].activityScore, 7);
    EXPECT_EQ(store.todayKeystrokes(), 7); // today continues from the merged totals
    EXPECT_TRUE(
        log.contains(QStringLiteral("🟡 [Migration] 从 UserDefaults 找到 3 天数据")));
    // The sources hold 3 + 1 + 1 records but only three dates, since both files replace days
    // already present.
    EXPECT_TRUE(log.contains(QStringLiteral("🟡 [Migration] 合并后共 3 天数据")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("🟡 [Migration] 找到今天的数据: 7 keystrokes")));
    EXPECT_TRUE(log.contains(QStringLiteral("🟢 [Migration] 迁移备份创建成功")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("🔵 [UnifiedDataManager] 已完成迁移，跳过重复加载，historyData.count = 3")));
    // The clock has not moved since construction, so the merged history was saved by the
    // constructor itself, not by a later tick. A file that fails to decode gives an empty
    // optional, which never equals h.
    EXPECT_EQ(decodeHistory(readFile(tp.historyFile())), h);
    // The name carries the test clock's 10:00:00, and the backup holds the merged result rather
    // than one of the sources.
    EXPECT_EQ(decodeHistory(readFile(tp.backupDir() +
                                     QStringLiteral("/migration_backup_2024-05-03_100000.json"))),
              h);
    // The older places are only read.
    EXPECT_TRUE(tp.defaults->contains(QStringLiteral("historyStats")));
    EXPECT_TRUE(QFile::exists(tp.documentsDir() + QStringLiteral("/activity_history.json")));
}

TEST(Migration, UserDefaultsScoresAreComputed) {
    TestPlatform tp;
    tp.defaults->setValue(
        QStringLiteral("historyStats"),
        QByteArray(
            R"([{"date":"2024-05-02","keystrokes":10,"mouseDistance":1700,"scrollLaps":1}])"));
    UnifiedDataManager store(tp.platform());
    ASSERT_EQ(store.historyData().size(), 1);
    // The JSON has no score, so 13 must be computed. It exceeds the 10 keys, so keystrokes are not
    // all that counts.
    EXPECT_EQ(store.historyData()[0].activityScore, 13);
}

// The two older sources fail in different ways: one is not JSON, the other is valid JSON whose id
// is a number. Each costs one log line, and the good third source is still merged.
TEST(Migration, AnUnreadableSourceIsLoggedSkippedAndTheFlagStillSet) {
    TestPlatform tp;
    tp.defaults->setValue(QStringLiteral("historyStats"), QByteArray("{not json"));
    writeFile(tp.documentsDir() + QStringLiteral("/activity_history.json"), "[{\"id\":1}]");
    writeFile(tp.historyFile(), encodeHistory({day("2024-04-01", 5, 5)}));
    LogCapture log;
    UnifiedDataManager store(tp.platform());
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Migration] UserDefaults 解码失败: ")).size(), 1);
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Migration] 读取 Documents 文件失败: ")).size(),
              1);
    ASSERT_EQ(store.historyData().size(), 1);
    EXPECT_EQ(store.historyData()[0].id, QStringLiteral("2024-04-01"));
    // The flag is set despite the two failures, so later starts skip the migration.
    EXPECT_TRUE(tp.defaults->boolValue(kFlag));
}
