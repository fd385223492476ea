// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityRecords.h"

#include <QDate>
#include <QObject>

#include <optional>

namespace kelpling {

class Clock;

// Today's counts: the day's record with the four live counters the pet shows, its hourly
// breakdown, and the scroll that has not yet made a lap. Before each count it notices an
// event on another local day than the record's (midnight passed, the clock or the time zone
// moved) and answers so without counting: its owner saves the day that ended, starts the
// next one here (startDay) and counts the event again. It knows nothing of the files and
// reports only by its answers and signals. Main thread only.
class DayCounter : public QObject {
    Q_OBJECT
public:
    static constexpr double pixelsPerLap = 1000.0;

    // What a record call did.
    enum class Count {
        // Counted: the record and the breakdown changed.
        Counted,
        // Nothing to count: not a positive finite amount, or scroll short of a lap.
        Nothing,
        // The event lies on another local day than today's record and was not counted:
        // the day is over.
        NewDay,
    };
    // Whether a record call checks the event's day first. `Started`: the owner has just
    // started the day for this event (startDay), which counts where it is.
    enum class Day { Check, Started };

    // Starts with an empty record and breakdown for the clock's day.
    explicit DayCounter(const Clock& clock, QObject* parent = nullptr);

    const DailyActivityData& today() const { return m_today; }
    const HourlyActivityData& hourly() const { return m_hourly; }
    qint64 keystrokes() const { return m_keystrokes; }
    double mouseDistance() const { return m_mouseDistance; }
    qint64 scrollLaps() const { return m_scrollLaps; }
    qint64 mouseClicks() const { return m_mouseClicks; }
    double scrollAccumulator() const { return m_scrollAccumulator; }

    Count recordKeystroke(Day day = Day::Check);
    // A distance that is not a positive finite number is ignored.
    Count recordMouseMovement(double distance, Day day = Day::Check);
    // Scroll in pixels; every pixelsPerLap make a lap.
    Count recordScroll(double delta, Day day = Day::Check);
    Count recordMouseClick(Day day = Day::Check);

    // Today's record replaced (loaded, merged, continued from the history).
    void setToday(const DailyActivityData& record);
    // The breakdown replaced (loaded, or rebuilt from a corrupt file).
    void setHourly(HourlyActivityData hourly);
    // A new day: `record` (empty, or what the history holds of that day), a fresh
    // breakdown for the clock's day and no scroll carried over.
    void startDay(const DailyActivityData& record);
    // Today's record once a history that could not be read at the start reads: `saved` (its
    // record of today, or null) plus what was counted since `atStart`, today's record as the
    // start found it, and never less than now.
    void continueFromSaved(const DailyActivityData* saved, const DailyActivityData& atStart);
    // The hourly file is written on every counted event, the history at most every 5 s: a
    // program that ended without saving (killed, or its display gone) left today's totals
    // behind its breakdown. Today continues from the larger of the two; true when that
    // changed the record.
    bool catchUpWithHours();
    // Today's activity score brought up to date, before the record is saved.
    void updateScore();

Q_SIGNALS:
    void keystrokesChanged(qint64 value);
    void mouseDistanceChanged(double value);
    void scrollLapsChanged(qint64 value);
    void mouseClicksChanged(qint64 value);
    void todayChanged();
    void hourlyChanged();

private:
    // The local hour of `nowMSecs`, or nullopt when it lies on another local day than
    // today's record and `day` asks for the check.
    std::optional<int> hourOfToday(qint64 nowMSecs, Day day) const;
    void addToHour(int hour, qint64 keystrokes, qint64 laps, double distance, qint64 clicks);
    void publish();

    const Clock& m_clock;
    DailyActivityData m_today;
    HourlyActivityData m_hourly;
    qint64 m_keystrokes = 0;
    double m_mouseDistance = 0;
    qint64 m_scrollLaps = 0;
    qint64 m_mouseClicks = 0;
    double m_scrollAccumulator = 0;
    // The local day of today's record, for the check at each event.
    QDate m_day;
};

} // namespace kelpling
