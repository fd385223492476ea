// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityFiles.h"
#include "data/ActivityRecords.h"
#include "data/HistoryWriter.h"
#include "platform/Timers.h"

#include <QObject>
#include <QString>

#include <memory>

namespace kelpling {

// How the store's counts reach the disk: the history written on a thread of its own or at
// once, the hourly file, the daily backups, and whether the last attempt to keep the counts
// failed, and why. It writes what it is handed and reports how that went (return values,
// failedChanged, historyWriteFailed); when to write is the store's decision. The file work
// is ActivityFiles'.
class StoreSaver : public QObject {
    Q_OBJECT
public:
    StoreSaver(ActivityFiles& files, Timers& timers, QObject* parent = nullptr);
    ~StoreSaver() override;

    // From now on the history is written on a thread of its own (see
    // UnifiedDataManager::HistoryWrites).
    void writeInBackground();
    bool writesInBackground() const { return m_writer != nullptr; }

    // Writes `history`: hands a snapshot to the writer thread, or writes it at once. False
    // when it failed (a save failure); a handed-over write that fails later is reported by
    // historyWriteFailed().
    bool writeHistory(const QList<DailyActivityData>& history);
    // Waits for a history write in flight; what finished is reported before it returns.
    void waitForWrites();
    // Silent; false when it failed, which hourlyWriteFailed() remembers until a write works.
    bool writeHourly(const HourlyActivityData& hourly);
    bool hourlyWriteFailed() const { return m_hourlyWriteFailed; }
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
    // A history write handed to the writer thread failed: the history waits to be written
    // again.
    void historyWriteFailed();

private:
    // A background history write finished.
    void historyWritten(const ActivityFiles::HistoryFileWrite& result);

    ActivityFiles& m_files;
    Timers& m_timers;
    bool m_hourlyWriteFailed = false;
    bool m_failed = false;
    QString m_failure;
    std::unique_ptr<HistoryWriter> m_writer;
    RepeatingTimerPtr m_backupTimer;
};

} // namespace kelpling
