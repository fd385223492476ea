// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "style/Metrics.h"
#include "ui/datacenter/DataCenterContext.h"
#include "ui/profile/ProfileCenterView.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QScreen;

namespace kelpling {

class BundleInfo;
class Clock;
class Desktop;
class LaunchAtLoginManager;
class NotificationCenter;
class SkinManager;
class UnifiedDataManager;
class UpdateService;
class UserDefaults;
class WindowSystem;

// What the program's own profile center shows: the data center of the history `shown` (null:
// this computer's store), the settings, and the skins with the program's one update service.
// Each is kept by reference and must outlive the window.
struct ProfileCenterParts {
    UnifiedDataManager& store;
    const ActivityHistory* shown;
    const Clock& clock;
    const WindowSystem& windows;
    SkinManager& skins;
    LaunchAtLoginManager& launchAtLogin;
    UserDefaults& defaults;
    Desktop& desktop;
    NotificationCenter& notifications;
    std::shared_ptr<UpdateService> updates;
    const BundleInfo& bundle;
};

// Opens the profile center window: one window, created on the first request, hidden (not
// destroyed) when closed, shown again with its tab kept.
class ProfileCenterWindowManager {
public:
    static constexpr int kWidth = style::metrics::profile::windowWidth;
    static constexpr int kHeight = style::metrics::profile::windowHeight;

    // `exportAction`, when given, is what the window's "Export…" runs (with the window).
    explicit ProfileCenterWindowManager(ProfileCenterView::TabFactory factory = {},
                                        std::function<void(QWidget*)> exportAction = {});
    // The data center tab as the profile center shows it: at the window's scale, 24 points
    // in from either side.
    static QWidget* dataCenterTab(const DataCenterContext& context, double scale, QWidget* parent);
    // The program's: its three tabs, and "Export…" writing this computer's history.
    explicit ProfileCenterWindowManager(const ProfileCenterParts& parts);
    ~ProfileCenterWindowManager();

    // Shows the window: made, or hidden and away from the pet's monitor, it opens centred on
    // the monitor that shows the pet (the main one when nothing tells where the pet is).
    void showProfileCenter();
    // Where the pet's window is, in global logical coordinates (empty: unknown).
    void setPetPlace(std::function<QRect()> petPlace) { m_petPlace = std::move(petPlace); }
    // Runs once on the window when it is made (more header buttons, say).
    void setWindowSetup(std::function<void(ProfileCenterView&)> setup) {
        m_setup = std::move(setup);
    }
    QWidget* window() const { return m_window; }

private:
    QScreen* petScreen() const;
    static void centreOn(QWidget* window, const QScreen* screen);

    ProfileCenterView::TabFactory m_factory;
    std::function<void(QWidget*)> m_export;
    std::function<void(ProfileCenterView&)> m_setup;
    std::function<QRect()> m_petPlace;
    QPointer<QWidget> m_window;
};

} // namespace kelpling
