// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/RestReminder.h"

#include "base/SettingsCheck.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace kelpling {
namespace {

// Follows one stretch of activity through a few millisecond times and works out from them when to
// remind. Nothing runs by itself: activity() and check() first let a long enough pause end the
// stretch, while the const queries allow for such a pause without recording it. Snoozing and
// skipping move the next due time; pausing sets a separate limit that check() also waits for.
constexpr qint64 kMinuteMs = 60 * 1000;

int minutes(const UserDefaults& defaults, const QString& key, int minimum, int maximum,
            int fallback) {
    // A fractional setting is rounded to the nearest minute, 2.5 giving 3.
    return int(std::lround(settings::number(defaults, key, minimum, maximum, fallback).value));
}

} // namespace

RestSettings RestSettings::read(const UserDefaults& defaults) {
    RestSettings s;
    s.enabled = settings::flag(defaults, enabledKey, false).value;
    s.everyMinutes = minutes(defaults, everyMinutesKey, minimumEvery, maximumEvery, defaultEvery);
    s.restMinutes = minutes(defaults, restMinutesKey, minimumRest, maximumRest, defaultRest);
    return s;
}

RestReminder::RestReminder(const Clock& clock, RestSettings settings)
    : m_clock(clock), m_settings(settings) {}

qint64 RestReminder::now() const {
    return m_clock.nowMSecs();
}

void RestReminder::setSettings(RestSettings settings) {
    if (settings == m_settings)
        return;
    m_settings = settings;
    // Counted from the stretch's start: 40 minutes in, a change from 50 to 30 makes a rest due at
    // the next check.
    if (m_stretchStart)
        m_nextDue = *m_stretchStart + m_settings.everyMinutes * kMinuteMs;
    m_due = false;
}

void RestReminder::endStretchAfterAPause(qint64 t) {
    // A clock set back is no pause.
    if (t < m_lastInput)
        m_lastInput = t;
    if (m_stretchStart && t - m_lastInput >= m_settings.restMinutes * kMinuteMs) {
        m_stretchStart.reset();
        m_due = false;
    }
}

void RestReminder::activity() {
    const qint64 t = now();
    // Must come before m_lastInput is overwritten, or the gap would always measure zero and no
    // pause would end a stretch.
    endStretchAfterAPause(t);
    if (!m_stretchStart) {
        m_stretchStart = t;
        m_nextDue = t + m_settings.everyMinutes * kMinuteMs;
    }
    m_lastInput = t;
}

void RestReminder::setSessionActive(bool active) {
    m_sessionActive = active;
}

bool RestReminder::check() {
    const qint64 t = now();
    endStretchAfterAPause(t);
    if (!m_settings.enabled || !m_sessionActive || !m_stretchStart || t < m_nextDue ||
        t < m_pausedUntil)
        return false;
    m_due = true;
    // Counted from this check, not from the missed time: due at minute 50 but checked at 53, it
    // repeats at 63.
    m_nextDue = t + kRepeatMinutes * kMinuteMs;
    return true;
}

std::optional<qint64> RestReminder::msUntilNextCheck() const {
    // While the session is not active only its becoming active again can: the host checks then.
    if (!m_settings.enabled || !m_sessionActive || !m_stretchStart)
        return std::nullopt;
    const qint64 t = now();
    const qint64 stretchEnds = m_lastInput + m_settings.restMinutes * kMinuteMs;
    // The stretch's end counts too, as check() ends it there. With a rest of 5 minutes, a reminder
    // due at 50 and the last input at 44, the answer at minute 48 is one minute, up to 49.
    return std::max<qint64>(0, std::min(std::max(m_nextDue, m_pausedUntil), stretchEnds) - t);
}

void RestReminder::snooze(int minutes) {
    m_nextDue = now() + std::max(1, minutes) * kMinuteMs;
    m_due = false;
}

void RestReminder::pause(int minutes) {
    m_pausedUntil = now() + std::max(1, minutes) * kMinuteMs;
    m_due = false;
}

void RestReminder::skip() {
    m_nextDue = now() + m_settings.everyMinutes * kMinuteMs;
    m_due = false;
}

int RestReminder::stretchMinutes() const {
    if (!m_stretchStart)
        return 0;
    const qint64 t = now();
    if (t - m_lastInput >= m_settings.restMinutes * kMinuteMs)
        return 0;
    return int(std::max<qint64>(0, t - *m_stretchStart) / kMinuteMs);
}

bool RestReminder::restDue() const {
    // A pause may have ended the stretch before check() cleared m_due, so the stretch is tested as
    // well.
    return m_due && stretchMinutes() > 0;
}

} // namespace kelpling
