#include "data/UnifiedDataManager.h"

#include "data/LegacyMigration.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace kelpling {
namespace {
void log(const QString& text) {
    logLine(QStringLiteral("🔵 [UnifiedDataManager] ") + text);
}
} // namespace

UnifiedDataManager::UnifiedDataManager(const Platform& platform, QObject* parent)
    : QObject(parent), m_platform(platform), m_files(platform.paths, *platform.clock) {
    log(QStringLiteral("开始初始化..."));

    const QDateTime now = m_platform.clock->now();
    m_todayData = DailyActivityData(dayKey(now));
    m_todayHourlyData = HourlyActivityData(dayKey(now));
    updateTodayDate();
    log(QStringLiteral("今日数据已初始化"));

    log(QStringLiteral("备份文件夹检查完成")); // made with the files

    log(QStringLiteral("开始数据迁移..."));
    const bool migrated = migrateFromLegacyStorage();
    log(QStringLiteral("数据迁移完成，historyData.count = %1").arg(m_historyData.size()));
    if (migrated) {
        log(QStringLiteral("已完成迁移，跳过重复加载，historyData.count = %1")
                .arg(m_historyData.size()));
    } else {
        log(QStringLiteral("没有进行迁移，开始加载历史数据..."));
        loadHistoryData();
        log(QStringLiteral("历史数据加载完成，historyData.count = %1").arg(m_historyData.size()));
    }

    loadHourlyData();
    m_todayAtStart = m_todayData;
    QString folderError;
    if (!m_files.folderUsable(&folderError))
        setSaveFailed(true, folderError);
    else if (m_historyUnreadable)
        setSaveFailed(true, m_files.lastError());
    setupDayChangeMonitoring();
    m_backupTimer = m_platform.timers->every(86400s, this, [this] { createBackup(); });
    // The save tick runs only while something waits to be written.
    if (m_needsSave || m_hourlyWriteFailed)
        startSaveTick();
    log(QStringLiteral("初始化完成！"));
}

bool UnifiedDataManager::migrateFromLegacyStorage() {
    const auto note = [](const QString& s) {
        logLine(QStringLiteral("🟡 [Migration] ") + s);
    };
    LegacyMigration migration(m_platform, m_files);
    if (migration.completed())
        return false;
    const LegacyMigration::Found found = migration.gather();
    // Nothing may replace a history that is there but cannot be read.
    if (found.currentUnreadable)
        m_historyUnreadable = true;
    bool saved = true;
    if (!found.records.isEmpty()) {
        setHistoryData(found.records);
        note(QStringLiteral("已赋值给 historyData"));
        if (const DailyActivityData* today = historyRecord(dayKey(m_platform.clock->now()))) {
            setTodayData(*today);
            note(QStringLiteral("找到今天的数据: %1 keystrokes").arg(today->keystrokes));
        } else {
            note(QStringLiteral("没有找到今天的数据，使用空数据"));
        }
        note(QStringLiteral("准备保存到: ") + m_files.historyPath());
        saved = saveHistoryData();
        note(QStringLiteral("saveHistoryData() 调用完成"));
    }
    return migration.finish(found.records, saved);
}

UnifiedDataManager::~UnifiedDataManager() {
    // Its last report still reaches a whole store.
    m_writer.reset();
}

void UnifiedDataManager::writeInBackground() {
    if (m_writer)
        return;
    m_writer = std::make_unique<HistoryWriter>(
        [folder = m_files.folder()](const QList<DailyActivityData>& history) {
            return ActivityFiles::writeHistoryFile(folder, history);
        },
        [this](const ActivityFiles::HistoryFileWrite& result) { historyWritten(result); });
}

// ---- counting ----------------------------------------------------------------------------

void UnifiedDataManager::recordKeystroke() {
    const int hour = noticeDayChange(m_platform.clock->nowMSecs());
    m_todayData.keystrokes = saturatingAdd(m_todayData.keystrokes, 1);
    Q_EMIT todayDataChanged();
    m_todayKeystrokes = m_todayData.keystrokes;
    Q_EMIT todayKeystrokesChanged(m_todayKeystrokes);
    updateHourlyData(1, 0, 0, hour);
    markPending();
}

void UnifiedDataManager::recordMouseMovement(double distance) {
    // A non-finite distance would poison the totals and make the files unreadable.
    if (!std::isfinite(distance) || distance <= 0)
        return;
    const int hour = noticeDayChange(m_platform.clock->nowMSecs());
    m_todayData.mouseDistance += distance;
    Q_EMIT todayDataChanged();
    m_todayMouseDistance = m_todayData.mouseDistance;
    Q_EMIT todayMouseDistanceChanged(m_todayMouseDistance);
    updateHourlyData(0, 0, distance, hour);
    markPending();
}

void UnifiedDataManager::recordScroll(double delta) {
    if (!std::isfinite(delta) || delta <= 0)
        return;
    const int hour = noticeDayChange(m_platform.clock->nowMSecs());
    m_scrollAccumulator += delta;
    if (m_scrollAccumulator < pixelsPerLap)
        return;
    // Whole laps; a turn too large for the counters counts as the most they can hold.
    const double whole = std::floor(m_scrollAccumulator / pixelsPerLap);
    const qint64 laps =
        whole < 9.0e18 ? static_cast<qint64>(whole) : std::numeric_limits<qint64>::max();
    m_todayData.scrollLaps = saturatingAdd(m_todayData.scrollLaps, laps);
    Q_EMIT todayDataChanged();
    m_todayScrollLaps = m_todayData.scrollLaps;
    Q_EMIT todayScrollLapsChanged(m_todayScrollLaps);
    m_scrollAccumulator = std::fmod(m_scrollAccumulator, pixelsPerLap);
    updateHourlyData(0, laps, 0, hour);
    markPending();
}

void UnifiedDataManager::recordMouseClick() {
    const int hour = noticeDayChange(m_platform.clock->nowMSecs());
    m_todayData.mouseClicks = saturatingAdd(m_todayData.mouseClicks, 1);
    Q_EMIT todayDataChanged();
    m_todayMouseClicks = m_todayData.mouseClicks;
    Q_EMIT todayMouseClicksChanged(m_todayMouseClicks);
    updateHourlyData(0, 0, 0, hour, 1);
    markPending();
}

void UnifiedDataManager::updateHourlyData(qint64 keystrokes, qint64 laps, double distance, int hour,
                                          qint64 clicks) {
    HourlyActivityMetrics& m = m_todayHourlyData.hourlyMetrics[hour];
    m.mouseClicks = saturatingAdd(m.mouseClicks, clicks);
    m.keystrokes = saturatingAdd(m.keystrokes, keystrokes);
    m.mouseDistance += distance;
    m.scrollLaps = saturatingAdd(m.scrollLaps, laps);
    Q_EMIT todayHourlyDataChanged();
    saveHourlyData();
}

// ---- day rollover ------------------------------------------------------------------------

void UnifiedDataManager::setupDayChangeMonitoring() {
    m_dayCheckTimer = m_platform.timers->every(300s, this, [this] { checkDayChange(); });
    m_platform.workspace->observe(notifications::kDidWake, this,
                                  [this](const QVariant&) { checkDayChange(); });
}

int UnifiedDataManager::noticeDayChange(qint64 nowMSecs) {
    // One local-time conversion gives both the day and the hour bucket. It follows a time
    // zone change at once, where cached day bounds would stay those of the old zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(nowMSecs);
    if (local.date() != m_todayDate)
        checkDayChange();
    return local.time().hour();
}

void UnifiedDataManager::updateTodayDate() {
    m_todayDate = parseDayKey(m_todayData.id).value_or(QDate());
}

void UnifiedDataManager::checkDayChange() {
    const QString key = dayKey(m_platform.clock->now());
    if (key == m_todayData.id)
        return;
    saveData();
    createBackup();
    startNewDay(key);
    saveData();
    saveHourlyData();
    Q_EMIT dayDidChange();
}

void UnifiedDataManager::startNewDay(const QString& key) {
    // A clock or time zone moved back onto a day the history already holds continues that
    // day's totals: a fresh zero record would be folded over them at the next save.
    if (const DailyActivityData* known = historyRecord(key))
        m_todayData = *known;
    else
        m_todayData = DailyActivityData(key);
    Q_EMIT todayDataChanged();
    m_todayHourlyData = HourlyActivityData(dayKey(m_platform.clock->now()));
    Q_EMIT todayHourlyDataChanged();
    m_scrollAccumulator = 0;
    updateTodayDate();
    publishCounters();
}

void UnifiedDataManager::setSaveFailed(bool failed, const QString& why) {
    const QString reason = failed ? (why.isEmpty() ? m_files.lastError() : why) : QString();
    if (failed == m_saveFailed && reason == m_saveFailure)
        return;
    const bool changed = failed != m_saveFailed;
    m_saveFailed = failed;
    m_saveFailure = reason;
    if (changed)
        Q_EMIT saveFailedChanged(failed);
}

void UnifiedDataManager::markPending() {
    m_needsSave = true;
    startSaveTick();
}

void UnifiedDataManager::startSaveTick() {
    if (!m_saveTimer)
        m_saveTimer = m_platform.timers->every(5s, this, [this] { saveTick(); });
}

void UnifiedDataManager::publishCounters() {
    m_todayKeystrokes = m_todayData.keystrokes;
    Q_EMIT todayKeystrokesChanged(m_todayKeystrokes);
    m_todayMouseDistance = m_todayData.mouseDistance;
    Q_EMIT todayMouseDistanceChanged(m_todayMouseDistance);
    m_todayScrollLaps = m_todayData.scrollLaps;
    Q_EMIT todayScrollLapsChanged(m_todayScrollLaps);
    m_todayMouseClicks = m_todayData.mouseClicks;
    Q_EMIT todayMouseClicksChanged(m_todayMouseClicks);
}

void UnifiedDataManager::setTodayData(const DailyActivityData& data) {
    m_todayData = data;
    Q_EMIT todayDataChanged();
    publishCounters();
}

void UnifiedDataManager::setHistoryData(QList<DailyActivityData> history) {
    m_historyData = std::move(history);
    m_historyIndex.clear();
    m_historyIndex.reserve(m_historyData.size());
    for (qsizetype i = 0; i < m_historyData.size(); ++i)
        if (!m_historyIndex.contains(m_historyData[i].id))
            m_historyIndex.insert(m_historyData[i].id, i);
    Q_EMIT historyDataChanged();
}

// ---- queries -----------------------------------------------------------------------------

const DailyActivityData* UnifiedDataManager::historyRecord(const QString& key) const {
    const auto it = m_historyIndex.constFind(key);
    return it == m_historyIndex.cend() ? nullptr : &m_historyData[*it];
}

std::optional<DailyActivityData> UnifiedDataManager::getData(const QDateTime& date) const {
    const QString key = dayKey(date);
    if (key == m_todayData.id)
        return m_todayData;
    if (const DailyActivityData* d = historyRecord(key))
        return *d;
    return std::nullopt;
}

QList<DailyActivityData> UnifiedDataManager::historyWithToday() const {
    QList<DailyActivityData> out = m_historyData;
    DailyActivityData today = m_todayData;
    today.updateActivityScore();
    if (const auto it = m_historyIndex.constFind(today.id); it != m_historyIndex.cend())
        out[*it] = today;
    else
        out.append(today);
    return out;
}

QList<DailyActivityData> UnifiedDataManager::getYearData(int year) const {
    const int currentYear = m_platform.clock->now().date().year();
    QList<DailyActivityData> out;
    for (const DailyActivityData& d : m_historyData) {
        const auto day = parseDayKey(d.id);
        if ((day ? day->year() : currentYear) == year)
            out.append(d);
    }
    return out;
}

void UnifiedDataManager::flush() {
    if (m_needsSave && saveData())
        m_needsSave = false;
    // A failed write comes back marked pending, and as a save failure.
    if (m_writer)
        m_writer->waitUntilIdle();
}

} // namespace kelpling
