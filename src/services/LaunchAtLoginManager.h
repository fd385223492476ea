// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

namespace kelpling {

class LoginItem;
class UserDefaults;

// Whether the program starts at login: the stored choice ("launchAtLogin"), published for
// the popover's switch, and the registration with the desktop's login items.
class LaunchAtLoginManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
public:
    static inline const QString launchAtLoginKey = QStringLiteral("launchAtLogin");

    LaunchAtLoginManager(UserDefaults& defaults, LoginItem& loginItem, QObject* parent = nullptr);

    bool isEnabled() const { return m_isEnabled; }
    // Changes the published value only; the desktop is not touched.
    void setIsEnabled(bool enabled);

    // Registers or unregisters the program and stores the choice when that succeeded; a
    // failure keeps the stored value as it was and is not reported.
    void setLaunchAtLogin(bool enabled);

Q_SIGNALS:
    void isEnabledChanged(bool enabled);

private:
    UserDefaults& m_defaults;
    LoginItem& m_loginItem;
    bool m_isEnabled = false;
};

} // namespace kelpling
