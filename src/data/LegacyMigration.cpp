// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one-time merge of the older storage layouts into the current history file.
#include "data/LegacyMigration.h"

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/UserDefaults.h"

#include <QHash>

#include <algorithm>

namespace kelpling {
namespace {

const QString kMigrationFlag = QStringLiteral("hasCompletedUnifiedMigration");
const QString kLegacyStatsKey = QStringLiteral("historyStats");

void info(const QString& s) {
    logDebug(lcStore, QStringLiteral("🟡 [Migration] ") + s);
}
void failure(const QString& s) {
    logWarning(lcStore, QStringLiteral("🔴 [Migration] ") + s);
}

// The merged records and where each day is among them, so merging is linear in the number
// of days (a century of history merges in a moment).
struct Merged {
    QList<DailyActivityData> records;
    QHash<QString, qsizetype> index; // day key -> its first position
};

// Same day: the incoming record replaces the first one whole; otherwise it is appended.
void mergeInto(Merged& merged, const QList<DailyActivityData>& incoming) {
    merged.index.reserve(merged.records.size() + incoming.size());
    for (const DailyActivityData& d : incoming) {
        const auto it = merged.index.constFind(d.id);
        if (it != merged.index.cend()) {
            merged.records[*it] = d;
        } else {
            merged.index.insert(d.id, merged.records.size());
            merged.records.append(d);
        }
    }
}

enum class Source { Merged, Missing, Corrupt, CannotRead };

// Reads one history file into the merged list, logging as the source `label` says.
Source mergeFile(Merged& merged, const QString& path, const QString& label, const QString& missing,
                 const QString& found) {
    if (!fs::exists(path)) {
        info(missing);
        return Source::Missing;
    }
    info(found);
    QString error;
    const auto bytes = fs::readWholeFile(path, &error);
    std::optional<QList<DailyActivityData>> records;
    if (bytes)
        records = decodeHistory(*bytes, &error);
    if (!records) {
        failure(QStringLiteral("读取 %1 文件失败: ").arg(label) + error);
        return bytes ? Source::Corrupt : Source::CannotRead;
    }
    info(QStringLiteral("从 %1 读取到 %2 天数据").arg(label).arg(records->size()));
    // A source's own duplicates merge as every load merges them; between sources the later
    // one wins.
    mergeDuplicateDays(*records);
    mergeInto(merged, *records);
    info(QStringLiteral("合并后共 %1 天数据").arg(merged.records.size()));
    return Source::Merged;
}

} // namespace

LegacyMigration::LegacyMigration(const Platform& platform, ActivityFiles& files)
    : m_platform(platform), m_files(files) {}

bool LegacyMigration::completed() const {
    info(QStringLiteral("检查迁移标记..."));
    if (!m_platform.defaults->boolValue(kMigrationFlag))
        return false;
    info(QStringLiteral("已经迁移过，跳过"));
    return true;
}

LegacyMigration::Found LegacyMigration::gather() {
    info(QStringLiteral("开始数据迁移流程"));
    Merged sources;

    // 1. The user-defaults blob.
    info(QStringLiteral("步骤1: 检查 UserDefaults..."));
    const QVariant blob = m_platform.defaults->value(kLegacyStatsKey);
    if (!blob.isValid()) {
        info(QStringLiteral("UserDefaults 中没有数据"));
    } else {
        QString error;
        const auto stats = decodeLegacyStats(blob.toByteArray(), &error);
        if (!stats) {
            failure(QStringLiteral("UserDefaults 解码失败: ") + error);
        } else {
            info(QStringLiteral("从 UserDefaults 找到 %1 天数据").arg(stats->size()));
            QList<DailyActivityData> records;
            records.reserve(stats->size());
            for (const DailyStats& s : *stats)
                records.append(fromLegacyStats(s));
            mergeDuplicateDays(records);
            mergeInto(sources, records);
        }
    }

    // 2. The Documents file.
    info(QStringLiteral("步骤2: 检查 Documents 文件..."));
    const QString oldPath = m_platform.paths.documents + u'/' + ActivityFiles::dataFileName;
    info(QStringLiteral("旧文件路径: ") + oldPath);
    mergeFile(sources, oldPath, QStringLiteral("Documents"),
              QStringLiteral("Documents 中没有旧文件"), QStringLiteral("找到旧文件，开始读取..."));

    // 3. The current location.
    info(QStringLiteral("步骤3: 检查 Application Support 文件..."));
    const QString newPath = m_files.historyPath();
    info(QStringLiteral("新文件路径: ") + newPath);
    // A current file that does not decode is set aside before the merged history replaces
    // it; one that cannot be read is never replaced, and the migration waits for it.
    const Source current = mergeFile(sources, newPath, QStringLiteral("Application Support"),
                                     QStringLiteral("Application Support 中没有文件"),
                                     QStringLiteral("找到新位置文件，开始读取..."));
    if (current == Source::Corrupt && !sources.records.isEmpty())
        m_files.protectUnreadable(newPath);

    info(QStringLiteral("步骤4: 保存迁移数据..."));
    Found found{std::move(sources.records), current == Source::CannotRead};
    if (found.records.isEmpty()) {
        info(QStringLiteral("没有数据需要迁移"));
    } else {
        info(QStringLiteral("发现 %1 天数据需要保存").arg(found.records.size()));
        std::stable_sort(
            found.records.begin(), found.records.end(),
            [](const DailyActivityData& a, const DailyActivityData& b) { return a.id < b.id; });
    }
    return found;
}

bool LegacyMigration::finish(const QList<DailyActivityData>& records, bool saved) {
    if (!records.isEmpty()) {
        const QString backup = m_files.backupFolder() + QStringLiteral("/migration_backup_") +
                               m_files.timestamp() + QStringLiteral(".json");
        info(QStringLiteral("准备创建备份: ") + backup);
        QString error;
        if (fs::writeFileReplacing(backup, encodeHistory(records), fs::Durability::Durable, &error))
            logDebug(lcStore, QStringLiteral("🟢 [Migration] 迁移备份创建成功"));
        else
            failure(QStringLiteral("创建迁移备份失败: ") + error);
    }
    // Done only once its result is on disk: after a failed write the next start merges again
    // (the sources are still there, and merging is repeatable).
    if (!saved) {
        failure(QStringLiteral("迁移数据未能保存，下次启动时重新迁移"));
        return true;
    }
    info(QStringLiteral("设置迁移完成标记"));
    m_platform.defaults->setValue(kMigrationFlag, true);
    m_platform.defaults->sync();
    logDebug(lcStore, QStringLiteral("🟢 [Migration] 迁移流程完成！"));
    return !records.isEmpty();
}

} // namespace kelpling
