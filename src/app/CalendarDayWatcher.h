// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

namespace kelpling {

class Clock;
class Timers;
class NotificationCenter;

// Posts "calendarDayChanged" on a centre at every local midnight: a one-shot timer armed
// for the next midnight and re-armed after each firing. A wake from sleep re-arms it too,
// since timers do not run while the machine sleeps. The timer waits an hour at most, so a
// clock set forward past midnight (or a new time zone) is noticed within the hour.
class CalendarDayWatcher : public QObject {
    Q_OBJECT
public:
    CalendarDayWatcher(const Clock& clock, Timers& timers, NotificationCenter& target,
                       NotificationCenter& workspace, QObject* parent = nullptr);

private:
    static constexpr qint64 kLongestWaitMs = 3600 * 1000;

    void postIfTheDayChanged();
    void arm();

    const Clock& m_clock;
    Timers& m_timers;
    NotificationCenter& m_target;
    quint64 m_generation = 0;
    QString m_day;
};

} // namespace kelpling
