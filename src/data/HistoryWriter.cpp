// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/HistoryWriter.h"

#include <QMetaObject>

namespace kelpling {

// The thread starts during initialisation, so m_thread must stay the last member: run() uses the
// others at once.
HistoryWriter::HistoryWriter(Write write, Finished finished, QObject* parent)
    : QObject(parent), m_write(std::move(write)), m_finished(std::move(finished)),
      m_thread([this] { run(); }) {}

HistoryWriter::~HistoryWriter() {
    waitUntilIdle();
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void HistoryWriter::submit(QList<DailyActivityData> snapshot) {
    {
        std::lock_guard lock(m_mutex);
        m_pending = std::move(snapshot); // the latest wins
    }
    m_wake.notify_one();
}

bool HistoryWriter::busy() const {
    std::lock_guard lock(m_mutex);
    return m_pending || m_writing;
}

bool HistoryWriter::waitUntilIdle() {
    bool written;
    {
        std::unique_lock lock(m_mutex);
        m_settled.wait(lock, [this] { return !m_pending && !m_writing; });
        written = m_lastWritten;
    }
    reportFinished();
    return written;
}

void HistoryWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stop; });
        // A pending snapshot takes precedence over m_stop, so it is still written.
        if (!m_pending)
            return; // stopped, nothing left
        QList<DailyActivityData> snapshot = std::move(*m_pending);
        m_pending.reset();
        m_writing = true;
        // Unlocked during the write, so submit() and busy() don't wait for the disk.
        lock.unlock();
        ActivityFiles::HistoryFileWrite result = m_write(snapshot);
        snapshot = {}; // its records are released here, off the owner's thread
        lock.lock();
        m_writing = false;
        m_lastWritten = result.written;
        m_done.push_back(std::move(result));
        m_settled.notify_all();
        QMetaObject::invokeMethod(this, &HistoryWriter::reportFinished, Qt::QueuedConnection);
    }
}

void HistoryWriter::reportFinished() {
    std::deque<ActivityFiles::HistoryFileWrite> done;
    {
        std::lock_guard lock(m_mutex);
        // Taking the whole queue means each result is reported once; a later queued call just
        // finds it empty. Calling back unlocked lets m_finished submit again.
        done.swap(m_done);
    }
    for (const ActivityFiles::HistoryFileWrite& result : done)
        m_finished(result);
}

} // namespace kelpling
