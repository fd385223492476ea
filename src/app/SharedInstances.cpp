// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's single instances and its platform, all made here, in the composition root:
// nothing below src/app reaches for them; each gets what it needs through its constructor.
// Order of making: the platform (main() installs the desktop's pieces before anything else
// runs), the input platform (main() installs the session's backend), the build's own
// information, then on first use the
// store, the event monitor (recording into the store), the skins, the login items and the
// heartbeat.
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "BuildInfo.h"
#include "data/UnifiedDataManager.h"
#include "input/GlobalEventMonitor.h"
#include "pet/SkinManager.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/InputPlatform.h"
#include "platform/linux/XdgAppPaths.h"
#include "platform/none/FixedBundleInfo.h"
#include "platform/none/NoInput.h"
#include "platform/Platform.h"
#include "platform/qt/QtTimers.h"
#include "platform/qt/SystemClock.h"
#include "platform/SystemProxySettings.h"
#include "platform/WindowSystem.h"
#include "services/AnalyticsService.h"
#include "services/LaunchAtLoginManager.h"

namespace kelpling {
namespace {

Platform& platformSlot() {
    static Platform p;
    return p;
}

NoInput& noInput() {
    static NoInput n;
    return n;
}

InputPlatform& inputSlot() {
    static InputPlatform p;
    return p;
}

} // namespace

Platform& Platform::current() {
    Platform& p = platformSlot();
    if (!p.clock) {
        static SystemClock clock;
        static QtTimers timers;
        static UserDefaults defaults;
        static NotificationCenter notifications;
        static NotificationCenter workspace;
        p = Platform{&clock, &timers, &defaults, xdgAppPaths(), &notifications, &workspace};
    }
    return p;
}

void Platform::install(const Platform& platform) {
    platformSlot() = platform;
}

InputPlatform InputPlatform::current() {
    InputPlatform p = inputSlot();
    if (!p.source)
        p.source = &noInput();
    if (!p.pointer)
        p.pointer = &noInput();
    if (!p.windows)
        p.windows = &noInput();
    return p;
}

void InputPlatform::install(const InputPlatform& platform) {
    inputSlot() = platform;
}

namespace {
class UnavailableProxySettings final : public SystemProxySettings {
public:
    std::optional<QVariantMap> read() const override { return std::nullopt; }
};

const SystemProxySettings*& installedProxySettings() {
    static const SystemProxySettings* settings = nullptr;
    return settings;
}
} // namespace

const SystemProxySettings& SystemProxySettings::current() {
    if (const SystemProxySettings* settings = installedProxySettings())
        return *settings;
    static const UnavailableProxySettings unavailable;
    return unavailable;
}

void SystemProxySettings::install(const SystemProxySettings* settings) {
    installedProxySettings() = settings;
}

namespace {
WindowSystem*& installedWindowSystem() {
    static WindowSystem* system = nullptr;
    return system;
}
} // namespace

WindowSystem& WindowSystem::current() {
    static WindowSystem standIn;
    WindowSystem* installed = installedWindowSystem();
    return installed ? *installed : standIn;
}

void WindowSystem::install(WindowSystem* system) {
    installedWindowSystem() = system;
}

const BundleInfo& BundleInfo::current() {
    static const FixedBundleInfo build({
        {bundlekeys::kShortVersion, QString::fromUtf8(buildinfo::kVersion)},
        {bundlekeys::kDisplayName, QString::fromUtf8(buildinfo::kDisplayName)},
        {bundlekeys::kName, QString::fromUtf8(buildinfo::kDisplayName)},
    });
    return build;
}

// Each lives to the end of the process.

UnifiedDataManager& UnifiedDataManager::shared() {
    static auto* store = new UnifiedDataManager(Platform::current(),
                                                UnifiedDataManager::HistoryWrites::InBackground);
    return *store;
}

GlobalEventMonitor& GlobalEventMonitor::shared() {
    static auto* monitor = new GlobalEventMonitor(
        InputPlatform::current(), *Platform::current().timers, UnifiedDataManager::shared());
    return *monitor;
}

SkinManager& SkinManager::shared() {
    static auto* manager = new SkinManager(*Platform::current().defaults, nullptr,
                                           Platform::current().paths.applicationSupport +
                                               QStringLiteral("/Kelpling/Skins"));
    return *manager;
}

LaunchAtLoginManager& LaunchAtLoginManager::shared() {
    static auto* manager =
        new LaunchAtLoginManager(*Platform::current().defaults, *Platform::current().loginItem);
    return *manager;
}

AnalyticsService& AnalyticsService::shared() {
    static auto* service = new AnalyticsService(Platform::current(), BundleInfo::current(),
                                                SystemProxySettings::current());
    return *service;
}

} // namespace kelpling
