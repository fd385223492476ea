// The store's side of its files: when to save, what to load, backups and recovery. The file
// work itself is ActivityFiles'.
#include "data/UnifiedDataManager.h"

#include "platform/Clock.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace kelpling {

// ---- saving ------------------------------------------------------------------------------

void UnifiedDataManager::saveTick() {
    // The flag is cleared only once the history is on disk, so a failed write is retried
    // at the next tick even when nothing new is counted. So is a failed hourly write.
    if (m_needsSave && saveData())
        m_needsSave = false;
    if (m_hourlyWriteFailed)
        saveHourlyData();
    // Nothing left to write: no tick until something is counted (a store at rest wakes
    // nobody).
    if (!m_needsSave && !m_hourlyWriteFailed)
        m_saveTimer.reset();
}

bool UnifiedDataManager::readHistoryAgain() {
    ActivityFiles::HistoryRead read = m_files.readHistory();
    switch (read.result) {
    case ActivityFiles::Read::CannotRead:
        return false;
    case ActivityFiles::Read::Missing:
        break;
    case ActivityFiles::Read::Corrupt:
        restoreFromLatestBackup();
        break;
    case ActivityFiles::Read::Decoded: {
        mergeDuplicateDays(read.history);
        setHistoryData(std::move(read.history));
        break;
    }
    }
    m_historyUnreadable = false;
    // Today: the saved record, plus what was counted since the start (the part of today's
    // record the program did not read from the files).
    DailyActivityData today = m_todayData;
    if (const DailyActivityData* saved = historyRecord(m_todayData.id)) {
        today.keystrokes =
            saturatingAdd(saved->keystrokes, m_todayData.keystrokes - m_todayAtStart.keystrokes);
        today.mouseDistance =
            saved->mouseDistance + (m_todayData.mouseDistance - m_todayAtStart.mouseDistance);
        today.scrollLaps =
            saturatingAdd(saved->scrollLaps, m_todayData.scrollLaps - m_todayAtStart.scrollLaps);
        today.mouseClicks =
            saturatingAdd(saved->mouseClicks, m_todayData.mouseClicks - m_todayAtStart.mouseClicks);
        today.keystrokes = std::max(today.keystrokes, m_todayData.keystrokes);
        today.mouseDistance = std::max(today.mouseDistance, m_todayData.mouseDistance);
        today.scrollLaps = std::max(today.scrollLaps, m_todayData.scrollLaps);
        today.mouseClicks = std::max(today.mouseClicks, m_todayData.mouseClicks);
    }
    setTodayData(today);
    return true;
}

bool UnifiedDataManager::saveData() {
    const auto log = [](const QString& s) {
        logLine(QStringLiteral("💾 [SaveData] ") + s);
    };
    // A history that could not be read is read first: nothing may replace it unread.
    if (m_historyUnreadable && !readHistoryAgain()) {
        logLine(QStringLiteral("🔴 [Save] 保存失败: ") +
                QStringLiteral("the history file cannot be read; it is left as it is"));
        markPending();
        setSaveFailed(true);
        return false;
    }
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
    if (m_historyUnreadable) {
        markPending();
        setSaveFailed(true);
        return false;
    }
    if (m_writer) {
        if (m_files.beginHistoryWrite(m_historyData.size())) {
            m_writer->submit(m_historyData); // shared, not copied; see historyWritten
            return true;
        }
        m_files.finishHistoryWrite({0, false, m_files.lastError(), false, std::nullopt});
    } else if (m_files.writeHistory(m_historyData)) {
        setSaveFailed(false);
        return true;
    }
    setSaveFailed(true);
    // Whoever asked for this write (a tick, the rollover, a restore), the next tick tries
    // again.
    markPending();
    return false;
}

void UnifiedDataManager::historyWritten(const ActivityFiles::HistoryFileWrite& result) {
    if (m_files.finishHistoryWrite(result)) {
        setSaveFailed(false);
        return;
    }
    setSaveFailed(true);
    markPending(); // the next tick writes the latest history again
}

void UnifiedDataManager::saveHourlyData() {
    // Silent; a failure is only remembered for the next tick.
    m_hourlyWriteFailed = !m_files.writeHourly(m_todayHourlyData);
    if (m_hourlyWriteFailed)
        startSaveTick();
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
    ActivityFiles::HistoryRead read = m_files.readHistory();
    switch (read.result) {
    case ActivityFiles::Read::Missing:
        return;
    case ActivityFiles::Read::Corrupt:
        if (restoreFromLatestBackup())
            continueTodayFromHistory("📖 [Load] ");
        return;
    case ActivityFiles::Read::CannotRead:
        // Counting goes on in memory; the save tick reads again before it writes.
        m_historyUnreadable = true;
        return;
    case ActivityFiles::Read::Decoded:
        // One record per day, one truth for every view.
        if (const int merged = mergeDuplicateDays(read.history)) {
            logLine(QStringLiteral("📖 [Load] 重复日期的记录已合并: %1 条").arg(merged));
            markPending();
        }
        setHistoryData(std::move(read.history));
        continueTodayFromHistory("📖 [Load] ");
        return;
    }
}

void UnifiedDataManager::loadHourlyData() {
    bool corrupt = false;
    auto hourly = m_files.readHourlySettingAsideCorrupt(&corrupt);
    if (corrupt) {
        // Set aside: today's breakdown starts again from what is known, today's totals so
        // far in the current hour, rather than from nothing.
        HourlyActivityData rebuilt(m_todayData.id);
        if (m_todayData.keystrokes > 0 || m_todayData.mouseDistance > 0 ||
            m_todayData.scrollLaps > 0 || m_todayData.mouseClicks > 0)
            rebuilt.hourlyMetrics.insert(m_platform.clock->now().time().hour(),
                                         {m_todayData.keystrokes, m_todayData.mouseDistance,
                                          m_todayData.scrollLaps, m_todayData.mouseClicks});
        m_todayHourlyData = std::move(rebuilt);
        Q_EMIT todayHourlyDataChanged();
        saveHourlyData();
        return;
    }
    if (!hourly || hourly->date != dayKey(m_platform.clock->now()))
        return;
    m_todayHourlyData = std::move(*hourly);
    Q_EMIT todayHourlyDataChanged();

    // The hourly file is written on every counted event, the history at most every 5 s: a
    // program that ended without saving (killed, or its display gone) left today's totals
    // behind its breakdown. Today continues from the larger of the two.
    DailyActivityData today = m_todayData;
    qint64 keystrokes = 0, laps = 0, clicks = 0;
    double distance = 0;
    for (const HourlyActivityMetrics& m : m_todayHourlyData.hourlyMetrics) {
        keystrokes = saturatingAdd(keystrokes, m.keystrokes);
        laps = saturatingAdd(laps, m.scrollLaps);
        clicks = saturatingAdd(clicks, m.mouseClicks);
        distance += m.mouseDistance;
    }
    today.keystrokes = std::max(today.keystrokes, keystrokes);
    today.scrollLaps = std::max(today.scrollLaps, laps);
    today.mouseClicks = std::max(today.mouseClicks, clicks);
    if (std::isfinite(distance))
        today.mouseDistance = std::max(today.mouseDistance, distance);
    if (today.keystrokes != m_todayData.keystrokes || today.scrollLaps != m_todayData.scrollLaps ||
        today.mouseDistance != m_todayData.mouseDistance ||
        today.mouseClicks != m_todayData.mouseClicks) {
        setTodayData(today);
        markPending();
    }
}

// ---- backups -----------------------------------------------------------------------------

void UnifiedDataManager::createBackup() {
    // The backup copies the file as the last save left it.
    if (m_writer)
        m_writer->waitUntilIdle();
    m_files.createBackup();
}

bool UnifiedDataManager::restoreFromLatestBackup() {
    auto history = m_files.newestReadableBackup();
    if (!history)
        return false;
    mergeDuplicateDays(*history);
    setHistoryData(std::move(*history));
    saveHistoryData();
    return true;
}

} // namespace kelpling
