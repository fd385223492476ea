// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Kelpling's entry point: makes sure one copy runs per user and display, picks the desktop
// backend of the session, makes every part of the program once (main() is the one place
// that shows what the program is made of, in the order the parts need each other), then
// hands over to the application delegate.
#include "app/AppDelegate.h"
#include "app/ApplicationIcon.h"
#include "app/BuildBundleInfo.h"
#include "app/CalendarDayWatcher.h"
#include "app/CommandLine.h"
#include "app/DesktopBackends.h"
#include "app/PetWindowContent.h"
#include "app/ProfileCenterWindowManager.h"
#include "app/RestReminderController.h"
#include "app/ServiceTriggers.h"
#include "app/SessionBusPublishing.h"
#include "app/SettingsReport.h"
#include "app/SyncController.h"
#include "app/SyncFolderDialog.h"
#include "app/TrayEntry.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "base/SettingsCheck.h"
#include "base/UserDefaults.h"
#include "data/ActivityFiles.h"
#include "data/UnifiedDataManager.h"
#include "input/GlobalEventMonitor.h"
#include "pet/PetWindowPlacer.h"
#include "pet/SkinManager.h"
#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "platform/DesktopBackend.h"
#include "platform/linux/EnvironmentProxySettings.h"
#include "platform/linux/LogindSessionWatcher.h"
#include "platform/linux/LogindWakeWatcher.h"
#include "platform/linux/SessionKind.h"
#include "platform/linux/SingleInstance.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/XdgAppPaths.h"
#include "platform/linux/XdgAutostart.h"
#include "platform/Platform.h"
#include "platform/qt/QtAppWindows.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtTimers.h"
#include "platform/qt/SystemClock.h"
#include "platform/WindowSystem.h"
#include "services/AnalyticsService.h"
#include "services/LaunchAtLoginManager.h"
#include "services/UpdateService.h"
#include "style/Colors.h"
#include "text/Texts.h"
#include "ui/profile/AccessibleRoles.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPalette>
#include <QStandardPaths>
#include <QStyle>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <pwd.h>
#include <unistd.h>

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

QString environment(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

// The display this copy shows on, which names its lock.
QString displayName() {
    const QString x11 = environment("DISPLAY");
    return x11.isEmpty() ? environment("WAYLAND_DISPLAY") : x11;
}

void showSaveFailureAlert(Desktop& desktop, const QString& name, const QString& why) {
    AlertSpec alert;
    alert.style = AlertSpec::Style::Warning;
    alert.title = text::get(text::Key::save_problem_title);
    alert.text = text::format(text::Key::save_problem_message, {name, why});
    alert.buttons = {text::get(text::Key::ok)};
    desktop.runModalAlert(alert);
}

// KELPLING_APPEARANCE=dark or light picks the look where the desktop's Qt does not report
// it (a desktop without a platform theme): the application palette of that appearance,
// which every view reads (`isDarkAppearance`). Unset, the desktop's palette stands.
void applyAppearanceChoice() {
    const QByteArray choice = qgetenv("KELPLING_APPEARANCE");
    if (choice == "light") {
        QApplication::setPalette(QApplication::style()->standardPalette());
    } else if (choice == "dark") {
        QApplication::setPalette(style::darkPalette());
    }
}

// Run by exit() however the process gets there without the orderly quit: Qt and Xlib end
// the process with exit(1) when the connection to the display breaks (the X server ends,
// the session is logged out). The counts since the last save tick are saved as a SIGTERM
// would save them. Only while the store lives: the hook is gone once main() returns.
class SaveAtExit {
public:
    explicit SaveAtExit(UnifiedDataManager& store) {
        s_store = &store;
        std::atexit(run);
    }
    ~SaveAtExit() { s_store = nullptr; }
    SaveAtExit(const SaveAtExit&) = delete;
    SaveAtExit& operator=(const SaveAtExit&) = delete;

private:
    static void run() {
        if (UnifiedDataManager* store = std::exchange(s_store, nullptr))
            store->flush();
    }
    static inline UnifiedDataManager* s_store = nullptr;
};

// The sync folder as the settings name it, for the command line.
SyncSettings syncSettings(const QString& storeFolder) {
    const UserDefaults defaults;
    const QString setting = defaults.value(QStringLiteral("syncFolder")).toString();
    QString why;
    const auto folder = setting.isEmpty() ? std::nullopt : settings::validSyncFolder(setting, &why);
    if (!setting.isEmpty() && !folder)
        std::fprintf(stderr, "kelpling: the sync folder is not used: %s\n", qPrintable(why));
    SyncSettings settings{folder.value_or(QString()),
                          defaults.value(QStringLiteral("syncDeviceId")).toString(),
                          QSysInfo::machineHostName(),
                          {}};
    if (const auto bytes = fs::readWholeFile(storeFolder + u'/' + sync::kBaselineFileName))
        if (const auto baseline = sync::decodeBaseline(*bytes))
            settings.baseline = *baseline;
    return settings;
}

// Before anything else: the process's own settings.
void prepareProcess() {
    // Standard output may be a pipe whose reader has gone: a log line must never end the
    // program (a write then fails with EPIPE instead).
    std::signal(SIGPIPE, SIG_IGN);
    // Quiet by default; KELPLING_DEBUG=1 shows every log line.
    applyDebugSwitch();
    // Without a sound $HOME, Qt puts the settings under "/"; the account's home is the
    // user's home (as the XDG rules and every shell take it).
    if (const QByteArray home = qgetenv("HOME"); home.isEmpty() || !home.startsWith('/')) {
        if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir)
            qputenv("HOME", account->pw_dir);
    }
}

// Today's counts of a program running in this session, saved or not, from the session bus;
// nullopt when none answers within a second.
std::optional<DailyActivityData> runningProgramsToday() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage getAll = QDBusMessage::createMethodCall(
        SessionBusService::kServiceName, SessionBusService::kObjectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << SessionBusService::kInterface;
    const QDBusMessage reply = bus.call(getAll, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariantMap values = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    DailyActivityData today;
    today.keystrokes = qint64(std::min<qulonglong>(
        values.value(QStringLiteral("Keystrokes")).toULongLong(), qulonglong(INT64_MAX)));
    const double distance = values.value(QStringLiteral("MouseDistance")).toDouble();
    today.mouseDistance =
        std::isfinite(distance) ? std::clamp(distance, 0.0, maxRecordedDistance) : 0.0;
    today.scrollLaps = qint64(std::min<qulonglong>(
        values.value(QStringLiteral("ScrollLaps")).toULongLong(), qulonglong(INT64_MAX)));
    today.mouseClicks = qint64(std::min<qulonglong>(
        values.value(QStringLiteral("MouseClicks")).toULongLong(), qulonglong(INT64_MAX)));
    return today;
}

// --help, --version, --export and --today work without a display: their exit status, or nullopt to
// run the program.
std::optional<int> runCommandLineIfAsked(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.action == CommandLine::Action::Run)
        return std::nullopt;
    std::optional<QCoreApplication> app;
    if (commandLine.action == CommandLine::Action::Today) {
        app.emplace(argc, argv);
        commandLine.runningToday = runningProgramsToday();
    }
    const QString storeFolder = xdgAppPaths().applicationSupport + u'/' + ActivityFiles::folderName;
    return runCommandLine(commandLine, storeFolder, syncSettings(storeFolder), stdout, stderr);
}

// One copy per user and display: a second start shows the first one's profile center and
// ends before it touches any file of the first. Its exit status, or nullopt to go on.
std::optional<int> claimOrHandOver(SingleInstance& instance) {
    QString claimError;
    switch (instance.claim(&claimError)) {
    case SingleInstance::Claim::Running:
        if (instance.askFirstToShow(5000)) {
            std::fputs("kelpling: Kelpling is already running; its profile center was opened.\n",
                       stdout);
            return 0;
        }
        std::fprintf(stderr,
                     "kelpling: another copy holds %s but does not answer; not starting a "
                     "second one.\n",
                     qPrintable(instance.lockPath()));
        return 1;
    case SingleInstance::Claim::Failed:
        std::fprintf(stderr, "kelpling: cannot use the lock %s (%s); starting anyway.\n",
                     qPrintable(instance.lockPath()), qPrintable(claimError));
        break;
    case SingleInstance::Claim::First:
        break;
    }
    return std::nullopt;
}

// On a Wayland session the windows go through Xwayland, where desktops honour "keep above"
// for the pet; counting comes from the input service either way.
void preferXwayland(SessionKind session) {
    if (session == SessionKind::Wayland && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// Names, texts and look of the application.
void setUpApplication(QApplication& app, const QString& name) {
    QCoreApplication::setOrganizationName(QStringLiteral("Kelpling"));
    QCoreApplication::setApplicationName(QStringLiteral("Kelpling"));
    QGuiApplication::setApplicationDisplayName(name);
    QGuiApplication::setDesktopFileName(QStringLiteral("kelpling"));
    // Closing the profile center only hides it; the program ends by quitting.
    QApplication::setQuitOnLastWindowClosed(false);
    text::installTranslations(app);
    applyAppearanceChoice();
    installAccessibleRoles();
}

// SIGTERM, SIGINT, SIGHUP and the session's end run the same orderly quit as the popover's
// quit button: the delegate's termination steps, then the store's flush, so no count is
// lost.
void saveOnEveryQuit(QApplication& app, AppDelegate& delegate, UnifiedDataManager& store,
                     SyncController& sync) {
    UnifiedDataManager* const kept = &store;
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [kept] { kept->flush(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [d = &delegate, kept, s = &sync] {
        d->applicationWillTerminate();
        kept->flush();
        s->flush();
    });
}

// Counts that cannot be kept are said: one alert at the first failure (from the event loop,
// never inside the store's own call), and the popover's line while it lasts.
void tellSaveFailures(Desktop& desktop, UnifiedDataManager& store, const QString& name) {
    QObject::connect(&store, &UnifiedDataManager::saveFailedChanged, qApp,
                     [&desktop, &store, name, alerted = false](bool failed) mutable {
                         if (!failed || alerted)
                             return;
                         alerted = true;
                         QTimer::singleShot(0, qApp, [&desktop, &store, name] {
                             showSaveFailureAlert(desktop, name, store.saveFailure());
                         });
                     });
    if (store.saveFailed())
        QTimer::singleShot(1500, qApp, [&desktop, &store, name] {
            showSaveFailureAlert(desktop, name, store.saveFailure());
        });
}

// Every counted input is activity for the rest reminders.
void followCountedInput(UnifiedDataManager& store, RestReminderController& rest) {
    const auto activity = [&rest] {
        rest.activity();
    };
    QObject::connect(&store, &UnifiedDataManager::todayKeystrokesChanged, &rest, activity);
    QObject::connect(&store, &UnifiedDataManager::todayMouseDistanceChanged, &rest, activity);
    QObject::connect(&store, &UnifiedDataManager::todayScrollLapsChanged, &rest, activity);
    QObject::connect(&store, &UnifiedDataManager::todayMouseClicksChanged, &rest, activity);
}
} // namespace

int main(int argc, char** argv) {
    prepareProcess();
    if (const auto status = runCommandLineIfAsked(argc, argv))
        return *status;
    if (!hasDisplay()) {
        std::fputs("kelpling: there is no display to show the pet on (DISPLAY is not set); "
                   "start Kelpling inside a desktop session.\n",
                   stderr);
        return 1;
    }

    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                            displayName());
    if (const auto status = claimOrHandOver(instance))
        return *status;
    const SessionKind session = sessionKindOf(environment);
    preferXwayland(session);
    QApplication app(argc, argv);
    // The build's version and names: every title, alert and footer that names the program.
    const FixedBundleInfo bundle = buildBundleInfo();
    const QString name = text::appDisplayName(bundle);
    setUpApplication(app, name);

    // What the program is made of, each part made once, here, from the parts made before it.
    // The desktop's services.
    SystemClock clock;
    QtTimers timers;
    UserDefaults defaults;
    NotificationCenter notifications; // the default centre
    NotificationCenter workspace;     // wake and calendar-day notifications
    QtDesktop desktop;
    XdgAutostart autostart = XdgAutostart::standard();
    const Platform platform{.clock = &clock,
                            .timers = &timers,
                            .defaults = &defaults,
                            .paths = xdgAppPaths(),
                            .notifications = &notifications,
                            .workspace = &workspace,
                            .loginItem = &autostart,
                            .desktop = &desktop};
    // Settings not used as written: each told once, with the value used.
    for (const QString& line : settingsProblems(defaults))
        logWarning(lcServices, line);
    const EnvironmentProxySettings proxy;
    LogindWakeWatcher wake(workspace);
    CalendarDayWatcher calendar(clock, timers, notifications, workspace);

    // The session's backend: desktop-wide input, the pointer and the window system.
    const std::unique_ptr<DesktopBackend> backend = makeDesktopBackend(
        session, QGuiApplication::platformName(),
        inputServiceSocketPath(defaults.value(QStringLiteral("inputServiceSocket")).toString()));
    WindowSystem& windowSystem = *backend->windowSystem();
    desktop.setWindowSystem(&windowSystem);
    if (backend->name() == QLatin1String("none"))
        std::fputs("kelpling: no input backend for this session; nothing will be counted.\n",
                   stderr);
    QtAppWindows appWindows(windowSystem);

    // Before anything reads a file: a SIGTERM while the store starts up is kept in the
    // self-pipe and runs the orderly quit once the event loop runs.
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::terminationRequested, &app,
                     [] { QCoreApplication::quit(); });

    // The history. The pet never waits on the disk: it is written on a thread of its own.
    UnifiedDataManager store(platform, UnifiedDataManager::HistoryWrites::InBackground);
    const SaveAtExit saveAtExit(store);
    // Counting, into the store; the skins; the login item.
    GlobalEventMonitor monitor({backend->inputSource(), backend->pointer(), &appWindows}, timers,
                               store);
    SkinManager skins(defaults, nullptr,
                      platform.paths.applicationSupport + QStringLiteral("/Kelpling/Skins"));
    LaunchAtLoginManager launchAtLogin(defaults, autostart);
    // The online services: the day's heartbeat, and the update check that the automatic
    // check at launch and the skins tab's button share.
    AnalyticsService analytics(platform, bundle, proxy);
    const auto updates = std::make_shared<UpdateService>(platform, bundle);
    // Several computers, one history: the sync folder, when one is set.
    SyncController sync(defaults, store, QSysInfo::machineHostName(),
                        platform.paths.applicationSupport + u'/' + ActivityFiles::folderName);
    // Rest reminders from counted input.
    RestReminderController rest(clock, timers, desktop, RestSettings::read(defaults));

    // The windows: the profile center (made at the first request), the pet and its popover.
    ProfileCenterWindowManager profileCenter({.store = store,
                                              .shown = &sync.shown(),
                                              .clock = clock,
                                              .windows = windowSystem,
                                              .skins = skins,
                                              .launchAtLogin = launchAtLogin,
                                              .defaults = defaults,
                                              .desktop = desktop,
                                              .notifications = notifications,
                                              .updates = updates,
                                              .bundle = bundle});
    profileCenter.setWindowSetup(
        [&sync, &bundle](ProfileCenterView& view) { addSyncButtons(view, sync, bundle); });
    const auto showProfileCenter = [&profileCenter] {
        profileCenter.showProfileCenter();
    };
    AppDelegate delegate(
        {.monitor = &monitor,
         .desktop = &desktop,
         .timers = &timers,
         .defaults = &defaults,
         .makePetView =
             petViewFactory({.monitor = monitor,
                             .store = store,
                             .skins = skins,
                             .launchAtLogin = launchAtLogin,
                             .clock = clock,
                             .timers = timers,
                             .windows = windowSystem,
                             .sync = sync,
                             .rest = rest,
                             .skinImages = platform.paths.cache + QStringLiteral("/Kelpling/skins"),
                             .showProfileCenter = showProfileCenter}),
         .windows = &windowSystem,
         .skins = &skins,
         .bundle = &bundle});
    // The profile center opens on the monitor that shows the pet.
    profileCenter.setPetPlace([&delegate] {
        const PetWindowPlacer* placer = delegate.placer();
        return placer ? placer->petRect() : QRect();
    });

    ServiceTriggers triggers({[&analytics] { analytics.trackDAUIfNeeded(); }, updates.get(),
                              &desktop, &timers, &clock, &notifications, &workspace});
    delegate.setServiceHooks([&triggers] { triggers.launch(); },
                             [&triggers] { triggers.terminate(); });

    // A later copy asks this one to show itself.
    QObject::connect(&instance, &SingleInstance::showRequested, &app, showProfileCenter);
    QString listenError;
    if (!instance.listen(&listenError) && !listenError.isEmpty())
        std::fprintf(stderr, "kelpling: later copies cannot reach this one: %s\n",
                     qPrintable(listenError));

    saveOnEveryQuit(app, delegate, store, sync);

    // Rest reminders: logind says when the session is locked or not in use (asked once
    // reminders are on); the settings tab switches them while the program runs.
    followCountedInput(store, rest);
    std::unique_ptr<LogindSessionWatcher> sessionInUse;
    const auto watchSession = [&rest, &sessionInUse] {
        if (!rest.enabled() || sessionInUse)
            return;
        sessionInUse = std::make_unique<LogindSessionWatcher>();
        QObject::connect(sessionInUse.get(), &LogindSessionWatcher::inUseChanged, &rest,
                         &RestReminderController::setSessionInUse);
        rest.setSessionInUse(sessionInUse->inUse());
    };
    watchSession();
    notifications.observe(notifications::kRestSettingsChanged, &rest,
                          [&rest, &defaults, watchSession](const QVariant&) {
                              rest.setSettings(RestSettings::read(defaults));
                              watchSession();
                          });
    // Today's counts on the session bus for panels and scripts.
    SessionBusService bus(sessionBusSources(store, rest, showProfileCenter), timers);
    publishOnSessionBus(bus, store, rest);
    // The tray's entry, where the desktop has a tray.
    TrayEntry::Actions trayActions;
    trayActions.name = name;
    trayActions.showProfileCenter = showProfileCenter;
    trayActions.pauseRestReminders = [&rest](int minutes) {
        rest.pause(minutes);
    };
    trayActions.restRemindersOn = [&rest] {
        return rest.enabled();
    };
    trayActions.quit = [] {
        QCoreApplication::quit();
    };
    TrayEntry tray(skins, std::move(trayActions));

    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    setApplicationIconAtFirstFramedWindow(app);
    tellSaveFailures(desktop, store, name);

    const int status = app.exec();
    // A final save that failed is a failure of the whole run.
    return status != 0 ? status : (store.saveFailed() && store.needsSave() ? 1 : 0);
}
