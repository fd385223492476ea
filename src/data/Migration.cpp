// The one-time merge of the older storage layouts into the current history file.
#include "data/UnifiedDataManager.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace kelpling {
namespace {

// Stored under this exact text: with another key, a finished migration would run again at the next
// start.
const QString kMigrationFlag = QStringLiteral("hasCompletedUnifiedMigration");
// The migration only reads this value and doesn't remove it, so a repeated run can merge it again.
const QString kLegacyStatsKey = QStringLiteral("historyStats");

void info(const QString& s) {
    logLine(QStringLiteral("🟡 [Migration] ") + s);
}
void failure(const QString& s) {
    logLine(QStringLiteral("🔴 [Migration] ") + s);
}

// Same day: the incoming record replaces the first one whole; otherwise it is appended.
void mergeInto(QList<DailyActivityData>& merged, const QList<DailyActivityData>& incoming) {
    // A replaced day keeps its position: merging days 2 and 3 into days 1 and 2 gives 1, 2, 3,
    // with day 2 taken from `incoming`.
    for (const DailyActivityData& d : incoming) {
        const auto it = std::find_if(merged.begin(), merged.end(),
                                     [&](const DailyActivityData& m) { return m.id == d.id; });
        if (it != merged.end())
            *it = d;
        else
            merged.append(d);
    }
}

// Reads one history file into the merged list, logging as the source `label` says.
// False when a file is there but cannot be read or decoded.
bool mergeFile(QList<DailyActivityData>& merged, const QString& path, const QString& label,
               const QString& missing, const QString& found) {
    if (!fs::exists(path)) {
        info(missing);
        // A missing file counts as success, so the caller doesn't try to set aside a file that
        // isn't there.
        return true;
    }
    info(found);
    QString error;
    std::optional<QList<DailyActivityData>> records;
    // A failed read and a failed decode both leave `records` empty and share the failure branch
    // below; `error` comes from whichever step failed. `merged` is then unchanged.
    if (const auto bytes = fs::readWholeFile(path, &error))
        records = decodeHistory(*bytes, &error);
    if (!records) {
        failure(QStringLiteral("读取 %1 文件失败: ").arg(label) + error);
        return false;
    }
    info(QStringLiteral("从 %1 读取到 %2 天数据").arg(label).arg(records->size()));
    mergeInto(merged, *records);
    // Counts the merged list, not this file: 10 days merged with 5 others, 2 of them shared, gives
    // 13.
    info(QStringLiteral("合并后共 %1 天数据").arg(merged.size()));
    return true;
}

} // namespace

// Merges the sources in rising priority, so a day present in all three ends up with the current
// file's record. The answer tells whether the store's history was replaced by merged records, not
// whether they were saved. It is false when the flag was already set or no source gave a record.
bool UnifiedDataManager::migrateFromLegacyStorage() {
    UserDefaults& defaults = *m_platform.defaults;
    info(QStringLiteral("检查迁移标记..."));
    if (defaults.boolValue(kMigrationFlag)) {
        info(QStringLiteral("已经迁移过，跳过"));
        return false;
    }
    info(QStringLiteral("开始数据迁移流程"));
    QList<DailyActivityData> merged;

    // 1. The user-defaults blob.
    info(QStringLiteral("步骤1: 检查 UserDefaults..."));
    const QVariant blob = defaults.value(kLegacyStatsKey);
    if (!blob.isValid()) {
        info(QStringLiteral("UserDefaults 中没有数据"));
    } else {
        QString error;
        // A blob that doesn't decode is logged and skipped; the two files are still merged.
        const auto stats = decodeLegacyStats(blob.toByteArray(), &error);
        if (!stats) {
            failure(QStringLiteral("UserDefaults 解码失败: ") + error);
        } else {
            info(QStringLiteral("从 UserDefaults 找到 %1 天数据").arg(stats->size()));
            for (const DailyStats& s : *stats) {
                DailyActivityData d(s.date);
                d.keystrokes = s.keystrokes;
                d.mouseDistance = s.mouseDistance;
                d.scrollLaps = s.scrollLaps;
                // Called once the counts above are filled in, so that the score is updated from
                // them.
                d.updateActivityScore();
                merged.append(d);
            }
        }
    }

    // 2. The Documents file.
    info(QStringLiteral("步骤2: 检查 Documents 文件..."));
    const QString oldPath = m_platform.paths.documents + u'/' + ActivityFiles::dataFileName;
    info(QStringLiteral("旧文件路径: ") + oldPath);
    // The result is not needed: nothing is written to this path, so an unreadable file here has
    // nothing to be protected from.
    mergeFile(merged, oldPath, QStringLiteral("Documents"),
              QStringLiteral("Documents 中没有旧文件"), QStringLiteral("找到旧文件，开始读取..."));

    // 3. The current location.
    info(QStringLiteral("步骤3: 检查 Application Support 文件..."));
    const QString newPath = m_files.historyPath();
    info(QStringLiteral("新文件路径: ") + newPath);
    // An unreadable current file is set aside before the merged history replaces it.
    if (!mergeFile(merged, newPath, QStringLiteral("Application Support"),
                   QStringLiteral("Application Support 中没有文件"),
                   QStringLiteral("找到新位置文件，开始读取...")) &&
        !merged.isEmpty())
        m_files.protectUnreadable(newPath);

    // 4. Saving.
    info(QStringLiteral("步骤4: 保存迁移数据..."));
    // Starts true because an empty merge has nothing to write; the flag is then set without a
    // save.
    bool saved = true;
    if (merged.isEmpty()) {
        info(QStringLiteral("没有数据需要迁移"));
    } else {
        info(QStringLiteral("发现 %1 天数据需要保存").arg(merged.size()));
        // Sorted after the last merge, since mergeInto appends new days at the end whatever their
        // date.
        std::stable_sort(
            merged.begin(), merged.end(),
            [](const DailyActivityData& a, const DailyActivityData& b) { return a.id < b.id; });
        // Must come before historyRecord and saveHistoryData below, which work on the store's
        // history rather than on `merged`.
        setHistoryData(merged);
        info(QStringLiteral("已赋值给 historyData"));

        const QString todayKey = dayKey(m_platform.clock->now());
        // Today's counters continue from the merged record if there is one; otherwise they are
        // left as they are.
        if (const DailyActivityData* today = historyRecord(todayKey)) {
            setTodayData(*today);
            info(QStringLiteral("找到今天的数据: %1 keystrokes").arg(today->keystrokes));
        } else {
            info(QStringLiteral("没有找到今天的数据，使用空数据"));
        }

        info(QStringLiteral("准备保存到: ") + m_files.historyPath());
        saved = saveHistoryData();
        info(QStringLiteral("saveHistoryData() 调用完成"));

        const QString backup = m_files.backupFolder() + QStringLiteral("/migration_backup_") +
                               m_files.timestamp() + QStringLiteral(".json");
        info(QStringLiteral("准备创建备份: ") + backup);
        QString error;
        // Written from `merged` whether or not the save above succeeded. A failure here is only
        // logged: it doesn't change `saved`, so it can't hold back the completion flag.
        if (fs::writeFileReplacing(backup, encodeHistory(merged), fs::Durability::Durable, &error))
            logLine(QStringLiteral("🟢 [Migration] 迁移备份创建成功"));
        else
            failure(QStringLiteral("创建迁移备份失败: ") + error);
    }

    // Done only once its result is on disk: after a failed write the next start merges again
    // (the sources are still there, and merging is repeatable).
    if (!saved) {
        failure(QStringLiteral("迁移数据未能保存，下次启动时重新迁移"));
        // `saved` can be false only after the merged records were placed in the store, so the
        // answer is still true. The flag stays unset.
        return true;
    }
    info(QStringLiteral("设置迁移完成标记"));
    defaults.setValue(kMigrationFlag, true);
    defaults.sync();
    logLine(QStringLiteral("🟢 [Migration] 迁移流程完成！"));
    // Reached with an empty list too, where the flag is set but the store's history was left
    // alone, hence false.
    return !merged.isEmpty();
}

} // namespace kelpling
