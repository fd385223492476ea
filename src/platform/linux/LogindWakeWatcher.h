// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

namespace kelpling {

class NotificationCenter;

// Posts "didWake" on the workspace centre when logind reports the end of a sleep
// (PrepareForSleep(false) on the system bus). Without a system bus it does nothing.
class LogindWakeWatcher : public QObject {
    Q_OBJECT
public:
    explicit LogindWakeWatcher(NotificationCenter& workspace, QObject* parent = nullptr);
    bool isConnected() const { return m_connected; }

private Q_SLOTS:
    void prepareForSleep(bool goingToSleep);

private:
    NotificationCenter& m_workspace;
    bool m_connected = false;
};

} // namespace kelpling
