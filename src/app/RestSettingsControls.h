// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QSpinBox;

namespace kelpling {

class UserDefaults;

// The rest reminders' switch and minutes, for the settings tab's part about the pet: shown as
// read (RestSettings::read, so a value out of range shows at the nearer end); each change is
// written at once and told through `changed`, so the running reminder follows it. The minutes
// can be changed only while the switch is on.
class RestSettingsControls : public QWidget {
    Q_OBJECT
public:
    RestSettingsControls(UserDefaults& defaults, std::function<void()> changed,
                         QWidget* parent = nullptr);

    QCheckBox* enabledSwitch() const { return m_enabled; }
    QSpinBox* everyMinutesChoice() const { return m_every; }
    QSpinBox* restMinutesChoice() const { return m_rest; }
    // The controls in the order Tab reaches them.
    QList<QWidget*> focusOrder() const;

private:
    void store();

    UserDefaults& m_defaults;
    std::function<void()> m_changed;
    QCheckBox* m_enabled = nullptr;
    QSpinBox* m_every = nullptr;
    QSpinBox* m_rest = nullptr;
};

} // namespace kelpling
