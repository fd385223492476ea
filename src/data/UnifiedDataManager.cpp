// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/UnifiedDataManager.h"

#include "data/ActivityFiles.h"
#include "data/DayCounter.h"
#include "data/LegacyMigration.h"
#include "data/StoreSaver.h"

#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "platform/Clock.h"

using namespace std::chrono_literals;

namespace kelpling {
namespace {
// Keeps today's activity and the history of past days in memory and sees that both reach the disk.
// Input goes to m_counter; a counted event hands the hourly breakdown to m_saver and sets
// m_needsSave, which keeps a 5 s tick running until today's record is folded into m_historyData
// and the history handed on. A timer, a wake from sleep or an event on another day starts the
// rollover. While m_historyUnreadable is set, history writes are refused until the file has been
// read again. Start-up order matters: history first, then the hourly file, then the day timer.
void log(const QString& text) {
    logDebug(lcStore, QStringLiteral("🔵 [UnifiedDataManager] ") + text);
}
} // namespace

UnifiedDataManager::UnifiedDataManager(const Platform& platform, HistoryWrites writes,
                                       QObject* parent)
    : QObject(parent), m_platform(platform),
      m_files(std::make_unique<ActivityFiles>(platform.paths, *platform.clock)),
      m_saver(std::make_unique<StoreSaver>(*m_files, *platform.timers, this)),
      m_counter(std::make_unique<DayCounter>(*platform.clock, this)) {
    connect(m_saver.get(), &StoreSaver::failedChanged, this,
            &UnifiedDataManager::saveFailedChanged);
    // A background write can fail after saveData() has returned true and m_needsSave was cleared.
    // This signal sets the flag again and restarts the tick, so the history gets written once
    // more.
    connect(m_saver.get(), &StoreSaver::historyWriteFailed, this, &UnifiedDataManager::markPending);
    connect(m_counter.get(), &DayCounter::todayChanged, this,
            &UnifiedDataManager::todayDataChanged);
    connect(m_counter.get(), &DayCounter::hourlyChanged, this,
            &UnifiedDataManager::todayHourlyDataChanged);
    connect(m_counter.get(), &DayCounter::keystrokesChanged, this,
            &UnifiedDataManager::todayKeystrokesChanged);
    connect(m_counter.get(), &DayCounter::mouseDistanceChanged, this,
            &UnifiedDataManager::todayMouseDistanceChanged);
    connect(m_counter.get(), &DayCounter::scrollLapsChanged, this,
            &UnifiedDataManager::todayScrollLapsChanged);
    connect(m_counter.get(), &DayCounter::mouseClicksChanged, this,
            &UnifiedDataManager::todayMouseClicksChanged);
    log(QStringLiteral("开始初始化..."));
    log(QStringLiteral("今日数据已初始化"));

    log(QStringLiteral("备份文件夹检查完成")); // made with the files

    log(QStringLiteral("开始数据迁移..."));
    const bool migrated = migrateFromLegacyStorage();
    log(QStringLiteral("数据迁移完成，historyData.count = %1").arg(m_historyData.size()));
    // A migration that placed records has already filled m_historyData; reading the file as well
    // would only replace it.
    if (migrated) {
        log(QStringLiteral("已完成迁移，跳过重复加载，historyData.count = %1")
                .arg(m_historyData.size()));
    } else {
        log(QStringLiteral("没有进行迁移，开始加载历史数据..."));
        loadHistoryData();
        log(QStringLiteral("历史数据加载完成，historyData.count = %1").arg(m_historyData.size()));
    }

    // Comes after the history, because a corrupt hourly file is rebuilt from today's totals, and
    // those may have just been taken from the history.
    loadHourlyData();
    // Taken after both loads, as the baseline for readHistoryAgain(). With 500 keystrokes here and
    // 620 when the file can at last be read, 120 are new and belong on top of the saved record.
    m_todayAtStart = m_counter->today();
    QString folderError;
    // An unusable folder is reported ahead of an unreadable history; only one of the two reasons
    // is set.
    if (!m_files->folderUsable(&folderError))
        m_saver->setFailed(true, folderError);
    else if (m_historyUnreadable)
        m_saver->setFailed(true, m_files->lastError());
    setupDayChangeMonitoring();
    m_saver->startDailyBackups();
    if (writes == HistoryWrites::InBackground)
        m_saver->writeInBackground();
    log(QStringLiteral("初始化完成！"));
}

// Returns false at once when the migration is already completed, and the caller then loads the
// history file. If the current file is unreadable and records were found, the flag set below makes
// saveHistoryData() refuse, so finish() is told that the records are not on disk.
bool UnifiedDataManager::migrateFromLegacyStorage() {
    const auto note = [](const QString& s) {
        logDebug(lcStore, QStringLiteral("🟡 [Migration] ") + s);
    };
    LegacyMigration migration(m_platform, *m_files);
    if (migration.completed())
        return false;
    const LegacyMigration::Found found = migration.gather();
    // Nothing may replace a history that is there but cannot be read.
    if (found.currentUnreadable)
        m_historyUnreadable = true;
    // Stays true when no records were found, so finish() does not hear of a failed save that was
    // never tried.
    bool saved = true;
    if (!found.records.isEmpty()) {
        // Must come before the lookup of today's record, which goes through the index built here.
        setHistoryData(found.records);
        note(QStringLiteral("已赋值给 historyData"));
        if (const DailyActivityData* today = historyRecord(dayKey(m_platform.clock->now()))) {
            m_counter->setToday(*today);
            note(QStringLiteral("找到今天的数据: %1 keystrokes").arg(today->keystrokes));
        } else {
            note(QStringLiteral("没有找到今天的数据，使用空数据"));
        }
        note(QStringLiteral("准备保存到: ") + m_files->historyPath());
        saved = saveHistoryData();
        note(QStringLiteral("saveHistoryData() 调用完成"));
    }
    return migration.finish(found.records, saved);
}

UnifiedDataManager::~UnifiedDataManager() {
    // The last background write reports to a whole store, and nothing after it.
    m_saver->waitForWrites();
    // m_saver lives on until the members are destroyed, after this body. Cut off here, its signals
    // can no longer reach markPending() or saveFailedChanged on a store being taken apart.
    disconnect(m_saver.get(), nullptr, this, nullptr);
}

// ---- published ---------------------------------------------------------------------------

qint64 UnifiedDataManager::todayKeystrokes() const {
    return m_counter->keystrokes();
}
double UnifiedDataManager::todayMouseDistance() const {
    return m_counter->mouseDistance();
}
qint64 UnifiedDataManager::todayScrollLaps() const {
    return m_counter->scrollLaps();
}
qint64 UnifiedDataManager::todayMouseClicks() const {
    return m_counter->mouseClicks();
}
const DailyActivityData& UnifiedDataManager::todayData() const {
    return m_counter->today();
}
const HourlyActivityData& UnifiedDataManager::todayHourlyData() const {
    return m_counter->hourly();
}
double UnifiedDataManager::scrollAccumulator() const {
    return m_counter->scrollAccumulator();
}
bool UnifiedDataManager::writesInBackground() const {
    return m_saver->writesInBackground();
}
bool UnifiedDataManager::saveFailed() const {
    return m_saver->failed();
}
QString UnifiedDataManager::saveFailure() const {
    return m_saver->failure();
}
const ActivityFiles& UnifiedDataManager::files() const {
    return *m_files;
}

// ---- day rollover ------------------------------------------------------------------------

void UnifiedDataManager::setupDayChangeMonitoring() {
    // Five minutes bounds how long an idle store stays on the old day. Input does not wait for
    // this timer, since count() rolls over by itself, and a wake from sleep is checked right away.
    m_dayCheckTimer = m_platform.timers->every(300s, this, [this] { checkDayChange(); });
    m_platform.workspace->observe(notifications::kDidWake, this,
                                  [this](const QVariant&) { checkDayChange(); });
}

void UnifiedDataManager::checkDayChange() {
    const QString key = dayKey(m_platform.clock->now());
    // Compares for equality, not order, so a clock moved back to an earlier day rolls over just as
    // midnight does.
    if (key == m_counter->today().id)
        return;
    // Asked before the day changes: a late read of the history joins the saved record to today's
    // counts, and that must still be the record of the day that ended.
    const bool writable = historyWritable();
    if (writable) {
        logDebug(lcStore, QStringLiteral("💾 [SaveData] saveData() 被调用"));
        // The ended day has to be in the history before startNewDay() replaces it in the counter.
        foldToday();
    }
    startNewDay(key);
    if (writable) {
        foldToday();
        saveHistoryData();
    }
    createBackup();
    saveHourlyData();
    // Sent last, so a listener that reads the store finds the new day already started.
    Q_EMIT dayDidChange();
}

// ---- counting ----------------------------------------------------------------------------

template <typename Record> void UnifiedDataManager::count(Record record) {
    // An event is tried at most twice. For a keystroke at 00:00:02 while the record is still
    // yesterday's, the first call answers NewDay, checkDayChange() starts the new day, and the
    // second call counts the keystroke there.
    DayCounter::Count counted = record(DayCounter::Day::Check);
    if (counted == DayCounter::Count::NewDay) {
        checkDayChange();
        counted = record(DayCounter::Day::Started);
    }
    // Any other answer leaves nothing to save, so neither the hourly file nor the tick is touched.
    if (counted == DayCounter::Count::Counted) {
        saveHourlyData();
        markPending();
    }
}

void UnifiedDataManager::recordKeystroke() {
    count([this](DayCounter::Day day) { return m_counter->recordKeystroke(day); });
}

void UnifiedDataManager::recordMouseMovement(double distance) {
    count([this, distance](DayCounter::Day day) {
        return m_counter->recordMouseMovement(distance, day);
    });
}

void UnifiedDataManager::recordScroll(double delta) {
    count([this, delta](DayCounter::Day day) { return m_counter->recordScroll(delta, day); });
}

void UnifiedDataManager::recordMouseClick() {
    count([this](DayCounter::Day day) { return m_counter->recordMouseClick(day); });
}

void UnifiedDataManager::startNewDay(const QString& key) {
    // A clock or time zone moved back onto a day the history already holds continues that
    // day's totals: a fresh zero record would be folded over them at the next save.
    if (const DailyActivityData* known = historyRecord(key))
        m_counter->startDay(*known);
    else
        m_counter->startDay(DailyActivityData(key));
}

// The one place where the whole history is replaced. List and index must change together, since
// the index holds positions in this very list.
void UnifiedDataManager::setHistoryData(QList<DailyActivityData> history) {
    m_historyData = std::move(history);
    m_historyIndex.clear();
    m_historyIndex.reserve(m_historyData.size());
    // On duplicate days the first record wins: keys A, B, A give A at 0 and B at 1, and the record
    // at 2 is not reachable by key.
    for (qsizetype i = 0; i < m_historyData.size(); ++i)
        if (!m_historyIndex.contains(m_historyData[i].id))
            m_historyIndex.insert(m_historyData[i].id, i);
    Q_EMIT historyDataChanged();
}

// ---- queries -----------------------------------------------------------------------------

const DailyActivityData* UnifiedDataManager::historyRecord(const QString& key) const {
    // The pointer leads into m_historyData and holds only until that list is replaced or grows.
    // Copy the record if it must outlast a fold or a load.
    const auto it = m_historyIndex.constFind(key);
    return it == m_historyIndex.cend() ? nullptr : &m_historyData[*it];
}

std::optional<DailyActivityData> UnifiedDataManager::getData(const QDateTime& date) const {
    const QString key = dayKey(date);
    if (key == todayData().id)
        return todayData();
    if (const DailyActivityData* d = historyRecord(key))
        return *d;
    return std::nullopt;
}

// Works on copies, score update included, so asking for an export neither changes the store nor
// sends a signal. Today is appended when it has not been folded yet.
QList<DailyActivityData> UnifiedDataManager::historyWithToday() const {
    QList<DailyActivityData> out = m_historyData;
    DailyActivityData today = todayData();
    today.updateActivityScore();
    if (const auto it = m_historyIndex.constFind(today.id); it != m_historyIndex.cend())
        out[*it] = today;
    else
        out.append(today);
    return out;
}

// Reads the history alone, so today appears with the totals of its last fold, or not at all before
// the first one.
QList<DailyActivityData> UnifiedDataManager::getYearData(int year) const {
    const int currentYear = m_platform.clock->now().date().year();
    QList<DailyActivityData> out;
    for (const DailyActivityData& d : m_historyData) {
        const auto day = parseDayKey(d.id);
        // A record whose key cannot be parsed counts as the current year: with the clock in 2031
        // it is listed for 2031 and for no other year.
        if ((day ? day->year() : currentYear) == year)
            out.append(d);
    }
    return out;
}

void UnifiedDataManager::flush() {
    // The flag is cleared before the wait below, so a write failure reported during that wait can
    // set it again.
    if (m_needsSave && saveData())
        m_needsSave = false;
    // saveData() may only have handed the history over, so the wait is needed even after it
    // succeeds. It also covers a write begun by an earlier tick when nothing is pending now.
    m_saver->waitForWrites();
}

void UnifiedDataManager::markPending() {
    m_needsSave = true;
    startTick();
}

void UnifiedDataManager::startTick() {
    // The pointer doubles as the sign that the tick is running. Asking again meanwhile neither
    // adds a second timer nor puts off the next tick.
    if (!m_tickTimer)
        m_tickTimer = m_platform.timers->every(5s, this, [this] { saveTick(); });
}

void UnifiedDataManager::saveTick() {
    if (m_needsSave && saveData())
        m_needsSave = false;
    // The retry of the hourly file rests on the saver's own note of the failure, apart from
    // m_needsSave, which speaks for the history alone.
    if (m_saver->hourlyWriteFailed())
        saveHourlyData();
    if (!m_needsSave && !m_saver->hourlyWriteFailed())
        m_tickTimer.reset();
}

// ---- saving ------------------------------------------------------------------------------

bool UnifiedDataManager::readHistoryAgain() {
    ActivityFiles::HistoryRead read = m_files->readHistory();
    switch (read.result) {
    case ActivityFiles::Read::CannotRead:
        return false;
    // With no file there is nothing to protect: the history in memory stands and may be written.
    case ActivityFiles::Read::Missing:
        break;
    case ActivityFiles::Read::Corrupt:
        // The restore's own write is refused here, as m_historyUnreadable is still set, and only
        // marks the save as pending. The caller is given true and writes the restored history
        // itself.
        restoreFromLatestBackup();
        break;
    case ActivityFiles::Read::Decoded: {
        mergeDuplicateDays(read.history);
        setHistoryData(std::move(read.history));
        break;
    }
    }
    m_historyUnreadable = false;
    // Joins the record just read, or null if the history has none for this day, with what was
    // counted since start-up. Without this the next fold would replace the saved totals with the
    // counts of this run alone.
    m_counter->continueFromSaved(historyRecord(todayData().id), m_todayAtStart);
    return true;
}

bool UnifiedDataManager::historyWritable() {
    // A history that could not be read is read first: nothing may replace it unread.
    if (!m_historyUnreadable || readHistoryAgain())
        return true;
    logWarning(lcStore, QStringLiteral("🔴 [Save] 保存失败: ") +
                            QStringLiteral("the history file cannot be read; it is left as it is"));
    // Keeps the tick going, and each tick asks for the file again through saveData().
    markPending();
    m_saver->setFailed(true);
    return false;
}

bool UnifiedDataManager::saveData() {
    // Comes before the fold, because a late read replaces m_historyData and would drop a record
    // folded earlier.
    if (!historyWritable())
        return false;
    logDebug(lcStore, QStringLiteral("💾 [SaveData] saveData() 被调用"));
    foldToday();
    return saveHistoryData();
}

void UnifiedDataManager::foldToday() {
    const auto log = [](const QString& s) {
        logDebug(lcStore, QStringLiteral("💾 [SaveData] ") + s);
    };
    log(QStringLiteral("todayData.id = %1, keystrokes = %2")
            .arg(m_counter->today().id)
            .arg(m_counter->today().keystrokes));
    log(QStringLiteral("historyData.count = %1").arg(m_historyData.size()));

    // The score is brought up to date first, so that the copy placed in the history carries it.
    m_counter->updateScore();
    const DailyActivityData& todayRecord = m_counter->today();

    const auto it = m_historyIndex.constFind(todayRecord.id);
    if (it == m_historyIndex.cend()) {
        log(QStringLiteral("没有找到今天数据，准备添加"));
        // The size before the append is the new record's position: with 3 records held, today goes
        // to index 3. Swapping these two lines would leave the index one too high.
        m_historyIndex.insert(todayRecord.id, m_historyData.size());
        m_historyData.append(todayRecord);
    } else {
        log(QStringLiteral("找到今天数据在索引 %1，准备更新").arg(*it));
        m_historyData[*it] = todayRecord;
    }
    Q_EMIT historyDataChanged();
    log(QStringLiteral("更新后 historyData.count = %1").arg(m_historyData.size()));
}

bool UnifiedDataManager::saveHistoryData() {
    // Needed for callers that do not ask historyWritable() first, such as the migration and the
    // restore.
    if (m_historyUnreadable) {
        markPending();
        m_saver->setFailed(true);
        return false;
    }
    if (m_saver->writeHistory(m_historyData))
        return true;
    // Whoever asked for this write (a tick, the rollover, a restore), the next tick tries
    // again.
    markPending();
    return false;
}

void UnifiedDataManager::saveHourlyData() {
    // Starts the tick without setting m_needsSave, so a failed hourly write does not cause the
    // history to be written again.
    if (!m_saver->writeHourly(m_counter->hourly()))
        startTick();
}

// ---- loading -----------------------------------------------------------------------------

void UnifiedDataManager::continueTodayFromHistory(const char* logPrefix) {
    const QString prefix = QString::fromUtf8(logPrefix);
    // Counting goes on from the totals saved earlier today. Without such a record the counter
    // keeps what it has.
    if (const DailyActivityData* today = historyRecord(todayData().id)) {
        m_counter->setToday(*today);
        logDebug(lcStore,
                 prefix + QStringLiteral("找到今天的数据: %1 keystrokes").arg(today->keystrokes));
    } else {
        logDebug(lcStore, prefix + QStringLiteral("没有找到今天的数据"));
    }
}

void UnifiedDataManager::loadHistoryData() {
    ActivityFiles::HistoryRead read = m_files->readHistory();
    switch (read.result) {
    case ActivityFiles::Read::Missing:
        return;
    case ActivityFiles::Read::Corrupt:
        // With no readable backup either, the start goes on with the history as it stands in
        // memory.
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
            logDebug(lcStore, QStringLiteral("📖 [Load] 重复日期的记录已合并: %1 条").arg(merged));
            // The merged list now differs from the file, so the next tick writes it back even if
            // nothing is counted.
            markPending();
        }
        setHistoryData(std::move(read.history));
        continueTodayFromHistory("📖 [Load] ");
        return;
    }
}

// A corrupt file with none of today's hours left is replaced by a breakdown rebuilt from the
// totals. A missing file, or one from another day, leaves the counter's hours alone. Today's
// hours, whole or partly recovered, are taken over and then compared with the totals.
void UnifiedDataManager::loadHourlyData() {
    bool corrupt = false;
    auto hourly = m_files->readHourlySettingAsideCorrupt(&corrupt);
    // Set aside, but some of today's hours decoded: they are kept (and written back below).
    const bool keptSome = corrupt && hourly && hourly->date == dayKey(m_platform.clock->now()) &&
                          !hourly->hourlyMetrics.isEmpty();
    if (corrupt && !keptSome) {
        // Set aside: today's breakdown starts again from what is known, today's totals so
        // far in the current hour, rather than from nothing.
        HourlyActivityData rebuilt(todayData().id);
        // With 1200 keystrokes known at 14:20, hour 14 gets all 1200 and earlier hours have no
        // entry, so the hours still add up to the day. A day with no activity gets no entry at
        // all.
        if (todayData().keystrokes > 0 || todayData().mouseDistance > 0 ||
            todayData().scrollLaps > 0 || todayData().mouseClicks > 0)
            rebuilt.hourlyMetrics.insert(m_platform.clock->now().time().hour(),
                                         {todayData().keystrokes, todayData().mouseDistance,
                                          todayData().scrollLaps, todayData().mouseClicks});
        m_counter->setHourly(std::move(rebuilt));
        saveHourlyData();
        return;
    }
    if (!hourly || hourly->date != dayKey(m_platform.clock->now()))
        return;
    m_counter->setHourly(std::move(*hourly));
    if (keptSome)
        saveHourlyData();

    // The hourly file is handed over at each counted event but the history only on the tick, so
    // after a sudden end the hours can be ahead of today's record. When the record was changed
    // here, it has to be saved.
    if (m_counter->catchUpWithHours())
        markPending();
}

// ---- backups -----------------------------------------------------------------------------

void UnifiedDataManager::createBackup() {
    m_saver->backup();
}

// False means no backup could be read and the history is untouched. True means the history in
// memory was replaced, not that the file was written: a failed write stays pending for the tick.
bool UnifiedDataManager::restoreFromLatestBackup() {
    auto history = m_files->newestReadableBackup();
    if (!history)
        return false;
    mergeDuplicateDays(*history);
    setHistoryData(std::move(*history));
    saveHistoryData();
    return true;
}

} // namespace kelpling
