// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelpling {

class LaunchAtLoginManager;
class SkinManager;
class UserDefaults;

// The profile center's settings tab: the pet's own settings, out of the way of the data and
// skins tabs: its size, stepping aside for a full-screen window, naps, what the owner adds
// (rest reminders), the folder of the user's own skins, launch at login, the anonymous daily
// heartbeat with what it sends, and quitting. Every control is reached by Tab and named by
// its text.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // `launchAtLogin` and `quit` may be null/empty: their controls are then left out.
    SettingsView(SkinManager& skins, UserDefaults& defaults, LaunchAtLoginManager* launchAtLogin,
                 std::function<void(const QString& folder)> openFolder, std::function<void()> quit,
                 QWidget* parent = nullptr);

    QComboBox* sizeChoice() const { return m_size; }
    QCheckBox* hideInFullScreenSwitch() const { return m_hideInFullScreen; }
    // "Nap after 10 minutes without input": SkinManager::naps.
    QCheckBox* napsSwitch() const { return m_naps; }
    QPushButton* openSkinsFolderButton() const { return m_openFolder; }
    // "Launch at Login", checked while it is on; null without a manager.
    QCheckBox* launchAtLoginSwitch() const { return m_launchAtLogin; }
    // "Send an anonymous daily heartbeat": the user-defaults key "analytics_enabled" (on when
    // absent, as the heartbeat starts).
    QCheckBox* heartbeatSwitch() const { return m_heartbeat; }
    QPushButton* quitButton() const { return m_quit; }

    // More of the pet's settings, made by the owner (the rest reminders'): placed after the
    // pet's own switches, and reached by Tab there in `focusOrder`.
    void addPetSetting(QWidget* setting, const QList<QWidget*>& focusOrder);

private:
    void applyColors();

    QComboBox* m_size = nullptr;
    QCheckBox* m_hideInFullScreen = nullptr;
    QCheckBox* m_naps = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_lastPetSetting = nullptr;
    QWidget* m_lastFocus = nullptr;
    QPushButton* m_openFolder = nullptr;
    QCheckBox* m_launchAtLogin = nullptr;
    QCheckBox* m_heartbeat = nullptr;
    QLabel* m_heartbeatNote = nullptr;
    QPushButton* m_quit = nullptr;
    QList<QLabel*> m_headings;
};

} // namespace kelpling
