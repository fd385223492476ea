// Kelpling's entry point: picks the backends of the desktop it runs on, then hands over to
// the application delegate.
#include "app/AppDelegate.h"
#include "app/LaunchAtLoginManager.h"
#include "app/ServiceTriggers.h"
#include "app/text/Texts.h"
#include "data/UnifiedDataManager.h"
#include "input/GlobalEventMonitor.h"
#include "pet/FloatingPetView.h"
#include "platform/CalendarDayWatcher.h"
#include "platform/InputPlatform.h"
#include "platform/linux/EnvironmentProxySettings.h"
#include "platform/linux/LogindWakeWatcher.h"
#include "platform/linux/XdgAutostart.h"
#include "platform/Platform.h"
#include "platform/qt/QtAppWindows.h"
#include "platform/qt/QtDesktop.h"
#include "platform/SystemProxySettings.h"
#include "platform/TerminationSignals.h"
#include "platform/x11/X11InputSource.h"
#include "platform/x11/X11WindowAttributes.h"
#include "services/AnalyticsService.h"
#include "services/UpdateService.h"
#include "ui/profile/ProfileCenterView.h"
#include "ui/profile/StatsPopover.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace kelpling;

namespace {
// Qt gives up without a display, with a message about platform plugins; say why first.
bool hasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

std::optional<QRectF> primaryScreenGeometry() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return QRectF(screen->geometry());
    return std::nullopt;
}
} // namespace

int main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fputs("kelpling: there is no display to show the pet on (DISPLAY is not set); "
                   "start Kelpling inside an X11 desktop session.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelpling"));
    QCoreApplication::setApplicationName(QStringLiteral("Kelpling"));
    QGuiApplication::setApplicationDisplayName(text::appDisplayName());
    QGuiApplication::setDesktopFileName(QStringLiteral("kelpling"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icons/app-icon.svg")));
    // Closing the profile center only hides it; the program ends by quitting.
    QApplication::setQuitOnLastWindowClosed(false);
    text::installTranslations(app);

    // Desktop services.
    Platform platform = Platform::current();
    QtDesktop desktop;
    XdgAutostart autostart = XdgAutostart::standard();
    platform.desktop = &desktop;
    platform.loginItem = &autostart;
    Platform::install(platform);
    EnvironmentProxySettings proxy;
    SystemProxySettings::install(&proxy);
    LogindWakeWatcher wake(*platform.workspace);
    CalendarDayWatcher calendar(*platform.clock, *platform.timers, *platform.notifications,
                                *platform.workspace);

    // Input backends of the window system in use; installed before anything asks for the
    // event monitor.
    QtAppWindows windows;
    InputPlatform input{nullptr, nullptr, &windows};
    std::unique_ptr<X11InputSource> x11;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        x11 = X11InputSource::open(primaryScreenGeometry);
        if (x11) {
            input.source = x11.get();
            input.pointer = x11.get();
        } else {
            std::fputs("kelpling: cannot open the X display for input capture; "
                       "nothing will be counted.\n",
                       stderr);
        }
    }
    InputPlatform::install(input);

    UnifiedDataManager& store = UnifiedDataManager::shared();

    AppDelegate::Dependencies deps;
    deps.monitor = &GlobalEventMonitor::shared();
    deps.desktop = &desktop;
    deps.timers = platform.timers;
    deps.defaults = platform.defaults;
    deps.makePetView = [timers = platform.timers] {
        auto* pet = new FloatingPetView;
        auto* content = new StatsPopoverView(
            LaunchAtLoginManager::shared(),
            [] { ProfileCenterWindowManager::shared().showProfileCenter(); },
            [] { QCoreApplication::quit(); });
        new StatsPopoverController(*pet, content, *timers, pet);
        return pet;
    };
    if (x11)
        deps.decorateFloatingWindow = makeFloatingOnAllDesktops;
    AppDelegate delegate(std::move(deps));

    UpdateService updateService(platform);
    ServiceTriggers triggers({[] { AnalyticsService::shared().trackDAUIfNeeded(); }, &updateService,
                              &desktop, platform.timers, platform.clock, platform.notifications,
                              platform.workspace});
    delegate.setServiceHooks([&triggers] { triggers.launch(); },
                             [&triggers] { triggers.terminate(); });

    // SIGTERM, SIGINT, SIGHUP and the session's end run the same orderly quit as the
    // popover's quit button: the delegate's termination steps, then the store's flush, so
    // no count is lost.
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::terminationRequested, &app,
                     [] { QCoreApplication::quit(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&store] { store.flush(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&] {
        delegate.applicationWillTerminate();
        store.flush();
    });

    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}
