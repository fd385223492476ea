// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/TrayEntry.h"

#include "base/Log.h"
#include "pet/SkinManager.h"
#include "text/Texts.h"

#include <QIcon>
#include <QMenu>

namespace kelpling {

TrayEntry::TrayEntry(SkinManager& pet, Actions actions, bool trayAvailable, QObject* parent)
    : QObject(parent), m_pet(pet), m_actions(std::move(actions)) {
    // The entry is made whether or not a tray is there now: Qt shows it once one comes (a
    // panel that starts after the program, as at login). Until then nothing could show a pet
    // hidden from the tray, so it shows for this run, and the setting is kept.
    if (!trayAvailable) {
        logDebug(lcApp, QStringLiteral("🐾 [App] the desktop has no tray yet"));
        if (m_pet.petHidden()) {
            logDebug(lcApp, QStringLiteral("🐾 [App] the pet was hidden from the tray: shown "
                                           "until a tray comes"));
            m_pet.setPetHidden(false, false);
        }
    }
    m_menu = std::make_unique<QMenu>();
    m_showHidePet = m_menu->addAction(QString());
    connect(m_showHidePet, &QAction::triggered, this,
            [this] { m_pet.setPetHidden(!m_pet.petHidden()); });
    connect(&m_pet, &SkinManager::petHiddenChanged, this, &TrayEntry::updateShowHideText);
    updateShowHideText();

    m_profileCenter = m_menu->addAction(text::get(text::Key::profile_center));
    connect(m_profileCenter, &QAction::triggered, this, [this] {
        if (m_actions.showProfileCenter)
            m_actions.showProfileCenter();
    });
    if (m_actions.pauseRestReminders) {
        m_pauseRest = m_menu->addAction(text::get(text::Key::tray_pause_rest));
        connect(m_pauseRest, &QAction::triggered, this,
                [this] { m_actions.pauseRestReminders(kPauseMinutes); });
    }
    m_menu->addSeparator();
    m_quit = m_menu->addAction(text::get(text::Key::quit));
    connect(m_quit, &QAction::triggered, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });

    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayEntry::refresh);
    refresh();

    m_icon = new QSystemTrayIcon(QIcon(QStringLiteral(":/images/icons/app-icon.svg")), this);
    m_icon->setToolTip(m_actions.name);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger && m_actions.showProfileCenter)
                    m_actions.showProfileCenter();
            });
    m_icon->show();
}

TrayEntry::~TrayEntry() {
    delete m_icon; // before the menu it shows
}

void TrayEntry::refresh() {
    if (m_pauseRest)
        m_pauseRest->setVisible(!m_actions.restRemindersOn || m_actions.restRemindersOn());
}

void TrayEntry::updateShowHideText() {
    m_showHidePet->setText(
        text::get(m_pet.petHidden() ? text::Key::tray_show_pet : text::Key::tray_hide_pet));
}

} // namespace kelpling
