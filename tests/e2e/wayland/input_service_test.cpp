// kelpling-inputd on recorded devices (the device bed): what it counts of a keyboard, a
// wheel mouse and a touchpad, devices plugged in and out while it runs, its timing, and who
// it answers.
#include "InputServiceHarness.h"

#include "support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QFile>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// Starts the service among `devices` and a client of it; skips where the bed cannot run.
#define START_SERVICE(service, client, ...)                                                        \
    InputServiceUnderTest service(__VA_ARGS__);                                                    \
    if (!service.skipReason().isEmpty())                                                           \
        GTEST_SKIP() << qPrintable(service.skipReason());                                          \
    const bool listening = service.waitListening();                                                \
    if (!service.skipReason().isEmpty())                                                           \
        GTEST_SKIP() << qPrintable(service.skipReason());                                          \
    ASSERT_TRUE(listening) << service.output().constData();                                        \
    ServiceClient client;                                                                          \
    ASSERT_TRUE(client.connect(service.socketPath()));

// The service sends at whole seconds of the monotonic clock, at most once in each, and late
// by however long a busy machine keeps it (and the client) from running: so two frames may
// come less than a second apart, but never within the same second.
void expectAtMostOneFrameEachSecond(const std::vector<qint64>& timesMs) {
    ASSERT_GE(timesMs.size(), 2u);
    for (std::size_t i = 1; i < timesMs.size(); ++i)
        EXPECT_GT(timesMs[i] / 1000, timesMs[i - 1] / 1000)
            << "frame " << i << " read at " << timesMs[i] << " ms, the one before at "
            << timesMs[i - 1] << " ms";
}

} // namespace

TEST(InputService, KeyPressesCountOnceEachNeverTheModifierNorTheRepeats) {
    // 50 letters, Left Shift alone, Z held 2 s with 53 auto-repeats (evdev value 2).
    START_SERVICE(service, client, {QStringLiteral("kbd:5:kbd50")}, ::getuid());
    client.readUntilQuiet(3000, 20000);
    ASSERT_FALSE(client.frames.empty());
    EXPECT_EQ(client.frames.front().type, inputd::Type::Hello);
    EXPECT_EQ(client.keys, 51u) << service.output().constData();
    EXPECT_EQ(client.travel, 0);
    EXPECT_EQ(client.scroll, 0);
    // At most one frame a second, however fast the letters come (every 40 ms).
    expectAtMostOneFrameEachSecond(client.frameTimesMs);
}

TEST(InputService, KeysAtIrregularGapsComeAtMostOnceASecondEachCountedOnce) {
    // 20 letters 41 ms to 2 s apart, as people type.
    START_SERVICE(service, client, {QStringLiteral("kbd:5:kbd_irregular")}, ::getuid());
    client.readUntilQuiet(3500, 30000);
    EXPECT_EQ(client.keys, 20u) << service.output().constData();
    // Fewer frames than presses: several presses share a frame, and no two frames share a
    // second, so a frame's time says nothing of when its keys were pressed.
    EXPECT_LT(client.frameTimesMs.size(), 20u);
    expectAtMostOneFrameEachSecond(client.frameTimesMs);
}

TEST(InputService, WheelClicksAndAHiResWheelCountAsOnX11MotionIsTravelAndAClickIsAClick) {
    // 20 motion frames of (5, 3); three wheel clicks; a hi-res wheel's four quarter clicks;
    // one press of the left button. One client asks for clicks, one (from before clicks)
    // does not: each gets what it understands.
    START_SERVICE(service, client, {QStringLiteral("mouse:6:mouse")}, ::getuid());
    ASSERT_TRUE(client.askForClicks());
    ServiceClient older;
    ASSERT_TRUE(older.connect(service.socketPath()));
    client.readUntilQuiet(2500, 20000);
    older.readUntilQuiet(500, 5000);
    EXPECT_EQ(client.clicks, 1u);
    EXPECT_EQ(older.clicks, 0u);
    EXPECT_FALSE(older.closed); // every frame it was sent decoded as before
    EXPECT_DOUBLE_EQ(older.scroll, 3 + 1);
    EXPECT_EQ(client.keys, 0u);
    EXPECT_DOUBLE_EQ(client.scroll, 3 + 1) << service.output().constData();
    // Accelerated: more or less than the device's own 116.6 units, never nothing.
    EXPECT_GT(client.travel, 20);
    EXPECT_LT(client.travel, 2000);
}

TEST(InputService, TouchpadMotionIsTravelAndTwoFingersScroll) {
    // One finger 30 mm to the right; then two fingers 40 mm down.
    START_SERVICE(service, client, {QStringLiteral("touchpad:7:touchpad")}, ::getuid());
    client.readUntilQuiet(2500, 20000);
    EXPECT_EQ(client.keys, 0u);
    EXPECT_GT(client.travel, 20) << service.output().constData();
    // 40 mm of finger scrolling, 15 points a unit: a few units, never a lap.
    EXPECT_GT(client.scroll, 2);
    EXPECT_LT(client.scroll, 100);
}

TEST(InputService, AKeyboardUnpluggedWhileTypingAndAMousePluggedInLater) {
    START_SERVICE(service, client,
                  {QStringLiteral("kbd:5:kbd50"), QStringLiteral("remove@3:kbd:5"),
                   QStringLiteral("add@3.5:mouse:6:mouse")},
                  ::getuid());
    // The mouse plays from 5.5 s on, 2.5 s after the last letters.
    client.readUntilQuiet(5000, 20000);
    EXPECT_TRUE(service.isRunning());
    // The letters up to the unplugging (25 a second from 2 s on), none after it.
    EXPECT_GT(client.keys, 5u);
    EXPECT_LT(client.keys, 51u);
    // The mouse plugged in afterwards is counted whole.
    EXPECT_DOUBLE_EQ(client.scroll, 4) << service.output().constData();
}

TEST(InputService, OnlyTheUserItServesGetsCounts) {
    // The service answers root only; a client of another user is refused and cut off.
    START_SERVICE(service, client, {QStringLiteral("kbd:5:kbd50")}, 0);
    const QByteArray path = service.socketPath().toLocal8Bit();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(11);
        unsigned char frame[inputd::kFrameSize];
        if (::recv(fd, frame, sizeof frame, MSG_WAITALL) != ssize_t(sizeof frame))
            ::_exit(12);
        const auto decoded = inputd::decode(frame);
        if (!decoded || decoded->type != inputd::Type::Refused)
            ::_exit(13);
        unsigned char more = 0;
        ::_exit(::recv(fd, &more, 1, 0) == 0 ? 0 : 14); // and the connection is closed
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    // Root, whom it serves, counts all along.
    client.readUntilQuiet(3000, 20000);
    EXPECT_EQ(client.keys, 51u);
    EXPECT_TRUE(service.output().contains("refused a connection from uid 65534"));
}

TEST(InputService, WithoutLogindNobodyIsTheActiveLocalUser) {
    // No --allow-uid: the service asks logind, which this machine does not run: everyone is
    // refused, root included.
    START_SERVICE(service, client, {QStringLiteral("kbd:5:kbd50")}, std::nullopt);
    client.readUntilQuiet(500, 5000);
    ASSERT_FALSE(client.frames.empty());
    EXPECT_EQ(client.frames.front().type, inputd::Type::Refused);
    EXPECT_TRUE(client.closed);
    EXPECT_EQ(client.keys, 0u);
}

namespace {

// Connects from within `session` (this process in the session's cgroup while the service
// looks at it) and reads the service's first answer.
bool connectFrom(FakeLogind& logind, const QString& session, ServiceClient& client,
                 const QString& path) {
    if (!logind.enter(session) || !client.connect(path))
        return false;
    waitUntil([&] { return !client.read() || !client.frames.empty(); }, 5000);
    logind.leave();
    return !client.frames.empty();
}

#define START_LOGIND(logind)                                                                       \
    FakeLogind logind;                                                                             \
    if (!logind.skipReason().isEmpty())                                                            \
        GTEST_SKIP() << qPrintable(logind.skipReason());

} // namespace

TEST(InputServiceSessions, OnlyAClientInTheActiveLocalUnlockedSessionOnSeat0IsServed) {
    START_LOGIND(logind);
    const uid_t me = ::getuid();
    struct Case {
        const char* name;
        FakeLogind::Session session;
        bool served;
    };
    const Case cases[] = {
        {"the active local session on seat0", {me, true, false, QStringLiteral("seat0")}, true},
        {"an ssh login", {me, true, true, QString()}, false},
        {"a session on seat1", {me, true, false, QStringLiteral("seat1")}, false},
        {"a session in the background", {me, false, false, QStringLiteral("seat0")}, false},
        {"another user's session", {me + 1000, true, false, QStringLiteral("seat0")}, false},
    };
    int n = 0;
    for (const Case& c : cases)
        ASSERT_TRUE(logind.setSession(QStringLiteral("k%1").arg(n++), c.session));
    logind.setSession(QStringLiteral("locked"), {me, true, false, QStringLiteral("seat0")});
    logind.setLocked(QStringLiteral("locked"), true);
    InputServiceUnderTest service({logind.bedAction(), QStringLiteral("kbd:5:kbd50")}, std::nullopt,
                                  {}, {}, {logind.environment(), {}});
    if (!service.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(service.skipReason());
    ASSERT_TRUE(service.waitListening()) << service.output().constData();

    n = 0;
    for (const Case& c : cases) {
        ServiceClient client;
        ASSERT_TRUE(
            connectFrom(logind, QStringLiteral("k%1").arg(n++), client, service.socketPath()))
            << c.name;
        EXPECT_EQ(client.frames.front().type,
                  c.served ? inputd::Type::Hello : inputd::Type::Refused)
            << c.name;
    }
    ServiceClient locked;
    ASSERT_TRUE(connectFrom(logind, QStringLiteral("locked"), locked, service.socketPath()));
    EXPECT_EQ(locked.frames.front().type, inputd::Type::Refused) << "a locked session";
    // A program the user's service manager started, as GNOME and KDE start programs: it is
    // the user's graphical session's.
    for (const auto& [display, served] :
         {std::pair{QStringLiteral("k0"), true}, std::pair{QStringLiteral("k3"), false}}) {
        ServiceClient app;
        ASSERT_TRUE(logind.enterApp(me, display));
        ASSERT_TRUE(app.connect(service.socketPath()));
        waitUntil([&] { return !app.read() || !app.frames.empty(); }, 5000);
        logind.leave();
        ASSERT_FALSE(app.frames.empty());
        EXPECT_EQ(app.frames.front().type, served ? inputd::Type::Hello : inputd::Type::Refused)
            << "a program of the service manager, graphical session " << qPrintable(display);
    }
    // Not in any session at all (a cron job, a service).
    ServiceClient outside;
    ASSERT_TRUE(outside.connect(service.socketPath()));
    outside.readUntilQuiet(500, 5000);
    ASSERT_FALSE(outside.frames.empty());
    EXPECT_EQ(outside.frames.front().type, inputd::Type::Refused) << "no session";

    // The served one counts the keyboard.
    ServiceClient counting;
    ASSERT_TRUE(connectFrom(logind, QStringLiteral("k0"), counting, service.socketPath()));
    counting.readUntilQuiet(3000, 20000);
    EXPECT_EQ(counting.keys, 51u) << service.output().constData();
}

TEST(InputServiceSessions,
     AClientIsCutOffWhenItsSessionLeavesTheScreenAndGetsNothingOfTheMeantime) {
    START_LOGIND(logind);
    const uid_t me = ::getuid();
    struct Case {
        const char* name;
        std::function<void()> leave;
        std::function<void()> comeBack;
    };
    const FakeLogind::Session here{me, true, false, QStringLiteral("seat0")};
    const FakeLogind::Session away{me, false, false, QStringLiteral("seat0")};
    const FakeLogind::Session other{me + 1000, true, false, QStringLiteral("seat0")};
    const Case cases[] = {
        {"another user's session becomes the active one",
         [&] {
             logind.setSession(QStringLiteral("mine"), away);
             logind.setSession(QStringLiteral("theirs"), other);
         },
         [&] {
             logind.setSession(QStringLiteral("theirs"), {other.uid, false, false, other.seat});
             logind.setSession(QStringLiteral("mine"), here);
         }},
        {"the session is locked", [&] { logind.setLocked(QStringLiteral("mine"), true); },
         [&] {
             logind.setLocked(QStringLiteral("mine"), false);
         }},
        {"the session is logged out", [&] { logind.removeSession(QStringLiteral("mine")); },
         [&] {
             logind.setSession(QStringLiteral("mine"), here);
         }},
    };
    for (const Case& c : cases) {
        logind.setSession(QStringLiteral("mine"), here);
        logind.setLocked(QStringLiteral("mine"), false);
        // The keyboard is plugged in 3 s from now and types for about 4 s from 5 s on.
        InputServiceUnderTest service({logind.bedAction(), QStringLiteral("add@3:kbd:5:kbd50")},
                                      std::nullopt, {}, {}, {logind.environment(), {}});
        if (!service.skipReason().isEmpty())
            GTEST_SKIP() << qPrintable(service.skipReason());
        ASSERT_TRUE(service.waitListening()) << service.output().constData();
        ServiceClient client;
        ASSERT_TRUE(connectFrom(logind, QStringLiteral("mine"), client, service.socketPath()));
        ASSERT_EQ(client.frames.front().type, inputd::Type::Hello) << c.name;

        c.leave();
        client.readUntilQuiet(1500, 5000);
        EXPECT_TRUE(client.closed) << c.name;
        ASSERT_GE(client.frames.size(), 2u) << c.name;
        EXPECT_EQ(client.frames.back().type, inputd::Type::Refused) << c.name;

        // Typed meanwhile, then back at the screen: a new connection gets none of it.
        QElapsedTimer clock;
        clock.start();
        // The cut-off connection is read all the while: nothing more comes on it.
        waitUntil(
            [&] {
                client.read();
                return false;
            },
            9500);
        c.comeBack();
        ServiceClient again;
        ASSERT_TRUE(connectFrom(logind, QStringLiteral("mine"), again, service.socketPath()));
        EXPECT_EQ(again.frames.front().type, inputd::Type::Hello) << c.name;
        again.readUntilQuiet(2500, 5000);
        EXPECT_EQ(again.keys, 0u) << c.name << "\n" << service.output().constData();
        EXPECT_EQ(client.keys, 0u) << c.name;
    }
}

TEST(InputService, OutOfDescriptorsItRestsAndALateClientIsStillServed) {
    // Few descriptors, many idle connections of the one user it serves.
    const QStringList prlimit{QStringLiteral("prlimit"), QStringLiteral("--nofile=16"),
                              QStringLiteral("--")};
    START_SERVICE(service, first, {QStringLiteral("kbd:5:kbd50")}, ::getuid(), {}, {},
                  {{}, prlimit});
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = service.socketPath().toLocal8Bit();
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        idle.push_back(fd);
    }
    const auto cpuSeconds = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(service.servicePid()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1.0;
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
        return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
               double(::sysconf(_SC_CLK_TCK));
    };
    waitUntil([] { return false; }, 500);
    const double before = cpuSeconds();
    ASSERT_GE(before, 0);
    waitUntil([] { return false; }, 3000);
    const double used = cpuSeconds() - before;
    std::printf("inputd: %.2f s of CPU in 3 s with 40 idle connections and 16 descriptors\n", used);
    EXPECT_LT(used, 0.5) << service.output().constData(); // spinning would take about 3 s
    EXPECT_TRUE(service.output().contains("out of file descriptors"));
    for (int fd : idle)
        ::close(fd);
    first.readUntilQuiet(300, 2000);
    ServiceClient late;
    ASSERT_TRUE(late.connect(service.socketPath()));
    ASSERT_TRUE(waitUntil([&] { return !late.read() || !late.frames.empty(); }, 8000));
    ASSERT_FALSE(late.frames.empty());
    EXPECT_EQ(late.frames.front().type, inputd::Type::Hello) << service.output().constData();
}
