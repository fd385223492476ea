// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityFiles.h"
#include "data/ActivityRecords.h"
#include "data/HistoryWriter.h"
#include "platform/Timers.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kelpling {

// When and how the store's counts reach the disk: the 5-second save tick, which runs only
// while something waits to be written and tries again what failed; the history written on
// a thread of its own or at once; the hourly file; the daily backups; whether the last
// attempt to keep the counts failed, and why. The file work is ActivityFiles'; what to
// write comes from the store.
class StoreSaver : public QObject {
    Q_OBJECT
public:
    // The store's part of a save.
    struct Steps {
        // Folds today's record into the history and writes it (through writeHistory); true
        // when the history file was written.
        std::function<bool()> save;
        // Today's hourly breakdown as it is now.
        std::function<const HourlyActivityData&()> hourly;
    };

    StoreSaver(ActivityFiles& files, Timers& timers, Steps steps, QObject* parent = nullptr);
    ~StoreSaver() override;

    // From now on the history is written on a thread of its own (see
    // UnifiedDataManager::writeInBackground).
    void writeInBackground();
    bool writesInBackground() const { return m_writer != nullptr; }

    // Something waits to be written: the tick runs until it is.
    void markPending();
    bool needsSave() const { return m_needsSave; }
    // The tick: the store's save when something was counted or an earlier write failed;
    // the hourly file again when its last write failed. Stops once nothing waits.
    void tick();
    // The store's save now if something waits, then waits for a write in flight.
    void flush();

    // Writes `history`: hands a snapshot to the writer thread, or writes it at once. False
    // when it failed (a save failure, tried again at the next tick).
    bool writeHistory(const QList<DailyActivityData>& history);
    // Silent; a failure is only remembered for the next tick.
    void writeHourly(const HourlyActivityData& hourly);
    // Copies the history file as the last save left it into the backups, keeping 30; every
    // 86400 s once startDailyBackups() was called.
    void backup();
    void startDailyBackups();

    bool failed() const { return m_failed; }
    QString failure() const { return m_failure; }
    // `why` empty: the files' last error.
    void setFailed(bool failed, const QString& why = {});

Q_SIGNALS:
    void failedChanged(bool failed);

private:
    void startTick();
    // A background history write finished.
    void historyWritten(const ActivityFiles::HistoryFileWrite& result);

    ActivityFiles& m_files;
    Timers& m_timers;
    Steps m_steps;
    bool m_needsSave = false;
    bool m_hourlyWriteFailed = false;
    bool m_failed = false;
    QString m_failure;
    std::unique_ptr<HistoryWriter> m_writer;
    RepeatingTimerPtr m_tickTimer;
    RepeatingTimerPtr m_backupTimer;
};

} // namespace kelpling
