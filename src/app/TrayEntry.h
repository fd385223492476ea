// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace kelpling {

class SkinManager;

// Kelpling's entry in the desktop's tray: a StatusNotifierItem through Qt where the session
// has a watcher for them (else Qt's X11 tray icon). Its menu shows or hides the pet, opens the
// profile center, pauses rest reminders for an hour and quits; a click on the icon opens the
// profile center. A pet hidden here stays hidden, across starts, until shown again
// (SkinManager::petHidden). The entry is made even where the desktop has no tray yet (Qt
// shows it once one comes); until then a pet hidden before is shown for this run, its setting
// kept, since nothing else could show it again.
class TrayEntry : public QObject {
    Q_OBJECT
public:
    static constexpr int kPauseMinutes = 60;

    struct Actions {
        // The program's name, the icon's tool tip.
        QString name;
        std::function<void()> showProfileCenter;
        // Rest reminders held back for that many minutes (null: no such entry).
        std::function<void(int minutes)> pauseRestReminders;
        // Whether rest reminders are on: the pause entry is shown only then, as the menu
        // opens (null: always).
        std::function<bool()> restRemindersOn;
        std::function<void()> quit;
    };

    // `trayAvailable`: whether the desktop has a tray (Qt's answer at the time by default).
    TrayEntry(SkinManager& pet, Actions actions,
              bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable(),
              QObject* parent = nullptr);
    ~TrayEntry() override;

    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu.get(); }
    // "Hide the Pet" while it shows, "Show the Pet" while it is hidden.
    QAction* showHidePetAction() const { return m_showHidePet; }
    QAction* profileCenterAction() const { return m_profileCenter; }
    // Null without a pause callback; hidden while rest reminders are off.
    QAction* pauseRestAction() const { return m_pauseRest; }
    // What the menu shows now (run as it opens).
    void refresh();
    QAction* quitAction() const { return m_quit; }

private:
    void updateShowHideText();

    SkinManager& m_pet;
    Actions m_actions;
    QSystemTrayIcon* m_icon = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_showHidePet = nullptr;
    QAction* m_profileCenter = nullptr;
    QAction* m_pauseRest = nullptr;
    QAction* m_quit = nullptr;
};

} // namespace kelpling
