// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Timers.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <optional>

namespace kelpling {

class Clock;
class Desktop;
class NotificationCenter;
class UpdateService;
struct UpdateInfo;

// The online-service duties of the application delegate: the day's heartbeat at launch,
// every 1800 s, at each calendar-day change and at each wake; the automatic update check at
// launch with its alert (download, or remind me later for 24 hours).
class ServiceTriggers : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds heartbeatInterval{1800};

    struct Dependencies {
        std::function<void()> trackDAU;         // the heartbeat service's trackDAUIfNeeded
        UpdateService* updateService = nullptr; // its bundle names the program in the alert
        Desktop* desktop = nullptr;
        Timers* timers = nullptr;
        const Clock* clock = nullptr;
        NotificationCenter* notifications = nullptr; // calendar-day changes
        NotificationCenter* workspace = nullptr;     // wake from sleep
    };

    explicit ServiceTriggers(Dependencies deps, QObject* parent = nullptr);

    void launch();
    void terminate();
    void startDAUBackgroundTimer();
    void showUpdateAlert(const UpdateInfo& info);

    bool isRunning() const { return m_dauHeartbeatTimer != nullptr; }

private:
    Dependencies m_deps;
    RepeatingTimerPtr m_dauHeartbeatTimer;
    QMetaObject::Connection m_dayChangedObserver;
    QMetaObject::Connection m_wakeObserver;
};

} // namespace kelpling
