// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/AppDelegate.h"

#include "pet/PetWindowPlacer.h"
#include "pet/SkinManager.h"

#include "base/Log.h"
#include "base/UserDefaults.h"
#include "input/GlobalEventMonitor.h"
#include "platform/BundleInfo.h"
#include "platform/Desktop.h"
#include "platform/none/FixedBundleInfo.h"
#include "platform/ScreenLayout.h"
#include "platform/WindowSystem.h"
#include "text/Texts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace kelpling {

#ifndef KELPLING_PERMISSION_HELP_ADDRESS
#define KELPLING_PERMISSION_HELP_ADDRESS "https://kelpling.app/help/counting-key-presses"
#endif

AppDelegate::AppDelegate(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {}

AppDelegate::~AppDelegate() {
    delete m_floatingWindow.data();
}

void AppDelegate::setServiceHooks(std::function<void()> launch, std::function<void()> terminate) {
    m_launchHook = std::move(launch);
    m_terminateHook = std::move(terminate);
}

QRect AppDelegate::floatingWindowRect(const QRect& available, double scale) {
    const int side = qRound(kWindowSize * scale);
    return topRightPlace(available, QSize(side, side), qRound(kWindowMargin * scale));
}

QString AppDelegate::appName() const {
    return m_deps.bundle ? text::appDisplayName(*m_deps.bundle)
                         : text::appDisplayName(FixedBundleInfo());
}

QString AppDelegate::permissionHelpAddress() const {
    const QString configured = m_deps.defaults->value(kPermissionHelpKey).toString();
    return configured.isEmpty() ? QStringLiteral(KELPLING_PERMISSION_HELP_ADDRESS) : configured;
}

void AppDelegate::applicationDidFinishLaunching() {
    m_deps.monitor->startMonitoring();
    // The pet first: the online services' work (and the network libraries it loads) waits
    // until the window is up, from the event loop.
    const bool trusted = m_deps.monitor->isTrusted();
    if (!trusted)
        m_deps.timers->after(1s, this, [this] { showAccessibilityPermissionAlert(); });
    createFloatingWindow();
    if (m_launchHook)
        m_deps.timers->after(0ms, this, [this] { m_launchHook(); });
    // There is no system prompt to ask for on this desktop: the query is the request.
    if (!trusted)
        m_permissionCheckTimer =
            m_deps.timers->every(1s, this, [this] { checkAccessibilityPermission(); });
}

void AppDelegate::createFloatingWindow() {
    QWidget* content = m_deps.makePetView ? m_deps.makePetView() : nullptr;
    const auto available = m_deps.desktop->mainScreenAvailableGeometry();
    if (!available) {
        delete content;
        return;
    }
    WindowSystem& windows = this->windows();
    auto* window = new QWidget(nullptr, windows.floatingWindowFlags());
    window->setObjectName(QStringLiteral("KelplingFloatingWindow"));
    window->setWindowTitle(appName());
    window->setAttribute(Qt::WA_TranslucentBackground);
    // Not WA_ShowWithoutActivating: Qt then writes _NET_WM_USER_TIME 0 at every map, which
    // KWin takes for a window asking for attention. The pet never takes the focus all the
    // same (Qt::WindowDoesNotAcceptFocus: WM_HINTS input false, and Qt never activates it).
    window->setAttribute(Qt::WA_NoSystemBackground);
    const double scale = m_deps.skins ? m_deps.skins->petScale() : 1.0;
    m_appliedScale = scale;
    const QRect place = floatingWindowRect(*available, scale);
    window->setGeometry(place);
    window->setFixedSize(place.size());
    if (content) {
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // At the window's corner whatever its size at the moment: the window and the pet
        // grow and shrink together, and the window's shape is taken from the pet's place.
        layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    windows.prepareFloatingWindow(window);
    window->installEventFilter(this);
    // Home on the main monitor, and kept wholly on a monitor from now on.
    m_placer = new PetWindowPlacer(
        window, content, *m_deps.desktop, windows,
        [this] { return qRound(kWindowMargin * m_appliedScale); }, window);
    m_placer->launch();
    // A pet put away stays away from the start (never mapped to be hidden at once).
    if (!m_deps.skins || !m_deps.skins->petHidden())
        window->show();
    m_floatingWindow = window;
    if (m_deps.skins) {
        connect(m_deps.skins, &SkinManager::petScaleChanged, this, &AppDelegate::applyPetScale);
        connect(m_deps.skins, &SkinManager::hidesInFullScreenChanged, this,
                &AppDelegate::updatePetVisibility);
        connect(m_deps.skins, &SkinManager::petHiddenChanged, this,
                &AppDelegate::updatePetVisibility);
        connect(&windows, &WindowSystem::fullScreenInFrontChanged, this,
                &AppDelegate::updatePetVisibility);
        updatePetVisibility();
    }
}

void AppDelegate::updatePetVisibility() {
    QWidget* window = m_floatingWindow;
    if (!window || !m_deps.skins)
        return;
    WindowSystem& windows = this->windows();
    const bool putAway = m_deps.skins->petHidden();
    const bool hide = petStepsAside();
    if (hide == window->isHidden())
        return;
    logDebug(lcPet,
             putAway ? QStringLiteral("🐾 [Pet] put away until it is shown again")
             : hide
                 ? QStringLiteral("🐾 [Pet] a full-screen window is in front: the pet steps aside")
                 : QStringLiteral("🐾 [Pet] nothing full screen in front: the pet is back"));
    if (hide) {
        window->hide();
        return;
    }
    // The window system may make the pet wait a moment (a fresh user time on X11); a
    // full-screen window in front again meanwhile keeps it hidden.
    windows.whenReadyToShow(window, [this, window = QPointer<QWidget>(window)] {
        if (window && window->isHidden() && !petStepsAside())
            window->show();
    });
}

// Put away from the tray, or a full-screen window in front while the pet is to step aside.
bool AppDelegate::petStepsAside() const {
    if (!m_deps.skins)
        return false;
    if (m_deps.skins->petHidden())
        return true;
    const WindowSystem& windows = m_deps.windows ? *m_deps.windows : m_standInWindows;
    return m_deps.skins->hidesInFullScreen() && windows.fullScreenInFront();
}

void AppDelegate::applyPetScale(double scale) {
    QWidget* window = m_floatingWindow;
    const auto available = m_deps.desktop->mainScreenAvailableGeometry();
    if (!window || !available)
        return;
    const QRect place = floatingWindowRect(*available, scale);
    // A pet at home goes home at its new size; one the user moved keeps its top-right corner
    // where it is (as far as it stays whole on a monitor).
    m_appliedScale = scale;
    if (m_placer) {
        m_placer->resize(place.size());
        return;
    }
    window->setFixedSize(place.size());
    window->move(place.topLeft());
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Window managers drop a withdrawn window's states and desktop (a full-screen window
    // came and went): they are set again before every map, which follows this event.
    if (watched == m_floatingWindow && event->type() == QEvent::Show) {
        WindowSystem& windows = this->windows();
        windows.prepareFloatingWindow(m_floatingWindow);
    }
    if (watched == m_floatingWindow && event->type() == QEvent::Close) {
        event->ignore(); // the window stays until the orderly quit has run
        QCoreApplication::quit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::checkAccessibilityPermission() {
    if (!m_deps.monitor->isTrusted())
        return;
    m_permissionCheckTimer.reset();
    m_deps.timers->after(500ms, this, [this] { m_deps.monitor->restartMonitoring(); });
}

void AppDelegate::showAccessibilityPermissionAlert() {
    const QString name = appName();
    AlertSpec alert;
    alert.style = AlertSpec::Style::Warning;
    // The text says what is counted in this session and what is not.
    switch (m_deps.monitor->countingProblem()) {
    case CountingProblem::None:
    case CountingProblem::KeysNotCounted:
        alert.title = text::get(text::Key::accessibility_permission_title);
        alert.text = text::format(text::Key::accessibility_permission_message, {name, name});
        break;
    case CountingProblem::NoBackend:
        alert.title = text::get(text::Key::counting_unavailable_title);
        alert.text = text::format(text::Key::counting_no_backend_message, {name});
        break;
    case CountingProblem::ServiceMissing:
        alert.title = text::get(text::Key::counting_unavailable_title);
        alert.text = text::format(text::Key::counting_service_missing_message, {name, name});
        break;
    case CountingProblem::ServiceRefused:
        alert.title = text::get(text::Key::counting_unavailable_title);
        alert.text = text::format(text::Key::counting_service_refused_message, {name});
        break;
    }
    alert.buttons = {text::get(text::Key::open_system_settings), text::get(text::Key::setup_later)};
    // Told once, without taking the keyboard: the program starts at login, while the user
    // may already be typing elsewhere. The popover says it too, for as long as it lasts.
    m_deps.desktop->notify(alert, [this](int button) {
        if (button != 0)
            return;
        const QUrl url(permissionHelpAddress(), QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            m_deps.desktop->openUrl(url);
    });
}

void AppDelegate::applicationWillTerminate() {
    m_permissionCheckTimer.reset();
    if (m_terminateHook)
        m_terminateHook();
}

} // namespace kelpling
