// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityFiles.h"
#include "data/ActivityRecords.h"

#include <QList>
#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kelpling {

// Writes the history file on a thread of its own, so that the main thread never waits on
// the disk: it hands over a snapshot (a shared copy, no deep copy) and goes on. One write is
// in flight at a time; snapshots handed over meanwhile replace each other, and only the
// latest is written next. Each finished write is reported on the owner's thread, in order.
class HistoryWriter : public QObject {
    Q_OBJECT

public:
    using Write = std::function<ActivityFiles::HistoryFileWrite(const QList<DailyActivityData>&)>;
    using Finished = std::function<void(const ActivityFiles::HistoryFileWrite&)>;

    // `write` runs on the writer's thread; `finished` on the thread that made the writer.
    HistoryWriter(Write write, Finished finished, QObject* parent = nullptr);
    // Waits for the write in flight and the one waiting, so quitting loses nothing.
    ~HistoryWriter() override;

    void submit(QList<DailyActivityData> snapshot);
    // Blocks until nothing waits or is in flight, then reports what finished. Answers
    // whether the last write succeeded (true when there was none).
    bool waitUntilIdle();
    // A snapshot waits or is being written.
    bool busy() const;

private:
    void run();
    // Reports the finished writes on the owner's thread.
    void reportFinished();

    Write m_write;
    Finished m_finished;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;    // to the writer: a snapshot, or stop
    std::condition_variable m_settled; // to waiters: a write finished
    std::optional<QList<DailyActivityData>> m_pending;
    bool m_writing = false;
    bool m_stop = false;
    bool m_lastWritten = true;
    std::deque<ActivityFiles::HistoryFileWrite> m_done;
    std::thread m_thread;
};

} // namespace kelpling
