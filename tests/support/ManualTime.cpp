// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ManualTime.h"

#include <algorithm>

namespace kelpling::test {
namespace {
// Runs test time by hand. `every` and `after` file entries due on the monotonic count `m_mono`,
// and `advance` steps from one due time to the next, moving the wall clock `m_now` by the same
// amount before each callback. Dropping a repeating timer's handle only marks its entry as
// cancelled; the next pass of `advance` removes it.
class Handle final : public RepeatingTimer {
public:
    explicit Handle(std::weak_ptr<void> entry, bool* cancelled)
        : m_entry(std::move(entry)), m_cancelled(cancelled) {}
    ~Handle() override {
        // The flag lives inside the entry, so the raw pointer is valid only while the weak pointer
        // has not expired.
        if (!m_entry.expired())
            *m_cancelled = true;
    }

private:
    std::weak_ptr<void> m_entry;
    bool* m_cancelled;
};
} // namespace

RepeatingTimerPtr ManualTime::every(std::chrono::milliseconds interval, QObject* context,
                                    std::function<void()> callback) {
    auto e = std::make_shared<Entry>();
    // An interval of 0 marks a single shot, so a repeating timer gets at least 1 ms.
    e->interval = std::max<qint64>(1, interval.count());
    e->due = m_mono + e->interval;
    e->context = context;
    e->callback = std::move(callback);
    e->order = m_nextOrder++;
    m_entries.push_back(e);
    return std::make_unique<Handle>(std::weak_ptr<void>(e), &e->cancelled);
}

void ManualTime::after(std::chrono::milliseconds delay, QObject* context,
                       std::function<void()> callback) {
    auto e = std::make_shared<Entry>();
    e->due = m_mono + std::max<qint64>(0, delay.count());
    e->context = context;
    e->callback = std::move(callback);
    e->order = m_nextOrder++;
    m_entries.push_back(e);
}

void ManualTime::advance(std::chrono::milliseconds by) {
    const qint64 target = m_mono + by.count();
    for (;;) {
        // Swept on every pass, because a callback may drop handles, destroy contexts or add
        // timers.
        std::erase_if(m_entries, [](const auto& e) { return e->cancelled || !e->context; });
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](auto& a, auto& b) {
            return a->due != b->due ? a->due < b->due : a->order < b->order;
        });
        if (next == m_entries.end() || (*next)->due > target)
            break;
        // This copy keeps the entry alive even if the callback changes `m_entries`.
        std::shared_ptr<Entry> e = *next;
        m_now += e->due - m_mono;
        m_mono = e->due;
        if (e->interval > 0) {
            // Counted from the due time, not from the target: with an interval of 400, advancing
            // 1000 from zero fires at 400 and 800 and leaves 1200 due.
            e->due += e->interval;
        } else {
            e->cancelled = true;
        }
        e->callback();
    }
    m_now += target - m_mono;
    m_mono = target;
}

int ManualTime::activeTimers() const {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) {
        return !e->cancelled && e->context;
    }));
}

} // namespace kelpling::test
