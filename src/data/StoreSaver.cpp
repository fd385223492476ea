// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/StoreSaver.h"

using namespace std::chrono_literals;

namespace kelpling {

StoreSaver::StoreSaver(ActivityFiles& files, Timers& timers, QObject* parent)
    : QObject(parent), m_files(files), m_timers(timers) {}

StoreSaver::~StoreSaver() {
    // Its last report still reaches a whole saver.
    m_writer.reset();
}

void StoreSaver::writeInBackground() {
    if (m_writer)
        return;
    m_writer = std::make_unique<HistoryWriter>(
        [folder = m_files.folder()](const QList<DailyActivityData>& history) {
            return ActivityFiles::writeHistoryFile(folder, history);
        },
        [this](const ActivityFiles::HistoryFileWrite& result) { historyWritten(result); });
}

void StoreSaver::waitForWrites() {
    // A failed write comes back as historyWriteFailed, and as a save failure.
    if (m_writer)
        m_writer->waitUntilIdle();
}

bool StoreSaver::writeHistory(const QList<DailyActivityData>& history) {
    if (m_writer) {
        if (m_files.beginHistoryWrite(history.size())) {
            m_writer->submit(history); // shared, not copied; see historyWritten
            return true;
        }
        m_files.finishHistoryWrite({0, false, m_files.lastError(), false, std::nullopt});
    } else if (m_files.writeHistory(history)) {
        setFailed(false);
        return true;
    }
    setFailed(true);
    return false;
}

void StoreSaver::historyWritten(const ActivityFiles::HistoryFileWrite& result) {
    if (m_files.finishHistoryWrite(result)) {
        setFailed(false);
        return;
    }
    setFailed(true);
    Q_EMIT historyWriteFailed(); // the next tick writes the latest history again
}

bool StoreSaver::writeHourly(const HourlyActivityData& hourly) {
    m_hourlyWriteFailed = !m_files.writeHourly(hourly);
    return !m_hourlyWriteFailed;
}

void StoreSaver::backup() {
    // The backup copies the file as the last save left it.
    if (m_writer)
        m_writer->waitUntilIdle();
    m_files.createBackup();
}

void StoreSaver::startDailyBackups() {
    m_backupTimer = m_timers.every(86400s, this, [this] { backup(); });
}

void StoreSaver::setFailed(bool failed, const QString& why) {
    const QString reason = failed ? (why.isEmpty() ? m_files.lastError() : why) : QString();
    if (failed == m_failed && reason == m_failure)
        return;
    const bool changed = failed != m_failed;
    m_failed = failed;
    m_failure = reason;
    if (changed)
        Q_EMIT failedChanged(failed);
}

} // namespace kelpling
