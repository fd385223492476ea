// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ProfileCenterWindowManager.h"

#include "app/HistoryExportDialog.h"
#include "app/RestSettingsControls.h"
#include "base/NotificationCenter.h"
#include "data/UnifiedDataManager.h"
#include "pet/SkinManager.h"
#include "platform/Desktop.h"
#include "platform/ScreenLayout.h"
#include "services/LaunchAtLoginManager.h"
#include "services/UpdateService.h"
#include "text/Texts.h"
#include "ui/datacenter/DataCenterView.h"
#include "ui/profile/SettingsView.h"
#include "ui/profile/SkinsView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

namespace kelpling {

// Keeps one profile center window and brings it to the front on request. This constructor takes
// the tabs and the export action ready-made; the program's own builds both from its parts and
// delegates here. showProfileCenter() creates the window at the first call, so a setup function
// given after that has no effect, while the pet's place is asked for anew whenever a new or hidden
// window is to be placed.
ProfileCenterWindowManager::ProfileCenterWindowManager(ProfileCenterView::TabFactory factory,
                                                       std::function<void(QWidget*)> exportAction)
    : m_factory(std::move(factory)), m_export(std::move(exportAction)) {}

ProfileCenterWindowManager::~ProfileCenterWindowManager() {
    // The window is made without a parent, so it is deleted here; the QPointer is null if it was
    // never made or is already gone, and deleting null does nothing.
    delete m_window.data();
}

QWidget* ProfileCenterWindowManager::dataCenterTab(const DataCenterContext& context, double scale,
                                                   QWidget* parent) {
    return new DataCenterView(context, scale, 24 * scale, parent);
}

namespace {

ProfileCenterView::TabFactory programTabs(const ProfileCenterParts& parts) {
    using Tab = ProfileCenterView::Tab;
    // The copy of the parts shares ownership of the update service, but still only refers to the
    // others.
    return [parts](Tab tab, double scale, QWidget* parent) -> QWidget* {
        if (tab == Tab::dataCenter)
            return ProfileCenterWindowManager::dataCenterTab(
                DataCenterContext{&parts.store, &parts.clock, parts.shown, &parts.windows}, scale,
                parent);
        if (tab == Tab::settings) {
            auto* settings = new SettingsView(
                parts.skins, parts.defaults, &parts.launchAtLogin,
                [desktop = &parts.desktop](const QString& folder) {
                    desktop->openUrl(QUrl::fromLocalFile(folder));
                },
                [] { QCoreApplication::quit(); }, parent);
            // The rest reminders' switch and minutes; the running reminder follows them.
            auto* rest =
                new RestSettingsControls(parts.defaults, [notifications = &parts.notifications] {
                    notifications->post(notifications::kRestSettingsChanged);
                });
            settings->addPetSetting(rest, rest->focusOrder());
            return settings;
        }
        return new SkinsView(parts.skins, parts.updates, parts.desktop, parts.defaults,
                             parts.bundle, parent);
    };
}

} // namespace

ProfileCenterWindowManager::ProfileCenterWindowManager(const ProfileCenterParts& parts)
    : ProfileCenterWindowManager(programTabs(parts),
                                 [store = &parts.store, desktop = &parts.desktop](QWidget* window) {
                                     exportHistoryWithDialog(window, *store, *desktop);
                                 }) {}

QScreen* ProfileCenterWindowManager::petScreen() const {
    // Calling an empty std::function would throw, so an unset place counts as an empty rectangle,
    // which leads to the primary screen.
    const QRect pet = m_petPlace ? m_petPlace() : QRect();
    QScreen* screen = pet.isEmpty() ? nullptr : qtScreenFor(pet);
    return screen ? screen : QGuiApplication::primaryScreen();
}

void ProfileCenterWindowManager::centreOn(QWidget* window, const QScreen* screen) {
    if (!screen)
        return;
    // Works in the available area, which leaves out panels and docks. An 800 by 600 window in an
    // area of 1920 by 1040 at the origin gets its top left corner at (560, 220).
    QRect frame(QPoint(), window->size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void ProfileCenterWindowManager::showProfileCenter() {
    if (!m_window) {
        auto* window = new ProfileCenterView(m_factory);
        window->setWindowTitle(text::get(text::Key::profile_center));
        window->setAttribute(Qt::WA_DeleteOnClose, false); // closing only hides it
        window->setMinimumSize(kWidth, kHeight);
        window->resize(kWidth, kHeight);
        if (m_export)
            window->setExportAction([this, window] { m_export(window); });
        // m_window is assigned only after this, so a setup function must use the window it is
        // handed: window() still answers null.
        if (m_setup)
            m_setup(*window);
        m_window = window;
        // Centring reads the window's size, so it has to come after resize().
        centreOn(window, petScreen());
    } else if (!m_window->isVisible()) {
        // Reached only for a hidden window: one that is already visible, which for Qt includes a
        // minimised one, stays where the user put it.
        QScreen* pets = petScreen();
        if (pets && qtScreenFor(m_window->frameGeometry()) != pets)
            centreOn(m_window, pets);
    }
    // A minimised window comes back: show() alone leaves it iconified on most window
    // managers.
    if (m_window->isMinimized())
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) |
                                 Qt::WindowActive);
    // show() does nothing for a window already visible, so raising and activating it are what
    // bring it forward from behind others.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace kelpling
