// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The history written on a thread of its own: the latest snapshot wins, one write is in
// flight, results come back on the owner's thread in order, and nothing is lost at the end
// or at a rollover.
#include "data/HistoryWriter.h"
#include "data/UnifiedDataManager.h"
#include "support/StoreFixtures.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {

// A write that waits for the test to let it go, recording what it was given.
class GatedWrite {
public:
    ActivityFiles::HistoryFileWrite operator()(const QList<DailyActivityData>& history) {
        std::unique_lock lock(m_mutex);
        m_started.push_back(history.isEmpty() ? -1 : history.first().keystrokes);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released > 0; });
        --m_released;
        ActivityFiles::HistoryFileWrite result;
        result.written = history.isEmpty() || history.first().keystrokes != 13; // 13 fails
        result.encodedBytes = history.size();
        return result;
    }
    void release(int writes = 1) {
        std::lock_guard lock(m_mutex);
        m_released += writes;
        m_changed.notify_all();
    }
    void waitForStarts(size_t n) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started.size() >= n; });
    }
    std::vector<qint64> started() {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<qint64> m_started;
    int m_released = 0;
};

QList<DailyActivityData> snapshot(qint64 keys) {
    return {dayRecord(QStringLiteral("2024-05-01"), keys)};
}

} // namespace

TEST(HistoryWriter, TheLatestSnapshotWinsAndResultsComeBackOnTheOwnersThreadInOrder) {
    GatedWrite gate;
    std::vector<std::pair<qsizetype, bool>> reported;
    QThread* const owner = QThread::currentThread();
    bool reportedElsewhere = false;
    HistoryWriter writer([&](const auto& h) { return gate(h); },
                         [&](const ActivityFiles::HistoryFileWrite& r) {
                             reportedElsewhere |= QThread::currentThread() != owner;
                             reported.emplace_back(r.encodedBytes, r.written);
                         });
    writer.submit(snapshot(1));
    gate.waitForStarts(1); // in flight, held by the gate
    // Handing over never waits for the write in flight; the later ones replace each other.
    writer.submit(snapshot(2));
    writer.submit(snapshot(13));
    EXPECT_TRUE(writer.busy());
    gate.release(2);
    EXPECT_FALSE(writer.waitUntilIdle()); // the last one (13) failed
    EXPECT_EQ(gate.started(), (std::vector<qint64>{1, 13}));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_TRUE(reported[0].second);
    EXPECT_FALSE(reported[1].second);
    EXPECT_FALSE(reportedElsewhere);
    EXPECT_FALSE(writer.busy());

    // Reported once only: the queued report finds nothing left.
    QCoreApplication::processEvents();
    EXPECT_EQ(reported.size(), 2u);
}

TEST(HistoryWriter, TheEndWaitsForTheWriteInFlightAndTheOneWaiting) {
    GatedWrite gate;
    int reports = 0;
    {
        HistoryWriter writer([&](const auto& h) { return gate(h); },
                             [&](const ActivityFiles::HistoryFileWrite&) { ++reports; });
        writer.submit(snapshot(1));
        gate.waitForStarts(1);
        writer.submit(snapshot(2));
        gate.release(2);
    }
    EXPECT_EQ(gate.started(), (std::vector<qint64>{1, 2}));
    EXPECT_EQ(reports, 2);
}

TEST(BackgroundWrites, CountsReachTheFileAndTheQuitWaitsForThem) {
    TestPlatform tp;
    LogCapture log;
    UnifiedDataManager store(tp.platform(), UnifiedDataManager::HistoryWrites::InBackground);
    for (int i = 0; i < 3; ++i)
        store.recordKeystroke();
    tp.time.advance(5s);
    EXPECT_FALSE(store.needsSave()); // handed over
    store.recordKeystroke();
    store.flush(); // the quit: the last counts, and the write in flight
    const auto saved = decodeHistory(readFile(tp.historyFile()));
    ASSERT_TRUE(saved && saved->size() == 1);
    EXPECT_EQ(saved->at(0).keystrokes, 4);
    EXPECT_FALSE(store.saveFailed());
    EXPECT_TRUE(log.contains(QStringLiteral("📝 [Save] 文件写入成功！")));
}

TEST(BackgroundWrites, TheRolloverBackupHoldsTheFinishedDay) {
    TestPlatform tp(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 58)));
    LogCapture quiet;
    UnifiedDataManager store(tp.platform(), UnifiedDataManager::HistoryWrites::InBackground);
    for (int i = 0; i < 5; ++i)
        store.recordKeystroke();
    tp.time.advance(5s); // past midnight: saved, backed up, a new day
    store.recordKeystroke();
    store.flush();
    const QStringList backups = QDir(tp.backupDir()).entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    const auto backup = decodeHistory(readFile(tp.backupDir() + u'/' + backups.first()));
    ASSERT_TRUE(backup && !backup->isEmpty());
    EXPECT_EQ(backup->first().id, QStringLiteral("2024-05-01"));
    EXPECT_EQ(backup->first().keystrokes, 5);
    const auto saved = decodeHistory(readFile(tp.historyFile()));
    ASSERT_TRUE(saved && saved->size() == 2);
    EXPECT_EQ(saved->at(1).keystrokes, 1);
}
