// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/LogindWakeWatcher.h"

#include "base/NotificationCenter.h"

#include <QDBusConnection>

namespace kelpling {

// Subscribes to logind's PrepareForSleep signal and turns its false argument, sent after resuming,
// into one post on the workspace centre. m_connected holds whether the subscription was made. The
// centre is kept by reference, so it must outlive this object.
LogindWakeWatcher::LogindWakeWatcher(NotificationCenter& workspace, QObject* parent)
    : QObject(parent), m_workspace(workspace) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    m_connected = bus.connect(QStringLiteral("org.freedesktop.login1"),
                              QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"),
                              QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void LogindWakeWatcher::prepareForSleep(bool goingToSleep) {
    if (!goingToSleep)
        m_workspace.post(notifications::kDidWake);
}

} // namespace kelpling
