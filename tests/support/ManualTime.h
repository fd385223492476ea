// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Clock.h"
#include "platform/Timers.h"

#include <QDateTime>
#include <QPointer>

#include <memory>
#include <vector>

namespace kelpling::test {

// A clock and main-thread timers that only move when the test says so.
// Timers run on their own monotonic time, as real timers do: `setWallClock` jumps the
// clock without firing anything, `advance` moves both and fires what falls due, in order.
class ManualTime final : public Clock, public Timers {
public:
    explicit ManualTime(const QDateTime& start) : m_now(start.toMSecsSinceEpoch()) {}

    qint64 nowMSecs() const override { return m_now; }
    void setWallClock(const QDateTime& t) { m_now = t.toMSecsSinceEpoch(); }
    void advance(std::chrono::milliseconds by);
    void advanceSeconds(double s) { advance(std::chrono::milliseconds(qint64(s * 1000))); }

    RepeatingTimerPtr every(std::chrono::milliseconds interval, QObject* context,
                            std::function<void()> callback) override;
    void after(std::chrono::milliseconds delay, QObject* context,
               std::function<void()> callback) override;

    // Timers that can still fire (live context, handle not dropped).
    int activeTimers() const;

private:
    struct Entry {
        qint64 due = 0;
        qint64 interval = 0; // 0 for a single shot
        QPointer<QObject> context;
        std::function<void()> callback;
        bool cancelled = false;
        quint64 order = 0;
    };
    qint64 m_now;
    qint64 m_mono = 0;
    quint64 m_nextOrder = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace kelpling::test
