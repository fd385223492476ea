// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/RestReminder.h"

#include <QObject>

namespace kelpling {

class Clock;
class Desktop;
class Timers;

// Rest reminders in the running program: RestReminder fed with counted input and the
// session's state, a single-shot timer armed only while a stretch goes on, and the notice
// through Desktop::notify (a desktop notification, else a window that never takes the focus)
// with "Snooze 10 Minutes" and "Skip". A notice follows another only after it was answered or
// the repeat interval (10 minutes) has passed.
class RestReminderController : public QObject {
    Q_OBJECT
public:
    RestReminderController(const Clock& clock, Timers& timers, Desktop& desktop,
                           RestSettings settings, QObject* parent = nullptr);

    const RestReminder& reminder() const { return m_reminder; }
    // Settings changed while the program runs (the settings tab): followed at once.
    void setSettings(RestSettings settings);
    bool enabled() const { return m_reminder.settings().enabled; }

public Q_SLOTS:
    // A counted input.
    void activity();
    void setSessionInUse(bool inUse);
    void snooze(int minutes);
    void skip();
    // No reminder for `minutes` (the tray's "for an hour").
    void pause(int minutes);

Q_SIGNALS:
    // A notice was told, answered, or a stretch began or ended: what restDue() and
    // stretchMinutes() answer may have changed.
    void changed();

private:
    void checkNow();
    void arm();
    void tell();

    const Clock& m_clock;
    Timers& m_timers;
    Desktop& m_desktop;
    RestReminder m_reminder;
    bool m_armed = false;
    quint64 m_generation = 0;
    bool m_wasInStretch = false;
};

} // namespace kelpling
