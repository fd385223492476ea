// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ServiceTriggers.h"

#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "services/UpdateService.h"
#include "text/Texts.h"

#include <QPointer>

namespace kelpling {
namespace {
// Runs the heartbeat and the update check over the program's life. launch() tracks once, then arms
// a repeating timer and two notification observers that all call the same tracking function, and
// asks the update service for news. An answer that carries an update becomes a notice whose
// buttons open the download or store a reminder time. terminate() drops the timer and both
// observers.
void log(const QString& text) {
    logDebug(lcServices, QStringLiteral("🚀 [AppDelegate] ") + text);
}
} // namespace

ServiceTriggers::ServiceTriggers(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {}

void ServiceTriggers::launch() {
    log(QStringLiteral("calling AnalyticsService.shared.trackDAUIfNeeded()"));
    m_deps.trackDAU();
    startDAUBackgroundTimer();
    // The answer may come after this object is gone. The QPointer is null by then, and the answer
    // is dropped. No value in the answer means there is nothing to show.
    QPointer<ServiceTriggers> self(this);
    m_deps.updateService->checkForUpdate([self](const std::optional<UpdateInfo>& info) {
        if (self && info)
            self->showUpdateAlert(*info);
    });
}

void ServiceTriggers::startDAUBackgroundTimer() {
    log(QStringLiteral("starting DAU background timer, interval=%1s")
            .arg(heartbeatInterval.count()));
    // The old timer goes before the new one is made, and the observers below are likewise
    // disconnected first, so a second call replaces them instead of doubling each heartbeat. On
    // the first call there is nothing to drop, which does no harm.
    m_dauHeartbeatTimer.reset();
    // The callbacks hold their own copy of the function and do not touch this object's members.
    auto track = m_deps.trackDAU;
    m_dauHeartbeatTimer = m_deps.timers->every(heartbeatInterval, this, [track] {
        log(QStringLiteral("DAU timer fired, checking heartbeat"));
        track();
    });
    QObject::disconnect(m_dayChangedObserver);
    m_dayChangedObserver = m_deps.notifications->observe(
        notifications::kCalendarDayChanged, this, [track](const QVariant&) {
            log(QStringLiteral("NSCalendarDayChanged received, checking heartbeat"));
            track();
        });
    QObject::disconnect(m_wakeObserver);
    m_wakeObserver =
        m_deps.workspace->observe(notifications::kDidWake, this, [track](const QVariant&) {
            log(QStringLiteral("didWakeNotification received, checking heartbeat"));
            track();
        });
}

void ServiceTriggers::showUpdateAlert(const UpdateInfo& info) {
    AlertSpec alert;
    alert.style = AlertSpec::Style::Informational;
    alert.title = text::get(text::Key::update_available_title);
    alert.text = text::format(text::Key::update_available_message,
                              {text::appDisplayName(m_deps.updateService->bundle()),
                               info.latestVersion, info.currentVersion});
    alert.buttons = {text::get(text::Key::update_download_now),
                     text::get(text::Key::update_remind_later)};
    // Told without taking the keyboard: the check runs at the start, when the user may be
    // typing elsewhere, and Enter meant for a terminal must not download anything. Closed
    // unanswered, it comes again at the next start.
    QPointer<ServiceTriggers> self(this);
    // The number is the button's place in alert.buttons: 0 downloads, 1 reminds later. With any
    // other number nothing is opened or stored.
    m_deps.desktop->notify(alert, [self, info](int button) {
        if (!self)
            return;
        if (button == 0) {
            self->m_deps.desktop->openUrl(info.downloadURL);
        } else if (button == 1) {
            // The version is part of the key, so putting off 1.2 stores nothing under the key for
            // 1.3.
            self->m_deps.updateService->defaults().setValue(UpdateService::remindLaterKeyPrefix +
                                                                info.latestVersion,
                                                            self->m_deps.clock->now());
        }
    });
}

// Afterwards isRunning() is false, and launch() or startDAUBackgroundTimer() can arm everything
// again.
void ServiceTriggers::terminate() {
    m_dauHeartbeatTimer.reset();
    QObject::disconnect(m_dayChangedObserver);
    QObject::disconnect(m_wakeObserver);
}

} // namespace kelpling
