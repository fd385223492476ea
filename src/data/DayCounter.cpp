// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/DayCounter.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelpling {

// Counts input events into one day's record and its hourly breakdown, and keeps a published copy
// of the four totals for the getters. A record call finds the event's hour, changes the record,
// then the published copy, then the hour's bucket, with a signal after each step. On NewDay
// nothing was counted: the owner calls startDay and repeats the call with Day::Started. m_hourly
// and m_day are initialized from m_today.id, so m_today must stay declared before them.
DayCounter::DayCounter(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_today(dayKey(clock.now())), m_hourly(m_today.id),
      m_day(parseDayKey(m_today.id).value_or(QDate())) {}

DayCounter::Count DayCounter::recordKeystroke(Day day) {
    // Resolved before anything changes, so an event answered with NewDay leaves no trace and can
    // be counted again without counting twice.
    const std::optional<int> hour = hourOfToday(m_clock.nowMSecs(), day);
    if (!hour)
        return Count::NewDay;
    m_today.keystrokes = saturatingAdd(m_today.keystrokes, 1);
    Q_EMIT todayChanged();
    // Set after todayChanged: a slot called directly by that signal sees the new today() but still
    // the old keystrokes().
    m_keystrokes = m_today.keystrokes;
    Q_EMIT keystrokesChanged(m_keystrokes);
    addToHour(*hour, 1, 0, 0, 0);
    return Count::Counted;
}

DayCounter::Count DayCounter::recordMouseMovement(double distance, Day day) {
    // A non-finite distance would poison the totals and make the files unreadable.
    if (!std::isfinite(distance) || distance <= 0)
        return Count::Nothing;
    const std::optional<int> hour = hourOfToday(m_clock.nowMSecs(), day);
    if (!hour)
        return Count::NewDay;
    m_today.mouseDistance += distance;
    Q_EMIT todayChanged();
    m_mouseDistance = m_today.mouseDistance;
    Q_EMIT mouseDistanceChanged(m_mouseDistance);
    addToHour(*hour, 0, 0, distance, 0);
    return Count::Counted;
}

DayCounter::Count DayCounter::recordScroll(double delta, Day day) {
    if (!std::isfinite(delta) || delta <= 0)
        return Count::Nothing;
    const std::optional<int> hour = hourOfToday(m_clock.nowMSecs(), day);
    if (!hour)
        return Count::NewDay;
    // Added only after the day check, so scroll that belongs to the next day does not enter this
    // day's remainder. With 700 left over, a delta of 1500 makes 2200: 2 laps are counted and 200
    // stay for the next call.
    m_scrollAccumulator += delta;
    if (m_scrollAccumulator < pixelsPerLap)
        return Count::Nothing;
    // Whole laps; a turn too large for the counters counts as the most they can hold.
    const double whole = std::floor(m_scrollAccumulator / pixelsPerLap);
    // Converting a double beyond the range of qint64 is undefined, so the limit sits a little
    // below its maximum of about 9.22e18.
    const qint64 laps =
        whole < 9.0e18 ? static_cast<qint64>(whole) : std::numeric_limits<qint64>::max();
    m_today.scrollLaps = saturatingAdd(m_today.scrollLaps, laps);
    Q_EMIT todayChanged();
    m_scrollLaps = m_today.scrollLaps;
    Q_EMIT scrollLapsChanged(m_scrollLaps);
    m_scrollAccumulator = std::fmod(m_scrollAccumulator, pixelsPerLap);
    addToHour(*hour, 0, laps, 0, 0);
    return Count::Counted;
}

DayCounter::Count DayCounter::recordMouseClick(Day day) {
    const std::optional<int> hour = hourOfToday(m_clock.nowMSecs(), day);
    if (!hour)
        return Count::NewDay;
    m_today.mouseClicks = saturatingAdd(m_today.mouseClicks, 1);
    Q_EMIT todayChanged();
    m_mouseClicks = m_today.mouseClicks;
    Q_EMIT mouseClicksChanged(m_mouseClicks);
    addToHour(*hour, 0, 0, 0, 1);
    return Count::Counted;
}

void DayCounter::addToHour(int hour, qint64 keystrokes, qint64 laps, double distance,
                           qint64 clicks) {
    // `hour` is used as an index unchecked; it comes from hourOfToday, which gives 0 to 23.
    // Callers pass 0 for the kinds they did not count.
    HourlyActivityMetrics& m = m_hourly.hourlyMetrics[hour];
    m.mouseClicks = saturatingAdd(m.mouseClicks, clicks);
    m.keystrokes = saturatingAdd(m.keystrokes, keystrokes);
    m.mouseDistance += distance;
    m.scrollLaps = saturatingAdd(m.scrollLaps, laps);
    Q_EMIT hourlyChanged();
}

std::optional<int> DayCounter::hourOfToday(qint64 nowMSecs, Day day) const {
    // One local-time conversion gives both the day and the hour bucket. It follows a time
    // zone change at once, where cached day bounds would stay those of the old zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(nowMSecs);
    // When the record's id did not parse, m_day is an invalid date that equals no real one, so
    // every checked event is answered with NewDay. Day::Started skips the comparison, so the
    // repeated call counts even if the clock has moved on since.
    if (day == Day::Check && local.date() != m_day)
        return std::nullopt;
    return local.time().hour();
}

void DayCounter::setToday(const DailyActivityData& record) {
    // m_day and the scroll remainder stay as they are, so the record must be of the day already
    // being counted; another day goes through startDay.
    m_today = record;
    Q_EMIT todayChanged();
    publish();
}

void DayCounter::setHourly(HourlyActivityData hourly) {
    m_hourly = std::move(hourly);
    Q_EMIT hourlyChanged();
}

void DayCounter::startDay(const DailyActivityData& record) {
    m_today = record;
    Q_EMIT todayChanged();
    m_hourly = HourlyActivityData(dayKey(m_clock.now()));
    Q_EMIT hourlyChanged();
    m_scrollAccumulator = 0;
    // Taken from the record, not from the clock: later events are checked against the day the
    // record is for.
    m_day = parseDayKey(m_today.id).value_or(QDate());
    publish();
}

void DayCounter::continueFromSaved(const DailyActivityData* saved,
                                   const DailyActivityData& atStart) {
    DailyActivityData today = m_today;
    if (saved) {
        // Only what was added since the start goes on top of the saved count: saved 500, 120 at
        // the start and 150 now give 500 + 30 = 530.
        today.keystrokes =
            saturatingAdd(saved->keystrokes, m_today.keystrokes - atStart.keystrokes);
        today.mouseDistance =
            saved->mouseDistance + (m_today.mouseDistance - atStart.mouseDistance);
        today.scrollLaps =
            saturatingAdd(saved->scrollLaps, m_today.scrollLaps - atStart.scrollLaps);
        today.mouseClicks =
            saturatingAdd(saved->mouseClicks, m_today.mouseClicks - atStart.mouseClicks);
        // The saved record can be smaller than what the start found: saved 10, 120 at the start
        // and 150 now give 40, which is raised to 150 so that a shown total does not fall.
        today.keystrokes = std::max(today.keystrokes, m_today.keystrokes);
        today.mouseDistance = std::max(today.mouseDistance, m_today.mouseDistance);
        today.scrollLaps = std::max(today.scrollLaps, m_today.scrollLaps);
        today.mouseClicks = std::max(today.mouseClicks, m_today.mouseClicks);
    }
    setToday(today);
}

bool DayCounter::catchUpWithHours() {
    DailyActivityData today = m_today;
    qint64 keystrokes = 0, laps = 0, clicks = 0;
    double distance = 0;
    for (const HourlyActivityMetrics& m : m_hourly.hourlyMetrics) {
        keystrokes = saturatingAdd(keystrokes, m.keystrokes);
        laps = saturatingAdd(laps, m.scrollLaps);
        clicks = saturatingAdd(clicks, m.mouseClicks);
        distance += m.mouseDistance;
    }
    // Each total is compared by itself: hours that add up to 1250 keystrokes raise a record of
    // 1200 to 1250, while a total already ahead of its hours stays.
    today.keystrokes = std::max(today.keystrokes, keystrokes);
    today.scrollLaps = std::max(today.scrollLaps, laps);
    today.mouseClicks = std::max(today.mouseClicks, clicks);
    if (std::isfinite(distance))
        today.mouseDistance = std::max(today.mouseDistance, distance);
    // Exact comparison of the distances works here, as std::max returns one of its two values
    // unaltered. An unchanged record sends no signals.
    if (today.keystrokes == m_today.keystrokes && today.scrollLaps == m_today.scrollLaps &&
        today.mouseDistance == m_today.mouseDistance && today.mouseClicks == m_today.mouseClicks)
        return false;
    setToday(today);
    return true;
}

void DayCounter::updateScore() {
    m_today.updateActivityScore();
    Q_EMIT todayChanged();
}

void DayCounter::publish() {
    // Copies all four totals and signals each one, even when its value is the same as before.
    m_keystrokes = m_today.keystrokes;
    Q_EMIT keystrokesChanged(m_keystrokes);
    m_mouseDistance = m_today.mouseDistance;
    Q_EMIT mouseDistanceChanged(m_mouseDistance);
    m_scrollLaps = m_today.scrollLaps;
    Q_EMIT scrollLapsChanged(m_scrollLaps);
    m_mouseClicks = m_today.mouseClicks;
    Q_EMIT mouseClicksChanged(m_mouseClicks);
}

} // namespace kelpling
