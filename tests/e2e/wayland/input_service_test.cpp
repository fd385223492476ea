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
    // At most ten frames a second while input arrives (the letters come every 40 ms). The
    // client reads every 20 ms, so single gaps are measured that much short.
    const auto& t = client.frameTimesMs;
    ASSERT_GE(t.size(), 5u);
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_GE(t[i] - t[i - 1], 60);
    EXPECT_GE(double(t.back() - t.front()) / double(t.size() - 1), 95);
}

TEST(InputService, WheelClicksAndAHiResWheelCountAsOnX11AndMotionIsTravel) {
    // 20 motion frames of (5, 3); three wheel clicks; a hi-res wheel's four quarter clicks.
    START_SERVICE(service, client, {QStringLiteral("mouse:6:mouse")}, ::getuid());
    client.readUntilQuiet(2500, 20000);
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
    client.readUntilQuiet(3000, 20000);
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
