// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <memory>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// Starts the service among `devices` and a client of it; skips where the bed cannot run.
// The devices' recordings and their plugging in and out start once the service has answered
// the client (a service still starting up would race them).
#define START_SERVICE(service, client, ...)                                                        \
    InputServiceUnderTest service(InputServiceUnderTest::WaitForGo{}, __VA_ARGS__);                \
    if (!service.skipReason().isEmpty())                                                           \
        GTEST_SKIP() << qPrintable(service.skipReason());                                          \
    const bool listening = service.waitListening();                                                \
    if (!service.skipReason().isEmpty())                                                           \
        GTEST_SKIP() << qPrintable(service.skipReason());                                          \
    ASSERT_TRUE(listening) << service.output().constData();                                        \
    ServiceClient client;                                                                          \
    ASSERT_TRUE(client.connect(service.socketPath()));                                             \
    ASSERT_TRUE(waitUntil([&] { return !client.read() || !client.frames.empty(); }, 10000))        \
        << service.output().constData();                                                           \
    service.go();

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
    // does not: each gets what it understands. The mouse is plugged in after 2 s, when both
    // count (the second connects a second after the first, and each counts from the next
    // whole second on).
    START_SERVICE(service, client, {QStringLiteral("add@2:mouse:6:mouse")}, ::getuid());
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
    // This test failed now and then (0 of more than 5 keys counted) through a race in the
    // device bed, not in the service: the bed played the recording and ran its unplugging
    // timer from its own start, and umockdev plays a recording from when it is loaded, open
    // or not. The letters before the unplugging (2 s to 3 s) thus fell into the service's
    // start-up whenever starting (exec under the preload, libinput's enumeration of the
    // devices) and answering the client took long, and were read before the client was
    // accepted or not at all: with the service started 3 s late, 4 of 51 letters of the
    // plain keyboard arrived. START_SERVICE now has the bed start its recordings and timers
    // once the service answered the client.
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
    InputServiceUnderTest service(InputServiceUnderTest::WaitForGo{},
                                  {logind.bedAction(), QStringLiteral("kbd:5:kbd50")}, std::nullopt,
                                  {}, {}, {logind.environment(), {}});
    if (!service.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(service.skipReason());
    ASSERT_TRUE(service.waitListening()) << service.output().constData();
    // The served one, connected first (the service takes a user's connections a second
    // apart, and the keyboard types from 2 s on), counts the keyboard.
    ServiceClient counting;
    ASSERT_TRUE(connectFrom(logind, QStringLiteral("k0"), counting, service.socketPath()));
    service.go();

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

    counting.readUntilQuiet(3000, 20000);
    EXPECT_EQ(counting.keys, 51u) << service.output().constData();
}

TEST(InputServiceSessions, AnotherSessionChangingSeveralTimesASecondCostsThisOneNothing) {
    // Another user's session in the background changes six times a second (its file
    // rewritten, its lock toggled, as logind does for logins, idle hints, lockers) while
    // this session types: every key arrives.
    START_LOGIND(logind);
    const uid_t me = ::getuid();
    const FakeLogind::Session here{me, true, false, QStringLiteral("seat0")};
    ASSERT_TRUE(logind.setSession(QStringLiteral("mine"), here));
    ASSERT_TRUE(logind.setSession(QStringLiteral("theirs"),
                                  {me + 1000, false, false, QStringLiteral("seat0")}));
    InputServiceUnderTest service(InputServiceUnderTest::WaitForGo{},
                                  {logind.bedAction(), QStringLiteral("add@2:kbd:5:kbd50")},
                                  std::nullopt, {}, {}, {logind.environment(), {}});
    if (!service.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(service.skipReason());
    ASSERT_TRUE(service.waitListening()) << service.output().constData();
    ServiceClient client;
    ASSERT_TRUE(connectFrom(logind, QStringLiteral("mine"), client, service.socketPath()));
    ASSERT_EQ(client.frames.front().type, inputd::Type::Hello);
    service.go();
    // The keyboard types from 4 s to 6 s after the start, and holds a key to 8 s.
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    while (clock.elapsed() < 9000) {
        const bool odd = changes % 2 == 1;
        if (changes % 3 == 0)
            logind.setLocked(QStringLiteral("theirs"), odd);
        else
            logind.setSession(QStringLiteral("theirs"),
                              {me + 1000, false, odd, odd ? QString() : QStringLiteral("seat0")});
        ++changes;
        client.read();
        waitUntil([] { return false; }, 160);
    }
    client.readUntilQuiet(2500, 10000);
    std::printf("inputd: %d changes of another session in 9 s; %u of 51 keys arrived\n", changes,
                client.keys);
    EXPECT_FALSE(client.closed);
    EXPECT_EQ(client.keys, 51u) << service.output().constData();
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
        InputServiceUnderTest service(InputServiceUnderTest::WaitForGo{},
                                      {logind.bedAction(), QStringLiteral("add@3:kbd:5:kbd50")},
                                      std::nullopt, {}, {}, {logind.environment(), {}});
        if (!service.skipReason().isEmpty())
            GTEST_SKIP() << qPrintable(service.skipReason());
        ASSERT_TRUE(service.waitListening()) << service.output().constData();
        ServiceClient client;
        ASSERT_TRUE(connectFrom(logind, QStringLiteral("mine"), client, service.socketPath()))
            << c.name << "\n"
            << service.output().constData();
        ASSERT_EQ(client.frames.front().type, inputd::Type::Hello) << c.name;
        service.go();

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

namespace {

// The service's CPU time so far, in seconds (-1 when it cannot be read).
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           double(::sysconf(_SC_CLK_TCK));
}

// A child process of user `uid` running `body` (its exit code the child's), ended by the
// destructor if still running.
class Child {
public:
    Child(uid_t uid, const std::function<int()>& body) {
        m_pid = ::fork();
        if (m_pid == 0) {
            if (uid != ::getuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(10);
            ::_exit(body());
        }
    }
    ~Child() { wait(); }
    int wait() {
        if (m_pid <= 0)
            return m_status;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }

private:
    pid_t m_pid = 0;
    int m_status = -1;
};

int rawConnect(const QByteArray& path, bool nonBlocking) {
    const int fd =
        ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

qint64 nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void sleepUntilMs(qint64 at) {
    while (nowMs() < at)
        ::usleep(useconds_t(std::min<qint64>(at - nowMs(), 50) * 1000));
}

} // namespace

TEST(InputService, OutOfDescriptorsItRestsAndALateClientIsStillServed) {
    START_SERVICE(service, first, {QStringLiteral("kbd:5:kbd50")}, ::getuid());
    ASSERT_TRUE(waitUntil([&] { return !first.read() || !first.frames.empty(); }, 8000));
    // The service may open no descriptor more (its limit lowered to what it has open), and
    // another user holds 40 connections waiting in its queue.
    const qint64 pid = service.servicePid();
    const auto setLimit = [pid](qint64 n) {
        QProcess prlimit;
        prlimit.start(QStringLiteral("prlimit"), {QStringLiteral("--pid"), QString::number(pid),
                                                  QStringLiteral("--nofile=%1:1024").arg(n)});
        return prlimit.waitForFinished(10000) && prlimit.exitCode() == 0;
    };
    const qint64 open = QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                            .size();
    ASSERT_GT(open, 0);
    if (!setLimit(open))
        GTEST_SKIP() << "prlimit cannot change the service's limit here";
    const QByteArray path = service.socketPath().toLocal8Bit();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    Child idle(65534, [&] {
        std::vector<int> fds;
        for (int i = 0; i < 40; ++i)
            fds.push_back(rawConnect(path, true));
        [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
        ::pause();
        return 0;
    });
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    waitUntil([] { return false; }, 500);
    const double before = cpuSeconds(pid);
    ASSERT_GE(before, 0);
    waitUntil([] { return false; }, 3000);
    const double used = cpuSeconds(pid) - before;
    const QByteArray output = service.output();
    std::printf("inputd: %.2f s of CPU in 3 s with 40 connections queued and no descriptor "
                "left; \"out of file descriptors\" logged %lld times\n",
                used, static_cast<long long>(output.count("out of file descriptors")));
    EXPECT_LT(used, 0.5) << output.constData(); // spinning would take about 3 s
    EXPECT_EQ(output.count("out of file descriptors"), 1) << output.constData();
    idle.wait();
    ASSERT_TRUE(setLimit(128));
    ServiceClient late;
    ASSERT_TRUE(late.connect(service.socketPath()));
    ASSERT_TRUE(waitUntil([&] { return !late.read() || !late.frames.empty(); }, 8000));
    ASSERT_FALSE(late.frames.empty());
    EXPECT_EQ(late.frames.front().type, inputd::Type::Hello) << service.output().constData();
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(InputService, ConnectionsOpenedAtFractionsOfASecondLearnNothingOfTheTyping) {
    // 50 letters from 2 s to 4 s, a key held from then to 6 s; one client connected all
    // along, and short-lived ones, each opened at another eighth of a second and closed
    // 150 ms after the next whole second.
    START_SERVICE(service, client, {QStringLiteral("kbd:5:kbd50")}, ::getuid());
    std::vector<std::unique_ptr<ServiceClient>> probes;
    const qint64 start = (nowMs() / 1000 + 1) * 1000;
    for (int k = 1; k <= 7; ++k) {
        const qint64 second = start + k * 1000;
        sleepUntilMs(second + k * 125);
        auto probe = std::make_unique<ServiceClient>();
        ASSERT_TRUE(probe->connect(service.socketPath()));
        sleepUntilMs(second + 1000 + 150);
        probe->read();
        probe->close();
        probes.push_back(std::move(probe));
        client.read();
    }
    client.readUntilQuiet(3000, 20000);
    EXPECT_EQ(client.keys, 51u) << service.output().constData();
    for (std::size_t i = 0; i < probes.size(); ++i) {
        ASSERT_FALSE(probes[i]->frames.empty()) << "probe " << i + 1;
        EXPECT_EQ(probes[i]->frames.front().type, inputd::Type::Hello) << "probe " << i + 1;
        EXPECT_TRUE(probes[i]->frameTimesMs.empty())
            << "probe " << i + 1 << " opened at " << i + 1 << "/8 of a second learnt "
            << probes[i]->keys << " keys";
    }
}

TEST(InputService, FloodsOfConnectionsAndMessagesCostLittleAndAClientKeepsItsFrames) {
    // Irregular typing for about 9 s; meanwhile another user connects and closes in a loop,
    // and a program of the served user floods valid messages, connecting again whenever it
    // is closed.
    START_SERVICE(service, client, {QStringLiteral("kbd:5:kbd_irregular")}, ::getuid());
    ASSERT_TRUE(waitUntil([&] { return !client.read() || !client.frames.empty(); }, 8000));
    const qint64 pid = service.servicePid();
    const QByteArray path = service.socketPath().toLocal8Bit();
    const double before = cpuSeconds(pid);
    ASSERT_GE(before, 0);
    QElapsedTimer flood;
    flood.start();
    constexpr int kFloodMs = 8000;
    Child connector(65534, [&] {
        while (flood.elapsed() < kFloodMs) {
            const int fd = rawConnect(path, false);
            if (fd >= 0)
                ::close(fd);
        }
        return 0;
    });
    Child talker(::getuid(), [&] {
        const inputd::Bytes screen = inputd::encode({inputd::Type::Screen, 0, 1920, 1080});
        std::vector<unsigned char> many;
        for (int i = 0; i < 128; ++i)
            many.insert(many.end(), screen.begin(), screen.end());
        while (flood.elapsed() < kFloodMs) {
            const int fd = rawConnect(path, false);
            while (fd >= 0 && ::send(fd, many.data(), many.size(), MSG_NOSIGNAL) > 0) {
            }
            if (fd >= 0)
                ::close(fd);
        }
        return 0;
    });
    while (flood.elapsed() < kFloodMs + 200)
        client.readUntilQuiet(100, 200);
    const double used = cpuSeconds(pid) - before;
    connector.wait();
    talker.wait();
    client.readUntilQuiet(3500, 20000);
    // Late by: how long after its whole second each frame was read (the service sends on
    // whole seconds of this clock).
    qint64 latest = 0;
    for (qint64 t : client.frameTimesMs)
        latest = std::max(latest, t % 1000);
    std::printf("inputd: %.2f s of CPU in %.1f s of connect and message floods; the client's "
                "%zu frames read at most %lld ms after their second\n",
                used, kFloodMs / 1000.0, client.frameTimesMs.size(),
                static_cast<long long>(latest));
    EXPECT_FALSE(client.closed);
    EXPECT_EQ(client.keys, 20u) << service.output().constData();
    expectAtMostOneFrameEachSecond(client.frameTimesMs);
    // The log stays short however long the floods last.
    EXPECT_LT(service.output().count('\n'), 40) << service.output().constData();
}
