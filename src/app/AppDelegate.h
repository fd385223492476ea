// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Timers.h"
#include "platform/WindowSystem.h"
#include "style/Metrics.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

namespace kelpling {

class BundleInfo;
class Desktop;
class GlobalEventMonitor;
class PetWindowPlacer;
class UserDefaults;
class SkinManager;

// The application delegate: starts input capture, checks that key presses can be observed
// (explaining why not, and polling once a second until they can), and creates the floating
// pet window. Launch and termination hooks carry the online-service triggers.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr int kWindowSize = style::metrics::pet::viewSize;
    static constexpr int kWindowMargin = style::metrics::pet::screenMargin;
    static inline const QString kPermissionHelpKey = QStringLiteral("permissionHelpAddress");

    struct Dependencies {
        GlobalEventMonitor* monitor = nullptr;
        Desktop* desktop = nullptr;
        Timers* timers = nullptr;
        UserDefaults* defaults = nullptr;
        // Builds the floating window's content (the pet view).
        std::function<QWidget*()> makePetView;
        // The floating window's flags and window-system touches (all desktops, above
        // others); the stand-in when null.
        WindowSystem* windows = nullptr;
        // The pet's size; the designed one (scale 1) when null.
        SkinManager* skins = nullptr;
        // Names the program in the window's title and the alerts; "Kelpling" when null.
        const BundleInfo* bundle = nullptr;
    };

    explicit AppDelegate(Dependencies deps, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Steps run at launch and termination by the online-service triggers.
    void setServiceHooks(std::function<void()> launch, std::function<void()> terminate);

    // The window's rectangle: 20 points inside the top-right corner of the usable area, for
    // the designed size; both the size and the margin grow with the pet's scale.
    static QRect floatingWindowRect(const QRect& availableGeometry, double scale = 1);

    QWidget* floatingWindow() const { return m_floatingWindow; }
    // What keeps the floating window on a monitor; null before the window is made.
    PetWindowPlacer* placer() const { return m_floatingWindow ? m_placer : nullptr; }
    bool isPollingPermission() const { return m_permissionCheckTimer != nullptr; }
    QString permissionHelpAddress() const;

    void createFloatingWindow();
    // The floating window at the pet's new size (SkinManager::petScaleChanged).
    void applyPetScale(double scale);
    // Hidden while the user put it away (SkinManager::petHidden), or while a full-screen
    // window is in front and the owner asked for that; shown again (without taking the focus)
    // otherwise. Counting goes on either way.
    void updatePetVisibility();
    // Whether a full-screen window in front has the pet step aside (when the user asked it to).
    bool petStepsAside() const;
    void checkAccessibilityPermission();
    void showAccessibilityPermissionAlert();

protected:
    // Closing the floating window (the window manager's close) quits the program.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowSystem& windows() { return m_deps.windows ? *m_deps.windows : m_standInWindows; }
    QString appName() const;

    Dependencies m_deps;
    WindowSystem m_standInWindows;
    QPointer<QWidget> m_floatingWindow;
    PetWindowPlacer* m_placer = nullptr; // owned by the floating window
    double m_appliedScale = 1;
    RepeatingTimerPtr m_permissionCheckTimer;
    std::function<void()> m_launchHook;
    std::function<void()> m_terminateHook;
};

} // namespace kelpling
