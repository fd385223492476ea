// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/LaunchAtLoginManager.h"

#include "base/UserDefaults.h"
#include "platform/LoginItem.h"

namespace kelpling {

// Keeps the launch-at-login choice in the user defaults and applies it to the login item.
// Construction loads the stored choice or writes false when there is none. setLaunchAtLogin()
// touches the login item first and the store second, and leaves m_isEnabled and its signal to
// setIsEnabled().
LaunchAtLoginManager::LaunchAtLoginManager(UserDefaults& defaults, LoginItem& loginItem,
                                           QObject* parent)
    : QObject(parent), m_defaults(defaults), m_loginItem(loginItem) {
    if (m_defaults.contains(launchAtLoginKey)) {
        m_isEnabled = m_defaults.boolValue(launchAtLoginKey);
    } else {
        m_isEnabled = false;
        m_defaults.setValue(launchAtLoginKey, false);
    }
}

void LaunchAtLoginManager::setIsEnabled(bool enabled) {
    m_isEnabled = enabled;
    // Emitted on each call, also when the value did not change.
    Q_EMIT isEnabledChanged(enabled);
}

void LaunchAtLoginManager::setLaunchAtLogin(bool enabled) {
    const bool done = enabled ? m_loginItem.registerItem() : m_loginItem.unregisterItem();
    if (done)
        m_defaults.setValue(launchAtLoginKey, enabled);
}

} // namespace kelpling
