// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/AppDelegate.h"
#include "app/ApplicationIcon.h"
#include "input/ActivityRecorder.h"
#include "input/GlobalEventMonitor.h"
#include "pet/SkinManager.h"
#include "platform/AppWindows.h"
#include "platform/Desktop.h"
#include "platform/InputSource.h"
#include "platform/qt/QtDesktop.h"
#include "PrivateBus.h"
#include "support/FakeDesktop.h"
#include "support/InputFakes.h"
#include "support/TestPlatform.h"
#include "text/Texts.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QIcon>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {
// Exercises the app delegate's window, its permission alert and polling, the notices about what
// can't be counted, and the application icon. Most tests build one Shell, set up its fake input
// source, desktop or settings, call the delegate, move the fake clock by hand and read what the
// fake desktop recorded. The input problem or trust has to be set before the launch or alert call,
// because that call acts on it. The last Notices test swaps in the real desktop class and follows
// a notice over a private D-Bus to a small server.
struct Shell {
    TestPlatform tp;
    FakeInput input;
    FakeInputSource& source = input.source;
    FakeRecorder recorder;
    FakeDesktop desktop;
    GlobalEventMonitor monitor{input.platform(), tp.time, recorder};
    // The body runs after every member is built, the delegate included, so a test for a trusted
    // session sets this back to true before it launches.
    Shell() { source.trusted = false; }
    // Keeps plain pointers to the members above, so it stays last: members are destroyed in
    // reverse order, and the delegate goes before what it points at.
    AppDelegate delegate{AppDelegate::Dependencies{
        &monitor, &desktop, &tp.time, tp.defaults.get(), [] { return new QWidget; }, {}}};
};
} // namespace

TEST(AppDelegate, FloatingWindowSitsTwentyInsideTheTopRightCorner) {
    // 80 wide and 20 from the edge: x is 1440 - 20 - 80 = 1340.
    EXPECT_EQ(AppDelegate::floatingWindowRect(QRect(0, 0, 1440, 875)), QRect(1340, 20, 80, 80));
    // The screen's own origin counts too: x is 1920 + 2560 - 100 = 4380 and y is 32 + 20 = 52.
    // QRect::right() is one less than x + width, so a rectangle worked out from it would be a
    // pixel off.
    EXPECT_EQ(AppDelegate::floatingWindowRect(QRect(1920, 32, 2560, 1408)),
              QRect(1920 + 2560 - 100, 52, 80, 80));
    // The pet's size scales the window and its margin alike.
    EXPECT_EQ(AppDelegate::floatingWindowRect(QRect(0, 0, 1440, 875), 1.5),
              QRect(1440 - 150, 30, 120, 120));
    // Half size: a 40 pixel window with a margin of 10, so x is 1440 - 50 = 1390.
    EXPECT_EQ(AppDelegate::floatingWindowRect(QRect(0, 0, 1440, 875), 0.5),
              QRect(1440 - 50, 10, 40, 40));
    EXPECT_EQ(AppDelegate::floatingWindowRect(QRect(0, 0, 1440, 875), 3),
              QRect(1440 - 300, 60, 240, 240));
}

TEST(AppDelegate, ANewPetSizeResizesTheWindowInItsCornerOrWhereTheUserPutIt) {
    TestPlatform tp;
    SkinManager skins(*tp.defaults);
    // Lends its fakes only; the delegate under test is the one built below, which also gets the
    // skins.
    Shell s;
    s.source.trusted = true;
    AppDelegate::Dependencies deps{
        &s.monitor, &s.desktop, &s.tp.time, s.tp.defaults.get(), [] { return new QWidget; }, {}};
    deps.skins = &skins;
    AppDelegate delegate(deps);
    // Called directly rather than through a launch, so only the window is in play.
    delegate.createFloatingWindow();
    QWidget* window = delegate.floatingWindow();
    ASSERT_TRUE(window);
    skins.setPetScale(1.5);
    // The window hasn't been dragged yet, so it is placed in the screen's corner again: 120 wide
    // with a margin of 30 gives x = 1440 - 150 = 1290.
    EXPECT_EQ(window->geometry(), QRect(1440 - 150, 30, 120, 120));
    // Dragged away (pressed, moved, released): the top-right corner stays where it is.
    QWidget* pet = window->findChild<QWidget*>();
    ASSERT_TRUE(pet);
    // The drag is played to the child widget, as the mouse would reach it; the events carry no
    // movement, and the move itself is made on the window between press and release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pet, &press);
    window->move(600, 400);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pet, &release);
    skins.setPetScale(0.5);
    // At scale 1.5 the window was 120 wide, so its right edge stood at 600 + 120 = 720. Keeping
    // that edge at 40 wide gives x = 680, and the top stays at 400.
    EXPECT_EQ(window->geometry(), QRect(600 + 120 - 40, 400, 40, 40));
}

TEST(AppDelegate, APetPutAwayStaysAwayAcrossStartsUntilShownAgain) {
    TestPlatform tp;
    Shell s;
    s.source.trusted = true;
    // The order matters: the first pass ends by hiding the pet, and the second finds that setting
    // in the same store.
    for (const bool hiddenAtStart : {false, true}) {
        SCOPED_TRACE(hiddenAtStart);
        SkinManager skins(*tp.defaults); // a start: the setting as the last one left it
        ASSERT_EQ(skins.petHidden(), hiddenAtStart);
        AppDelegate::Dependencies deps{
            &s.monitor, &s.desktop, &s.tp.time, s.tp.defaults.get(), [] { return new QWidget; },
            {}};
        deps.skins = &skins;
        AppDelegate delegate(deps);
        delegate.createFloatingWindow();
        QWidget* window = delegate.floatingWindow();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->isVisible(), !hiddenAtStart); // never shown to be hidden at once
        // The skin manager's change has to reach the window at once, as no event loop runs before
        // the next check.
        skins.setPetHidden(false);
        EXPECT_TRUE(window->isVisible());
        skins.setPetHidden(true);
        EXPECT_FALSE(window->isVisible());
        delete window;
    }
}

TEST(AppDelegate, TrustedLaunchShowsTheWindowWithoutAlertOrPolling) {
    Shell s;
    s.source.trusted = true;
    s.delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(s.delegate.floatingWindow());
    EXPECT_EQ(s.delegate.floatingWindow()->geometry(), QRect(1340, 20, 80, 80));
    EXPECT_TRUE(s.delegate.floatingWindow()->isVisible());
    EXPECT_TRUE(s.monitor.hasKeyMonitor());
    // Well past the one second after which an untrusted launch alerts, so a late alert would be
    // caught here.
    s.tp.time.advance(3s);
    EXPECT_TRUE(s.desktop.alerts.isEmpty());
    EXPECT_FALSE(s.delegate.isPollingPermission());
}

TEST(AppDelegate, UntrustedLaunchAlertsAfterASecondAndRestartsCaptureOnceTrusted) {
    Shell s;
    s.delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(s.delegate.floatingWindow()); // created before the alert
    EXPECT_FALSE(s.monitor.hasKeyMonitor());
    EXPECT_TRUE(s.delegate.isPollingPermission());
    // Together with the next step this pins the delay from both sides: nothing at 999 ms, one
    // alert at 1000 ms.
    s.tp.time.advance(999ms);
    EXPECT_TRUE(s.desktop.alerts.isEmpty());
    s.tp.time.advance(1ms);
    ASSERT_EQ(s.desktop.alerts.size(), 1);
    // Refers into the desktop's list, so it is read only before the clock moves on and could add
    // to that list.
    const AlertSpec& alert = s.desktop.alerts.first();
    EXPECT_EQ(alert.style, AlertSpec::Style::Warning);
    EXPECT_EQ(alert.title, text::get(text::Key::accessibility_permission_title));
    EXPECT_EQ(alert.buttons, (QStringList{text::get(text::Key::open_system_settings),
                                          text::get(text::Key::setup_later)}));
    EXPECT_TRUE(s.desktop.opened.isEmpty()); // "later" opens nothing
    EXPECT_EQ(s.desktop.waitedFor, 0);       // a notice: the start never waits on it

    // Polling has no short limit: it is still going five seconds after the alert.
    s.tp.time.advance(5s);
    EXPECT_TRUE(s.delegate.isPollingPermission());
    s.source.trusted = true;
    s.tp.time.advance(1s); // the poll notices within a second
    EXPECT_FALSE(s.delegate.isPollingPermission());
    // Trust has been noticed, but capture comes back only through the delayed restart, so there is
    // no key monitor yet.
    EXPECT_FALSE(s.monitor.hasKeyMonitor());
    s.tp.time.advance(500ms + GlobalEventMonitor::restartDelay); // restart: stop, then start
    EXPECT_TRUE(s.monitor.hasKeyMonitor());
}

TEST(AppDelegate, TheAlertsFirstButtonOpensTheConfiguredAddress) {
    for (const QString& configured : {QString(), QStringLiteral("https://example.org/keys")}) {
        Shell s;
        // The index of the button pressed: 0 is the one that opens the system settings.
        s.desktop.answer = 0;
        // The empty case leaves the key unset instead of storing an empty value, so it tests a
        // setting that was never made.
        if (!configured.isEmpty())
            s.tp.defaults->setValue(AppDelegate::kPermissionHelpKey, configured);
        s.delegate.showAccessibilityPermissionAlert();
        ASSERT_EQ(s.desktop.opened.size(), 1);
        // The built-in address unless the settings name another.
        EXPECT_EQ(s.desktop.opened.first().toString(),
                  configured.isEmpty() ? QStringLiteral(KELPLING_PERMISSION_HELP_ADDRESS)
                                       : configured);
    }
}

TEST(AppDelegate, NoScreenMeansNoWindowButThePollStillRuns) {
    Shell s;
    // The source stays untrusted, as Shell sets it, which is why polling starts even without a
    // window.
    s.desktop.screen.reset();
    s.delegate.applicationDidFinishLaunching();
    EXPECT_FALSE(s.delegate.floatingWindow());
    EXPECT_TRUE(s.delegate.isPollingPermission());
    s.delegate.applicationWillTerminate();
    EXPECT_FALSE(s.delegate.isPollingPermission());
}

TEST(AppDelegate, TheAlertSaysWhatIsReallyCountedInThisSession) {
    struct Case {
        CountingProblem problem;
        text::Key title;
        text::Key message;
    };
    const Case cases[] = {
        {CountingProblem::KeysNotCounted, text::Key::accessibility_permission_title,
         text::Key::accessibility_permission_message},
        {CountingProblem::ServiceMissing, text::Key::counting_unavailable_title,
         text::Key::counting_service_missing_message},
        {CountingProblem::ServiceRefused, text::Key::counting_unavailable_title,
         text::Key::counting_service_refused_message},
        {CountingProblem::NoBackend, text::Key::counting_unavailable_title,
         text::Key::counting_no_backend_message},
    };
    for (const Case& c : cases) {
        // A fresh shell for each case, so the count of one alert below can't include an earlier
        // case's.
        Shell s;
        s.source.problem = c.problem;
        s.delegate.applicationDidFinishLaunching();
        s.tp.time.advance(1s);
        ASSERT_EQ(s.desktop.alerts.size(), 1);
        EXPECT_EQ(s.desktop.alerts[0].title, text::get(c.title));
        // Only the first 20 characters are compared, which leaves the rest of the alert's text
        // free to differ from the bare message.
        EXPECT_TRUE(s.desktop.alerts[0].text.startsWith(text::get(c.message).left(20)))
            << qPrintable(s.desktop.alerts[0].text);
    }
}

// A shell's banner shows a notice's title and the first line of its body: that line alone tells
// one problem from another (it does not open with what all of them say).
TEST(AppDelegate, TheFirstLineOfEveryCountingNoticeIsItsOwnReason) {
    text::installTranslations(*qApp);
    QStringList firstLines;
    for (const CountingProblem problem :
         {CountingProblem::KeysNotCounted, CountingProblem::ServiceMissing,
          CountingProblem::ServiceRefused, CountingProblem::NoBackend}) {
        Shell s;
        s.source.problem = problem;
        s.delegate.showAccessibilityPermissionAlert();
        ASSERT_EQ(s.desktop.alerts.size(), 1);
        firstLines << s.desktop.alerts[0].text.section(u'\n', 0, 0);
        // A bare key has no spaces, so this catches texts that failed to load before they are
        // compared.
        ASSERT_TRUE(firstLines.back().contains(u' '))
            << "not a text: " << qPrintable(firstLines.back());
    }
    // Takes each pair once: four lines make six comparisons.
    for (qsizetype i = 0; i < firstLines.size(); ++i)
        for (qsizetype j = i + 1; j < firstLines.size(); ++j) {
            qsizetype common = 0;
            // Counts the leading characters two lines share. The size checks come first so that
            // neither index runs past its end.
            while (common < firstLines[i].size() && common < firstLines[j].size() &&
                   firstLines[i][common] == firstLines[j][common])
                ++common;
            // 19 shared characters pass and 20 fail.
            EXPECT_LT(common, 20) << qPrintable(firstLines[i]) << "\n" << qPrintable(firstLines[j]);
        }
}

TEST(Notices, NameTheProgramsDesktopEntry) {
    // The installed desktop entry is kelpling.desktop.
    EXPECT_EQ(notificationHints().value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("kelpling"));
}

namespace {
// A notification service on a private bus: keeps every Notify call's arguments and answers it.
class NotificationServer : public QDBusVirtualObject {
public:
    QList<QVariantList> notices;

    QString introspect(const QString&) const override { return {}; }
    // Returning false leaves the message to Qt, which answers the caller with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.Notifications") ||
            message.member() != QLatin1String("Notify"))
            return false;
        // Appended before the reply is made, so the list's size serves as the notice's id: the
        // first gets 1, never 0.
        notices.append(message.arguments());
        connection.send(message.createReply(QVariant::fromValue(uint(notices.size()))));
        return true;
    }
};

// The program's session bus, for as long as it lives: a private one (Qt's session bus is
// opened on first use, with the address it finds then).
struct SessionBusAt {
    // The old address is saved in the initializer list, before the body overwrites it.
    explicit SessionBusAt(const QString& address) : m_before(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~SessionBusAt() { qputenv("DBUS_SESSION_BUS_ADDRESS", m_before); }
    QByteArray m_before;
};
} // namespace

TEST(Notices, GoToTheNotificationServiceNamingTheDesktopEntryWithTheReasonFirst) {
    test::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    // Has to be a named object that lives to the end of the test; a temporary would put the old
    // address back at once.
    SessionBusAt session(bus.address);
    // A second, named connection to the same bus, so the program's calls really cross the bus to
    // the server.
    QDBusConnection serviceSide =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("notification-server"));
    NotificationServer server;
    // The object is registered before the name is taken, so a caller that finds the service also
    // finds its object.
    ASSERT_TRUE(serviceSide.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                  &server));
    ASSERT_TRUE(serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications")));
    // This opens the session bus if nothing has yet. If it was opened earlier with another
    // address, the name is missing there and the test stops here.
    ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications")))
        << "the session bus was opened elsewhere before this test";

    text::installTranslations(*qApp);
    for (const CountingProblem problem :
         {CountingProblem::ServiceRefused, CountingProblem::ServiceMissing}) {
        // The notice as the program makes it, and as it reaches the service.
        Shell made;
        made.source.problem = problem;
        made.delegate.showAccessibilityPermissionAlert();
        ASSERT_EQ(made.desktop.alerts.size(), 1);
        const AlertSpec& alert = made.desktop.alerts[0];

        // The real desktop class sends over D-Bus; the fake one above only provides the text to
        // expect.
        QtDesktop desktop;
        Shell s;
        s.source.problem = problem;
        AppDelegate delegate{AppDelegate::Dependencies{
            &s.monitor, &desktop, &s.tp.time, s.tp.defaults.get(), [] { return new QWidget; }, {}}};
        // The server keeps notices from the earlier pass, so a new one shows as growth: from 0 to
        // 1, then from 1 to 2.
        const qsizetype before = server.notices.size();
        delegate.showAccessibilityPermissionAlert();
        // Runs the event loop while it waits, for up to five seconds, so that the call can be
        // delivered and answered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.notices.size() > before; }, 5000));
        const QVariantList notice = server.notices.last();
        // Guards the indexes 3, 4 and 6 used below.
        ASSERT_EQ(notice.size(), 8);
        // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
        EXPECT_EQ(notice[3].toString(), alert.title);
        // The body is the notice's text whole, so the line a shell's banner shows under the
        // summary is the reason (each notice's own:
        // TheFirstLineOfEveryCountingNoticeIsItsOwnReason).
        const QString body = notice[4].toString();
        EXPECT_EQ(body, alert.text);
        EXPECT_NE(body.section(u'\n', 0, 0), notice[3].toString());
        // A map nested in a message arrives as a QDBusArgument, so it is unpacked with qdbus_cast.
        const QVariantMap hints = qdbus_cast<QVariantMap>(notice[6]);
        EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(),
                  QStringLiteral("kelpling"));
    }
}

TEST(ApplicationIcon, IsDrawnWhenTheFirstFramedWindowShowsNotForThePet) {
    // The icon belongs to the whole application, so one set earlier would make the first check
    // fail.
    QApplication::setWindowIcon(QIcon());
    setApplicationIconAtFirstFramedWindow(*qApp);
    QWidget pet(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    pet.show();
    // Neither window has a frame, so showing them must leave the icon unset.
    QWidget popover(&pet, Qt::ToolTip | Qt::FramelessWindowHint);
    popover.show();
    EXPECT_TRUE(QApplication::windowIcon().isNull());

    // A plain top-level widget gets a frame, and showing it is what sets the icon.
    QWidget profileCenter;
    profileCenter.show();
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(profileCenter.windowIcon().isNull());
    // An icon can be non-null and still give no picture, so a pixmap is asked for.
    EXPECT_FALSE(QApplication::windowIcon().pixmap(32).isNull()); // the artwork is there
}
