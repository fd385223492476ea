// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityRecords.h"
#include "platform/Platform.h"
#include "platform/Timers.h"

#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

namespace kelpling {
namespace test {
struct StoreSteps;
}

class ActivityFiles;
class DayCounter;
class StoreSaver;

// The one activity store: today's record and hourly breakdown, the history of past days
// and the live counters the pet shows. Its rooms report and never call back: DayCounter
// counts input and answers when an event lies on a new day; StoreSaver writes the history,
// the hourly file and the backups it is handed (ActivityFiles does the file work);
// LegacyMigration merges older storage once. The store decides: it keeps the history, loads
// it, saves on its tick, rolls over and answers queries.
//
// Every published value has a change signal; a view that reads the store redraws on it.
// All members run on the main thread.
class UnifiedDataManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 todayKeystrokes READ todayKeystrokes NOTIFY todayKeystrokesChanged)
    Q_PROPERTY(double todayMouseDistance READ todayMouseDistance NOTIFY todayMouseDistanceChanged)
    Q_PROPERTY(qint64 todayScrollLaps READ todayScrollLaps NOTIFY todayScrollLapsChanged)
    Q_PROPERTY(qint64 todayMouseClicks READ todayMouseClicks NOTIFY todayMouseClicksChanged)

public:
    // How the history file is written once the store has started.
    enum class HistoryWrites {
        // Before a save returns (tests that check the files right after a tick).
        AtOnce,
        // On a thread of its own: a save hands over a snapshot and returns at once; a
        // failed write comes back as a save failure and is tried again at the next tick.
        // The pet never waits on the disk.
        InBackground,
    };

    // Runs the start-up sequence: migration or history load, hourly load, timers. Its
    // writes (the migration's, a restore's) are done before it returns whatever `writes`
    // says, since the migration may mark itself done only once its result is on disk.
    explicit UnifiedDataManager(const Platform& platform,
                                HistoryWrites writes = HistoryWrites::AtOnce,
                                QObject* parent = nullptr);
    ~UnifiedDataManager() override;

    // ---- published ----
    qint64 todayKeystrokes() const;
    double todayMouseDistance() const;
    qint64 todayScrollLaps() const;
    qint64 todayMouseClicks() const;
    const DailyActivityData& todayData() const;
    const HourlyActivityData& todayHourlyData() const;
    const QList<DailyActivityData>& historyData() const { return m_historyData; }

    // ---- counting (DayCounter) ----
    // An event on another day than today's record rolls the day over first.
    void recordKeystroke();
    void recordMouseMovement(double distance);
    void recordScroll(double delta);
    void recordMouseClick();

    // ---- queries ----
    // The live record for today's key, else the history's record of that day.
    std::optional<DailyActivityData> getData(const QDateTime& date) const;
    // The history records whose day lies in that year, in history order.
    QList<DailyActivityData> getYearData(int year) const;
    // The history with today's live record in place of its saved one (an export).
    QList<DailyActivityData> historyWithToday() const;
    // The history record of a day key (first one), or null. O(1).
    const DailyActivityData* historyRecord(const QString& dayKey) const;

    // Folds and writes today's record now if anything was counted since the last save, and
    // waits for a history write in flight. Called when the program quits, so quitting loses
    // no counts.
    void flush();

    bool writesInBackground() const;

    bool needsSave() const { return m_needsSave; }
    // Whether the last attempt to keep the counts on disk failed (the folder cannot be
    // used, the history cannot be read, a write failed), and why. Counting goes on in memory
    // meanwhile; the save tick tries again.
    bool saveFailed() const;
    QString saveFailure() const;
    double scrollAccumulator() const;

    const ActivityFiles& files() const;

Q_SIGNALS:
    void todayKeystrokesChanged(qint64 value);
    void todayMouseDistanceChanged(double value);
    void todayScrollLapsChanged(qint64 value);
    void todayMouseClicksChanged(qint64 value);
    void todayDataChanged();
    void todayHourlyDataChanged();
    void historyDataChanged();
    // After each rollover to a new day.
    void dayDidChange();
    void saveFailedChanged(bool failed);

private:
    // Tests and benchmarks drive the steps below directly (tests/support/StoreFixtures.h).
    friend struct test::StoreSteps;

    // ---- steps driven by timers, rollover and start-up ----
    // The one-time merge of older storage (LegacyMigration); true when it placed records in
    // the history.
    bool migrateFromLegacyStorage();
    void loadHistoryData();
    void loadHourlyData();
    // Folds today's record into the history and writes it; true when the file was written.
    bool saveData();
    // Writes the history as it is; true when the file was written.
    bool saveHistoryData();
    void saveHourlyData();
    // A new day when the clock's day is not today's record's: the day that ended is folded
    // into the history, the new one started and folded too, and both are written in one
    // save; the backup then copies the file as that save left it.
    void checkDayChange();
    // Counts one event (`record` is one of DayCounter's record calls, given the day check);
    // an event on another day rolls the day over and is counted on the new one.
    template <typename Record> void count(Record record);
    // Whether the history may be written: read, or unreadable and read again now. When it
    // still cannot be read, the save failed and waits for the next tick.
    bool historyWritable();
    // Today's record brought into the history (in memory).
    void foldToday();

    // ---- when to save ----
    // Something waits to be written: the save tick runs until it is.
    void markPending();
    void startTick();
    // Every 5 s while something waits: the save when something was counted or an earlier
    // history write failed; the hourly file again when its last write failed. Stops once
    // nothing waits, so a store at rest wakes nobody.
    void saveTick();

    void createBackup();
    bool restoreFromLatestBackup();

    void setupDayChangeMonitoring();
    void startNewDay(const QString& key);
    void continueTodayFromHistory(const char* logPrefix);
    void setHistoryData(QList<DailyActivityData> history);
    // Reads a history that could not be read before; false while it still cannot be.
    bool readHistoryAgain();

    Platform m_platform;
    // The rooms, made with the store and gone with it.
    std::unique_ptr<ActivityFiles> m_files;
    // Writes what the store hands it; made after the files it writes.
    std::unique_ptr<StoreSaver> m_saver;
    std::unique_ptr<DayCounter> m_counter;

    QList<DailyActivityData> m_historyData;
    QHash<QString, qsizetype> m_historyIndex; // day key -> first position in m_historyData

    // The history file is there but could not be read: nothing may replace it until it is.
    bool m_historyUnreadable = false;
    // Today's record as the start found it, to add what was counted since to a history read
    // later.
    DailyActivityData m_todayAtStart;

    RepeatingTimerPtr m_dayCheckTimer;
    // Cleared only once the history is handed over or on disk, so a failed write is tried
    // again at the next tick even when nothing new is counted.
    bool m_needsSave = false;
    RepeatingTimerPtr m_tickTimer;
};

} // namespace kelpling
