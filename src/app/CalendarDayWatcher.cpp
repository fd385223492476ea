// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/CalendarDayWatcher.h"

#include "base/NotificationCenter.h"
#include "platform/Clock.h"
#include "platform/Timers.h"

namespace kelpling {

// Keeps the last local date seen and posts only when the clock shows another one. Timer firings
// and wakes both run that check and then arm the next wait, so whichever comes first posts and a
// later one on the same day stays silent.
CalendarDayWatcher::CalendarDayWatcher(const Clock& clock, Timers& timers,
                                       NotificationCenter& target, NotificationCenter& workspace,
                                       QObject* parent)
    : QObject(parent), m_clock(clock), m_timers(timers), m_target(target),
      m_day(clock.now().date().toString(Qt::ISODate)) {
    workspace.observe(notifications::kDidWake, this, [this](const QVariant&) {
        postIfTheDayChanged();
        arm();
    });
    arm();
}

void CalendarDayWatcher::postIfTheDayChanged() {
    const QString today = m_clock.now().date().toString(Qt::ISODate);
    if (today != m_day) {
        m_day = today;
        m_target.post(notifications::kCalendarDayChanged);
    }
}

void CalendarDayWatcher::arm() {
    const QDateTime now = m_clock.now();
    const qint64 untilMidnight = qMax<qint64>(now.msecsTo(now.date().addDays(1).startOfDay()), 0);
    const quint64 generation = ++m_generation; // an earlier arming is now stale
    // The extra 500 ms land the check just past midnight: at 23:59:50 the wait is 10,500 ms, at
    // noon the one-hour cap applies.
    m_timers.after(std::chrono::milliseconds(qMin(untilMidnight + 500, kLongestWaitMs)), this,
                   [this, generation] {
                       // A replaced timer still fires but ends here; otherwise each wake would add
                       // another chain of timers.
                       if (generation != m_generation)
                           return;
                       postIfTheDayChanged();
                       arm();
                   });
}

} // namespace kelpling
