// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/RestReminderController.h"

#include "base/Log.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Timers.h"
#include "text/Texts.h"

#include <QPointer>

#include <algorithm>

namespace kelpling {

RestReminderController::RestReminderController(const Clock& clock, Timers& timers, Desktop& desktop,
                                               RestSettings settings, QObject* parent)
    : QObject(parent), m_clock(clock), m_timers(timers), m_desktop(desktop),
      m_reminder(clock, settings) {}

void RestReminderController::activity() {
    // The stretch is followed with reminders off too (it is told on the session bus); only
    // the timer waits for them to be on.
    m_reminder.activity();
    if (!m_wasInStretch) {
        m_wasInStretch = true;
        Q_EMIT changed();
    }
    // Inputs come by the hundred a minute: the timer is armed once and re-armed when it fires.
    if (!m_armed && enabled())
        arm();
}

void RestReminderController::setSettings(RestSettings settings) {
    if (settings == m_reminder.settings())
        return;
    m_reminder.setSettings(settings);
    Q_EMIT changed();
    arm(); // or, off, leaves the timer on its way with nothing to do
}

void RestReminderController::setSessionInUse(bool inUse) {
    if (inUse == m_reminder.sessionActive())
        return;
    m_reminder.setSessionActive(inUse);
    if (inUse)
        checkNow();
}

void RestReminderController::snooze(int minutes) {
    m_reminder.snooze(minutes);
    Q_EMIT changed();
    arm();
}

void RestReminderController::skip() {
    m_reminder.skip();
    Q_EMIT changed();
    arm();
}

void RestReminderController::pause(int minutes) {
    m_reminder.pause(minutes);
    Q_EMIT changed();
    arm();
}

void RestReminderController::arm() {
    const quint64 generation = ++m_generation;
    const std::optional<qint64> wait = m_reminder.msUntilNextCheck();
    m_armed = bool(wait);
    if (!wait)
        return;
    // At least a second apart: a check that changes nothing never spins.
    m_timers.after(std::chrono::milliseconds(std::max<qint64>(*wait, 1000)), this,
                   [this, generation] {
                       if (generation == m_generation)
                           checkNow();
                   });
}

void RestReminderController::checkNow() {
    m_armed = false;
    if (m_reminder.check())
        tell();
    const bool inStretch = m_reminder.stretchMinutes() > 0 || m_reminder.msUntilNextCheck();
    if (inStretch != m_wasInStretch) {
        m_wasInStretch = inStretch;
        Q_EMIT changed();
    }
    arm();
}

void RestReminderController::tell() {
    logDebug(lcApp, QStringLiteral("⏸️ [Rest] a rest is due after %1 minutes of activity")
                        .arg(m_reminder.stretchMinutes()));
    AlertSpec notice;
    notice.style = AlertSpec::Style::Informational;
    notice.title = text::get(text::Key::rest_due_title);
    notice.text =
        text::format(text::Key::rest_due_message, {QString::number(m_reminder.stretchMinutes())});
    notice.buttons = {text::get(text::Key::rest_snooze), text::get(text::Key::rest_skip)};
    Q_EMIT changed();
    m_desktop.notify(notice, [self = QPointer<RestReminderController>(this)](int action) {
        if (!self)
            return;
        if (action == 0)
            self->snooze(10);
        else if (action == 1)
            self->skip();
    });
}

} // namespace kelpling
