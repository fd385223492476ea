// The store's files: the save tick, the history and hourly files, backups and recovery.
#include "data/UnifiedDataManager.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace kelpling {

// ---- locations ---------------------------------------------------------------------------

QString UnifiedDataManager::storeFolder() const {
    const QString folder = m_platform.paths.applicationSupport + u'/' + folderName;
    fs::makePath(folder); // a failure shows in the read or write that follows
    return folder;
}

QString UnifiedDataManager::dataFileURL() const {
    return storeFolder() + u'/' + dataFileName;
}

QString UnifiedDataManager::hourlyDataFileURL() const {
    return storeFolder() + u'/' + hourlyDataFileName;
}

QString UnifiedDataManager::backupFolderURL() const {
    return storeFolder() + u'/' + backupFolderName;
}

QString UnifiedDataManager::timestamp() const {
    return m_platform.clock->now().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
}

// ---- saving ------------------------------------------------------------------------------

void UnifiedDataManager::saveTick() {
    // The flag is cleared only once the history is on disk, so a failed write is retried
    // at the next tick even when nothing new is counted. So is a failed hourly write.
    if (m_needsSave && saveData())
        m_needsSave = false;
    if (m_hourlyWriteFailed)
        saveHourlyData();
}

bool UnifiedDataManager::saveData() {
    const auto log = [](const QString& s) {
        logLine(QStringLiteral("💾 [SaveData] ") + s);
    };
    log(QStringLiteral("saveData() 被调用"));
    log(QStringLiteral("todayData.id = %1, keystrokes = %2")
            .arg(m_todayData.id)
            .arg(m_todayData.keystrokes));
    log(QStringLiteral("historyData.count = %1").arg(m_historyData.size()));

    m_todayData.updateActivityScore();
    Q_EMIT todayDataChanged();

    const auto it = m_historyIndex.constFind(m_todayData.id);
    if (it == m_historyIndex.cend()) {
        log(QStringLiteral("没有找到今天数据，准备添加"));
        m_historyIndex.insert(m_todayData.id, m_historyData.size());
        m_historyData.append(m_todayData);
    } else {
        log(QStringLiteral("找到今天数据在索引 %1，准备更新").arg(*it));
        m_historyData[*it] = m_todayData;
    }
    Q_EMIT historyDataChanged();
    log(QStringLiteral("更新后 historyData.count = %1").arg(m_historyData.size()));
    return saveHistoryData();
}

bool UnifiedDataManager::saveHistoryData() {
    const auto log = [](const QString& s) {
        logLine(QStringLiteral("📝 [Save] ") + s);
    };
    log(QStringLiteral("saveHistoryData 开始..."));
    log(QStringLiteral("要保存 %1 天数据").arg(m_historyData.size()));
    const QString path = dataFileURL();
    log(QStringLiteral("文件路径: ") + path);

    const QByteArray bytes = encodeHistory(m_historyData);
    log(QStringLiteral("JSON 编码成功，大小: %1 bytes").arg(bytes.size()));

    QString error;
    // An unreadable file that is still in place is set aside before anything replaces it.
    const bool pathClear = m_unreadableHistoryPath.isEmpty() ||
                           moveCorruptHistoryAside(m_unreadableHistoryPath, &error);
    if (!pathClear || !fs::writeFileReplacing(path, bytes, fs::Durability::Durable, &error)) {
        logLine(QStringLiteral("🔴 [Save] 保存失败: ") + error);
        logLine(QStringLiteral("🔴 [Save] 错误详情: ") + error);
        // Whoever asked for this write (a tick, the rollover, a restore), the next tick
        // tries again.
        m_needsSave = true;
        return false;
    }
    log(QStringLiteral("文件写入成功！"));

    if (fs::exists(path)) {
        log(QStringLiteral("验证文件存在"));
        if (const auto size = fs::fileSize(path))
            log(QStringLiteral("文件大小: %1 bytes").arg(*size));
    } else {
        logLine(QStringLiteral("🔴 [Save] 警告：文件写入后不存在！"));
    }
    return true;
}

void UnifiedDataManager::saveHourlyData() {
    // Silent; a failure is only remembered for the next tick.
    m_hourlyWriteFailed = !fs::writeFileReplacing(
        hourlyDataFileURL(), encodeHourly(m_todayHourlyData), fs::Durability::Fast);
}

// ---- loading -----------------------------------------------------------------------------

void UnifiedDataManager::continueTodayFromHistory(const char* logPrefix) {
    const QString prefix = QString::fromUtf8(logPrefix);
    if (const DailyActivityData* today = historyRecord(m_todayData.id)) {
        setTodayData(*today);
        logLine(prefix + QStringLiteral("找到今天的数据: %1 keystrokes").arg(today->keystrokes));
    } else {
        logLine(prefix + QStringLiteral("没有找到今天的数据"));
    }
}

void UnifiedDataManager::loadHistoryData() {
    const auto log = [](const QString& s) {
        logLine(QStringLiteral("📖 [Load] ") + s);
    };
    log(QStringLiteral("loadHistoryData 开始..."));
    const QString path = dataFileURL();
    log(QStringLiteral("文件路径: ") + path);
    if (!fs::exists(path)) {
        log(QStringLiteral("文件不存在，跳过加载"));
        return;
    }
    log(QStringLiteral("文件存在，开始读取..."));

    QString error;
    std::optional<QList<DailyActivityData>> history;
    if (const auto bytes = fs::readWholeFile(path, &error)) {
        log(QStringLiteral("文件读取成功，大小: %1 bytes").arg(bytes->size()));
        history = decodeHistory(*bytes, &error);
    }
    if (!history) {
        logLine(QStringLiteral("🔴 [Load] 加载失败: ") + error);
        // Keep the unreadable file: nothing may overwrite it before it is set aside. When
        // that fails now (a read-only folder), every history write tries again first.
        QString asideError;
        if (!moveCorruptHistoryAside(path, &asideError))
            logLine(QStringLiteral("🔴 [Load] 无法移开损坏的文件: ") + path);
        if (restoreFromLatestBackup())
            continueTodayFromHistory("📖 [Load] ");
        return;
    }
    setHistoryData(std::move(*history));
    log(QStringLiteral("JSON 解码成功，加载了 %1 天数据").arg(m_historyData.size()));
    continueTodayFromHistory("📖 [Load] ");
}

bool UnifiedDataManager::moveCorruptHistoryAside(const QString& path, QString* error) {
    if (!fs::exists(path)) { // gone meanwhile: nothing left to protect
        m_unreadableHistoryPath.clear();
        return true;
    }
    const QString aside = path + QStringLiteral(".corrupt-") + timestamp();
    // Never over an earlier one: a clock set back can repeat a timestamp.
    QString target = aside;
    for (int n = 1; fs::exists(target) && n < 100; ++n)
        target = aside + QStringLiteral("-%1").arg(n);
    const bool moved = fs::renameNoClobber(path, target, error);
    if (!moved) {
        m_unreadableHistoryPath = path;
        return false;
    }
    m_unreadableHistoryPath.clear();
    logLine(QStringLiteral("📖 [Load] 损坏的文件已保留为: ") + target);
    return true;
}

void UnifiedDataManager::loadHourlyData() {
    const auto bytes = fs::readWholeFile(hourlyDataFileURL());
    if (!bytes)
        return;
    auto hourly = decodeHourly(*bytes);
    if (!hourly || hourly->date != dayKey(m_platform.clock->now()))
        return;
    m_todayHourlyData = std::move(*hourly);
    Q_EMIT todayHourlyDataChanged();

    // The hourly file is written on every counted event, the history at most every 5 s: a
    // program that ended without saving (killed, or its display gone) left today's totals
    // behind its breakdown. Today continues from the larger of the two.
    DailyActivityData today = m_todayData;
    qint64 keystrokes = 0, laps = 0;
    double distance = 0;
    for (const HourlyActivityMetrics& m : m_todayHourlyData.hourlyMetrics) {
        keystrokes = saturatingAdd(keystrokes, m.keystrokes);
        laps = saturatingAdd(laps, m.scrollLaps);
        distance += m.mouseDistance;
    }
    today.keystrokes = std::max(today.keystrokes, keystrokes);
    today.scrollLaps = std::max(today.scrollLaps, laps);
    if (std::isfinite(distance))
        today.mouseDistance = std::max(today.mouseDistance, distance);
    if (today.keystrokes != m_todayData.keystrokes || today.scrollLaps != m_todayData.scrollLaps ||
        today.mouseDistance != m_todayData.mouseDistance) {
        setTodayData(today);
        m_needsSave = true;
    }
}

// ---- backups -----------------------------------------------------------------------------

void UnifiedDataManager::createBackupFolderIfNeeded() {
    const QString folder = backupFolderURL();
    if (!fs::exists(folder))
        fs::makePath(folder);
}

void UnifiedDataManager::createBackup() {
    // A folder removed while the program runs, or not creatable at start-up, comes back.
    createBackupFolderIfNeeded();
    const QString target =
        backupFolderURL() + QStringLiteral("/backup_") + timestamp() + QStringLiteral(".json");
    const QString source = dataFileURL();
    if (!fs::exists(source))
        return;
    if (fs::copyFileNoClobber(source, target))
        cleanOldBackups();
}

void UnifiedDataManager::cleanOldBackups() {
    auto entries = fs::listEntries(backupFolderURL());
    if (!entries || entries->size() <= static_cast<size_t>(maxBackups))
        return;
    fs::sortNewestFirst(*entries);
    for (size_t i = maxBackups; i < entries->size(); ++i)
        if (!fs::removeEntry((*entries)[i].path))
            return;
}

bool UnifiedDataManager::restoreFromLatestBackup() {
    auto entries = fs::listEntries(backupFolderURL());
    if (!entries || entries->empty())
        return false;
    fs::sortNewestFirst(*entries);
    // Newest first; a damaged newest backup (a copy cut short) gives way to the one before.
    for (const fs::DirEntry& entry : *entries) {
        const auto bytes = fs::readWholeFile(entry.path);
        auto history = bytes ? decodeHistory(*bytes) : std::nullopt;
        if (!history)
            continue;
        setHistoryData(std::move(*history));
        saveHistoryData();
        return true;
    }
    return false;
}

} // namespace kelpling
