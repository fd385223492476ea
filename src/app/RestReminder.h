// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <optional>

namespace kelpling {

class Clock;
class UserDefaults;

// The rest reminders' settings, read through the settings check (a value out of range is
// used at the nearer end, and told at start by settingsProblems()).
struct RestSettings {
    static inline const QString enabledKey = QStringLiteral("restReminder");
    static inline const QString everyMinutesKey = QStringLiteral("restEveryMinutes");
    static inline const QString restMinutesKey = QStringLiteral("restMinutes");
    static constexpr int minimumEvery = 1, maximumEvery = 180, defaultEvery = 50;
    static constexpr int minimumRest = 1, maximumRest = 30, defaultRest = 5;

    bool enabled = false;
    int everyMinutes = defaultEvery;
    int restMinutes = defaultRest;

    static RestSettings read(const UserDefaults& defaults);
    bool operator==(const RestSettings&) const = default;
};

// When a rest falls due, from real activity. A stretch starts with the first counted input
// and goes on while inputs come less than `restMinutes` apart; a pause of `restMinutes` ends
// it (a rest was taken). When a stretch reaches `everyMinutes` a rest falls due: check()
// answers true once, and again every 10 minutes while the stretch goes on. snooze() puts the
// next reminder `minutes` from now; skip() a whole `everyMinutes` from now; pause() keeps
// every reminder back for a while. Nothing falls due
// while the session is not active (screen locked, another user's session): a reminder that
// would have is told at the first check after it is active again, unless the lock was long
// enough to be the rest.
//
// A plain class on an injected clock: the host tells it inputs and the session's state and
// calls check() when msUntilNextCheck() says, so nothing runs while there is no stretch.
class RestReminder {
public:
    static constexpr int kRepeatMinutes = 10;

    RestReminder(const Clock& clock, RestSettings settings);

    void setSettings(RestSettings settings);
    const RestSettings& settings() const { return m_settings; }

    // A counted input (any kind: a key, a move, a scroll, a click).
    void activity();
    void setSessionActive(bool active);
    bool sessionActive() const { return m_sessionActive; }

    // True when a rest falls due now (once for each reminder); the caller tells the user.
    bool check();
    // The milliseconds until check() may answer differently without an input, or nullopt when
    // only an input or the session's becoming active can change it (no stretch, reminders
    // off, the session not active).
    std::optional<qint64> msUntilNextCheck() const;

    void snooze(int minutes);
    void skip();
    // No reminder for `minutes` from now, whatever stretches come and go; one due by then is
    // told when the pause ends.
    void pause(int minutes);

    // The current stretch in whole minutes (0 when there is none).
    int stretchMinutes() const;
    // A reminder was told in this stretch and not snoozed or skipped since.
    bool restDue() const;

private:
    qint64 now() const;
    // Ends the stretch when the pause since the last input is a rest.
    void endStretchAfterAPause(qint64 now);

    const Clock& m_clock;
    RestSettings m_settings;
    bool m_sessionActive = true;
    std::optional<qint64> m_stretchStart; // ms since the epoch
    qint64 m_lastInput = 0;
    qint64 m_nextDue = 0;
    qint64 m_pausedUntil = 0;
    bool m_due = false;
};

} // namespace kelpling
