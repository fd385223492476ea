// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputd/Aggregator.h"
#include "inputd/PeerProcess.h"
#include "inputd/Protocol.h"
#include "inputd/RateLimitedLog.h"
#include "inputd/SendSchedule.h"
#include "inputd/Server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kelpling::inputd;

TEST(InputdProtocol, FramesRoundTripAndAreThirtyTwoBytesLittleEndian) {
    // Entries with four values leave the clicks at 0. The last entry sits on each limit at once,
    // which shows that the limits themselves are still accepted.
    const Frame frames[] = {
        {Type::Hello, 0, 0, 0},
        {Type::Counts, 7, 812.5, 3.25},
        {Type::Counts, 7, 812.5, 3.25, 9},
        {Type::Refused, 0, 0, 0},
        {Type::Screen, 0, 2560, 1440},
        {Type::Clicks, 0, 0, 0},
        {Type::Counts, kMaxKeys, kMaxTravel, kMaxScroll, kMaxClicks},
    };
    for (const Frame& f : frames) {
        const Bytes b = encode(f);
        ASSERT_EQ(b.size(), 32u);
        // The layout as these tests use it: four bytes of magic, the version at 4, the type at 5,
        // a reserved byte at 6, keys from 8, clicks from 12, travel from 16 and scroll from 24.
        EXPECT_EQ(std::memcmp(b.data(), "KLPI", 4), 0);
        EXPECT_EQ(b[4], 1);
        EXPECT_EQ(decode(b.data()), f);
    }
    // Four different bytes, so a wrong byte order cannot go unnoticed: the lowest, 0x04, has to
    // come first.
    const Bytes counts = encode({Type::Counts, 0x01020304, 0, 0});
    EXPECT_EQ(counts[8], 0x04);
    EXPECT_EQ(counts[11], 0x01);
    // Without clicks, bytes 12 to 15 stay 0: the frame a reader from before clicks takes.
    EXPECT_EQ(std::vector<unsigned char>(counts.begin() + 12, counts.begin() + 16),
              std::vector<unsigned char>(4, 0));
    const Bytes clicks = encode({Type::Counts, 0, 0, 0, 0x0102});
    EXPECT_EQ(clicks[12], 0x02);
    EXPECT_EQ(clicks[13], 0x01);
}

TEST(InputdProtocol, AnythingElseIsRejectedWithAReason) {
    struct Case {
        const char* name;
        void (*spoil)(Bytes&);
    };
    const auto setDouble = [](Bytes& b, int at, double d) {
        std::memcpy(b.data() + at, &d, 8);
    };
    // Static so that the lambdas below can use it without capturing it. A lambda with a capture
    // would not convert to the plain function pointer in Case.
    static auto set = setDouble;
    const Case cases[] = {
        {"magic",
         [](Bytes& b) {
             b[0] = 'X';
         }},
        {"version 2",
         [](Bytes& b) {
             b[4] = 2;
         }},
        {"version 0",
         [](Bytes& b) {
             b[4] = 0;
         }},
        {"type 0",
         [](Bytes& b) {
             b[5] = 0;
         }},
        {"type 9",
         [](Bytes& b) {
             b[5] = 9;
         }},
        {"reserved byte 6",
         [](Bytes& b) {
             b[6] = 1;
         }},
        {"clicks above the limit",
         [](Bytes& b) {
             // The second byte of the clicks, which makes them 0xFF00, or 65280.
             b[13] = 0xFF;
         }},
        {"keys above the limit",
         [](Bytes& b) {
             // Makes the key count 65535.
             b[8] = 0xFF, b[9] = 0xFF;
         }},
        {"negative travel",
         [](Bytes& b) {
             set(b, 16, -1);
         }},
        {"travel not a number",
         [](Bytes& b) {
             set(b, 16, std::nan(""));
         }},
        {"infinite scroll",
         [](Bytes& b) {
             set(b, 24, std::numeric_limits<double>::infinity());
         }},
        {"absurd scroll",
         [](Bytes& b) {
             set(b, 24, 1e300);
         }},
        {"counts in a hello",
         [](Bytes& b) {
             // Only the type changes. The 5 keys, 10 points and 1 unit of the original frame stay
             // in and are what makes it invalid.
             b[5] = 1;
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a frame that decodes, so the rejection can only come from the one
        // thing that was spoiled.
        Bytes b = encode({Type::Counts, 5, 10, 1});
        c.spoil(b);
        std::string error;
        EXPECT_FALSE(decode(b.data(), &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Clicks only ever in a counts frame.
    for (const Type type : {Type::Hello, Type::Refused, Type::Screen, Type::Clicks}) {
        Bytes b = encode({type, 0, 0, 0});
        // The lowest byte of the clicks, so this is a single click in a frame that may not carry
        // any.
        b[12] = 1;
        EXPECT_FALSE(decode(b.data())) << int(type);
    }
}

TEST(InputdAggregator, KeyPressesWithoutModifiersTravelAndScrollUnits) {
    Aggregator a;
    EXPECT_FALSE(a.hasPending());
    // Shift + A, Ctrl + Alt + T: one press each; Caps Lock and Super alone: none.
    for (std::uint32_t code : {42u, 30u, 29u, 56u, 20u, 58u, 125u})
        a.keyPressed(code);
    a.pointerMoved(3, 4);
    a.pointerMoved(-6, 8);
    a.wheel(0, -120);       // one click down
    a.wheel(0, 60);         // half a click of a hi-res wheel
    a.wheel(-120, 0);       // one click left
    a.fingerScroll(0, -30); // 30 points of finger scrolling: two units
    a.buttonPressed();
    a.buttonPressed();
    ASSERT_TRUE(a.hasPending());
    const Frame f = a.take();
    EXPECT_EQ(f.type, Type::Counts);
    EXPECT_EQ(f.keys, 2u);
    EXPECT_EQ(f.clicks, 2u);
    // The lengths of the two moves, 5 and 10. Their directions differ, so adding the vectors first
    // would give a smaller number.
    EXPECT_DOUBLE_EQ(f.travel, 15);
    // 120 wheel steps make one unit and 15 points of finger scrolling make one, whatever the
    // direction: 4.5 in total.
    EXPECT_DOUBLE_EQ(f.scroll, 1 + 0.5 + 1 + 2);
    EXPECT_FALSE(a.hasPending());
    // Taking again without new input is allowed and gives a frame of zeros.
    EXPECT_EQ(a.take(), (Frame{Type::Counts, 0, 0, 0}));
}

TEST(InputdAggregator, AbsoluteDevicesCountTheWayBetweenPositionsNotTheFirstPlace) {
    Aggregator a;
    // Only the addresses matter, as keys that tell the devices apart; the values are not used.
    int tablet = 0, other = 0;
    a.pointerAt(&tablet, 100, 100); // the first place of a stroke: no travel
    EXPECT_FALSE(a.hasPending());
    a.pointerAt(&tablet, 130, 140);
    a.pointerAt(&other, 900, 900); // another device's own first place
    a.pointerAt(&other, 900, 910);
    a.pointerLifted(&tablet);
    a.pointerAt(&tablet, 500, 500); // lifted and set down elsewhere: a new stroke
    // 50 is the way from (100, 100) to (130, 140) and 10 is the other device's move. Positions are
    // kept per device and forgotten on lifting, so neither the change of device nor the new stroke
    // adds a jump.
    EXPECT_DOUBLE_EQ(a.take().travel, 50 + 10);
}

TEST(InputdAggregator, NothingOverflowsOrTurnsIntoNotANumber) {
    Aggregator a;
    // Ten rounds past the key limit. The counters have to stop at their maximum instead of
    // wrapping round or growing into a value that decode() rejects.
    for (std::uint32_t i = 0; i < kMaxKeys + 10; ++i) {
        a.keyPressed(30);
        a.buttonPressed();
    }
    a.pointerMoved(std::numeric_limits<double>::infinity(), 0);
    a.pointerMoved(std::nan(""), 1);
    // The diagonal is longer than kMaxTravel, so the sum has to be cut to the limit. A NaN let in
    // by the call before would have stuck in the sum and survived this.
    a.pointerMoved(kMaxTravel, kMaxTravel);
    a.wheel(std::nan(""), 0);
    const Frame f = a.take();
    EXPECT_EQ(f.keys, kMaxKeys);
    EXPECT_EQ(f.clicks, kMaxClicks);
    EXPECT_DOUBLE_EQ(f.travel, kMaxTravel);
    EXPECT_EQ(f.scroll, 0);
    EXPECT_TRUE(decode(encode(f).data()).has_value()); // always a frame the reader takes
}

namespace {
using std::chrono::milliseconds;
using Time = SendSchedule::Time;

// The time is the grid point the timer was armed for, even when it fired late.
struct Sent {
    Time at;
    int keys;
};

// The service's loop, on a clock of the test's own: key presses at `presses`; the timer
// fires at the grid point it was armed for, `lateBy` after it (a busy machine).
std::vector<Sent> run(const std::vector<Time>& presses, Time lateBy = {}) {
    SendSchedule schedule;
    std::vector<Sent> sent;
    int pending = 0;
    const auto fireUntil = [&](Time now) {
        // A timer due exactly at the time of a press fires first, so that press belongs to the
        // next frame.
        if (schedule.armedAt() && *schedule.armedAt() + lateBy <= now) {
            sent.push_back({*schedule.armedAt(), pending});
            pending = 0;
            schedule.fired();
        }
    };
    for (Time t : presses) {
        fireUntil(t);
        ++pending;
        // Called for each press, but while a send is already armed further presses only join it;
        // the burst case depends on that.
        schedule.counted(t);
    }
    // Lets the last armed timer fire. Without it the counts of the final period would be missing
    // from the result.
    fireUntil(Time::max());
    return sent;
}
} // namespace

TEST(InputdSendSchedule, CountsGoOutOnGridPointsWhateverTheKeyTimes) {
    const auto ms = [](long long v) {
        return Time(milliseconds(v));
    };
    struct Case {
        const char* name;
        std::vector<Time> presses;
        std::size_t frames;
    };
    const Case cases[] = {
        {"one press", {ms(123'456)}, 1},
        {"a press on a grid point", {ms(5'000)}, 1},
        {"a burst of 20 within 80 ms",
         [&] {
             std::vector<Time> v;
             // The last press is at 7976 ms, still before the grid point at 8000.
             for (int i = 0; i < 20; ++i)
                 v.push_back(ms(7'900) + ms(4 * i));
             return v;
         }(),
         1},
        {"typing at irregular gaps",
         {ms(1'000'100), ms(1'000'356), ms(1'000'671), ms(1'000'977), ms(1'001'105), ms(1'001'281),
          ms(1'003'999), ms(1'004'000), ms(1'004'001)},
         4},
        {"single presses minutes apart", {ms(10), ms(60'010), ms(180'999)}, 3},
    };
    // Being 350 ms late merges frames. In the typing case the timer for 1001000 fires at 1001350,
    // so the presses at 1001105 and 1001281 still go into its frame. The number of frames is
    // therefore checked only without delay, while grid, spacing and totals hold in both runs.
    for (const Time late : {Time{}, Time(milliseconds(350))}) {
        for (const Case& c : cases) {
            const auto sent = run(c.presses, late);
            // A late timer takes what came after its grid point into that frame.
            if (late == Time{}) {
                ASSERT_EQ(sent.size(), c.frames) << c.name;
            }
            int keys = 0;
            for (std::size_t i = 0; i < sent.size(); ++i) {
                EXPECT_EQ(sent[i].at % SendSchedule::kPeriod, Time{}) << c.name;
                if (i > 0) { // never two in one period
                    EXPECT_GE(sent[i].at - sent[i - 1].at, SendSchedule::kPeriod) << c.name;
                }
                keys += sent[i].keys;
            }
            // No press may be lost or sent twice, however the presses are spread over the frames.
            EXPECT_EQ(keys, int(c.presses.size())) << c.name;
            // Each press goes out at the first grid point after it.
            for (Time t : late == Time{} ? c.presses : std::vector<Time>{}) {
                // Integer division rounds down, so this is the grid point strictly after the
                // press: 4999 goes out at 5000, but 5000 itself at 6000.
                const Time due = (t / SendSchedule::kPeriod + 1) * SendSchedule::kPeriod;
                EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [due](const Sent& s) {
                    return s.at == due;
                })) << c.name;
            }
        }
    }
    // Shifting every press within its period changes nothing that is sent.
    EXPECT_EQ(run({ms(2'001), ms(2'002), ms(4'500)}).size(), 2u);
    // Both runs send two keys at 3000 and one at 5000. What goes out thus reveals in which period
    // a key was pressed, but not when within it.
    const auto a = run({ms(2'001), ms(2'002), ms(4'500)});
    const auto b = run({ms(2'900), ms(2'999), ms(4'001)});
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].at, b[i].at);
        EXPECT_EQ(a[i].keys, b[i].keys);
    }
    // The period is never below a second.
    EXPECT_EQ(SendSchedule(milliseconds(100)).period(), SendSchedule::kPeriod);
}

namespace {
using Clock = Server::Clock;
using std::chrono::milliseconds;

// A time on the service's clock: `ms` after a whole second, far from zero.
Clock::time_point at(long long ms) {
    return Clock::time_point(std::chrono::seconds(5000) + milliseconds(ms));
}

// A listening socket in a folder of its own, and the test process as the clients of one
// user a Server serves (the policy's --allow-uid form: no logind needed; `allowed` another
// uid stands for a session that is not this user's turn, locked or switched away).
class ServerBed {
public:
    explicit ServerBed(uid_t allowed = ::getuid()) {
        char folder[] = "/tmp/inputd-test-XXXXXX";
        m_folder = ::mkdtemp(folder);
        m_path = m_folder + "/inputd.sock";
        std::string error;
        const int fd = Server::listenOn(m_path, &error);
        EXPECT_GE(fd, 0) << error;
        server = std::make_unique<Server>(fd, PeerPolicy(allowed));
        m_listenFd = fd;
    }
    ~ServerBed() {
        server.reset();
        ::close(m_listenFd);
        for (int fd : m_fds)
            ::close(fd);
        ::unlink(m_path.c_str());
        ::rmdir(m_folder.c_str());
    }
    const std::string& path() const { return m_path; }

    // A client connected (queued until acceptPending()).
    int connect() {
        // Never waits: a full queue is a test's fault, not a reason to hang.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        m_fds.push_back(fd);
        return fd;
    }
    // The frames waiting for `fd`; `closed` set when the server closed it.
    static std::vector<Frame> frames(int fd, bool* closed = nullptr) {
        std::vector<Frame> out;
        unsigned char bytes[kFrameSize];
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0) {
            const ssize_t n = ::recv(fd, bytes, sizeof bytes, MSG_WAITALL);
            if (n != ssize_t(sizeof bytes)) {
                if (closed)
                    *closed = true;
                break;
            }
            if (const auto f = decode(bytes))
                out.push_back(*f);
        }
        return out;
    }
    static void sendFrames(int fd, Type type, int n) {
        const Bytes bytes = encode(Frame{type, 0, 0, 0});
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // Reads from every client, as the service's loop does when they are ready.
    void readAll(Clock::time_point now) {
        for (int fd : server->clientFds())
            server->readFrom(fd, now, [](double, double) {});
    }

    std::unique_ptr<Server> server;

private:
    std::string m_folder, m_path;
    int m_listenFd = -1;
    std::vector<int> m_fds;
};

Frame keys(std::uint32_t n, std::uint32_t clicks = 0) {
    return Frame{Type::Counts, n, 0, 0, clicks};
}
} // namespace

TEST(InputdServer, AClientCountsFromTheNextWholeSecondAndHasClicksFromTheOneAfterItAsked) {
    ServerBed bed;
    const int client = bed.connect();
    bed.server->acceptPending(at(300));
    auto got = ServerBed::frames(client);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, Type::Hello);
    // The rest of the second it was accepted in is nobody's business of it.
    bed.server->counted(keys(5, 1), at(600));
    EXPECT_FALSE(bed.server->hasPendingCounts());
    bed.server->counted(keys(2, 1), at(1000));
    // It asks for clicks mid-second: they come from the next whole second on.
    ServerBed::sendFrames(client, Type::Clicks, 1);
    bed.readAll(at(1400));
    bed.server->counted(keys(3, 4), at(1500));
    bed.server->flush(at(2000));
    bed.server->counted(keys(1, 2), at(2000));
    bed.server->counted(keys(1, 3), at(2999));
    bed.server->flush(at(3000));
    got = ServerBed::frames(client);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], keys(5, 0)); // the whole second from 1000
    EXPECT_EQ(got[1], keys(2, 5)); // the whole second from 2000, clicks included
}

TEST(InputdServer, AUserOpensOneConnectionASecondAndIsBackedOffAfterRepeatedRefusals) {
    ServerBed bed;
    const auto firstAnswer = [](int fd) {
        const auto got = ServerBed::frames(fd);
        return got.empty() ? Type::Counts : got.front().type;
    };
    const int a = bed.connect();
    bed.server->acceptPending(at(100));
    EXPECT_EQ(firstAnswer(a), Type::Hello);
    const int tooSoon = bed.connect();
    bed.server->acceptPending(at(900));
    EXPECT_EQ(firstAnswer(tooSoon), Type::Refused);
    const int next = bed.connect();
    bed.server->acceptPending(at(1100));
    EXPECT_EQ(firstAnswer(next), Type::Hello);
    // A loop of connections: each refused before any look-up; after a few the user is backed
    // off, and a connection a second later is refused all the same.
    long long t = 1200;
    for (unsigned i = 0; i < Server::kRefusalsBeforeBackOff; ++i, t += 50) {
        const int fd = bed.connect();
        bed.server->acceptPending(at(t));
        EXPECT_EQ(firstAnswer(fd), Type::Refused);
    }
    const int backedOff = bed.connect();
    bed.server->acceptPending(at(2600));
    EXPECT_EQ(firstAnswer(backedOff), Type::Refused);
    // The back-off ends; the connection after it is served.
    const long long end = t + std::chrono::milliseconds(Server::kFirstBackOff).count();
    const int later = bed.connect();
    bed.server->acceptPending(at(end + 10));
    EXPECT_EQ(firstAnswer(later), Type::Hello);
    EXPECT_TRUE(bed.server->isListening(at(end + 10), nullptr));
}

TEST(InputdServer, AProgramRetryingThroughALongLockIsServedAsSoonAsItsSessionIsBack) {
    // Kelpling's client retries every ten seconds while refused (a little early, by its
    // coarse timer). However long the lock lasted (up to ten minutes, unlocked after each of
    // its retries in turn), the first connection after it is served.
    constexpr long long kRetryMs = 9900;
    for (long long lockedMs = kRetryMs; lockedMs <= 10 * 60 * 1000; lockedMs += kRetryMs) {
        ServerBed bed(::getuid() + 1); // not this user's session
        long long t = 0;
        for (; t < lockedMs; t += kRetryMs) {
            const int fd = bed.connect();
            bed.server->acceptPending(at(t));
            const auto got = ServerBed::frames(fd);
            ASSERT_EQ(got.size(), 1u);
            ASSERT_EQ(got[0].type, Type::Refused);
        }
        bed.server->policy() = PeerPolicy(::getuid()); // unlocked
        const int fd = bed.connect();
        bed.server->acceptPending(at(t));
        const auto got = ServerBed::frames(fd);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].type, Type::Hello) << "locked for " << lockedMs << " ms";
    }
}

TEST(InputdServer, AFloodOfRefusalsRestsTheListeningSocketForAMoment) {
    ServerBed bed;
    // Connections come faster than a second each: every one after the first is refused,
    // kMaxAcceptsPerPass a pass, until the listening socket rests.
    long long t = 10;
    for (unsigned made = 0; made < Server::kMaxRefusalsPerSecond + 2; ++t) {
        for (int i = 0; i < Server::kMaxAcceptsPerPass; ++i, ++made)
            bed.connect();
        bed.server->acceptPending(at(t));
    }
    Clock::time_point wake;
    EXPECT_FALSE(bed.server->isListening(at(t), &wake));
    EXPECT_LE(wake, at(t) + Server::kFloodPause);
    EXPECT_TRUE(bed.server->isListening(wake, nullptr));
}

TEST(InputdServer, AClientSendingTooManyMessagesOrHalfAMessageForLongIsClosed) {
    ServerBed bed;
    struct Case {
        const char* name;
        int frames;     // whole messages sent at once
        int extraBytes; // a partial one after them
        long long readAt, expireAt;
        bool closed;
    };
    const Case cases[] = {
        {"a few messages", int(Server::kMaxRequestsPerSecond), 0, 100, 9000, false},
        {"more than a few in a second", int(Server::kMaxRequestsPerSecond) + 1, 0, 100, 100, true},
        {"half a message, a moment", 0, 10, 100, 2900, false},
        {"half a message, for seconds", 0, 10, 100, 3100, true},
    };
    long long t = 0;
    for (const Case& c : cases) {
        t += 10000; // one connection a second, and the last one's time passed
        const int fd = bed.connect();
        bed.server->acceptPending(at(t));
        ServerBed::frames(fd);
        ServerBed::sendFrames(fd, Type::Screen, c.frames);
        if (c.extraBytes > 0) {
            const Bytes bytes = encode(Frame{Type::Screen, 0, 0, 0});
            ASSERT_EQ(::send(fd, bytes.data(), std::size_t(c.extraBytes), 0), c.extraBytes);
        }
        bed.readAll(at(t + c.readAt));
        if (c.extraBytes > 0) {
            EXPECT_EQ(bed.server->nextDeadline(), at(t + c.readAt) + Server::kPartialFrameTimeout)
                << c.name;
        }
        bed.server->expire(at(t + c.expireAt));
        bool closed = false;
        ServerBed::frames(fd, &closed);
        EXPECT_EQ(closed, c.closed) << c.name;
        if (closed)
            continue;
        // One left open still gets its counts.
        bed.server->counted(keys(1), at(t + 5000));
        bed.server->flush(at(t + 6000));
        EXPECT_EQ(ServerBed::frames(fd).size(), 1u) << c.name;
        ::shutdown(fd, SHUT_RDWR);
        bed.readAll(at(t + 6000));
    }
}

TEST(InputdRateLimitedLog, ALineOfAKindAtMostEveryTenSecondsSayingHowManyWereHeldBack) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&text, &size);
    {
        RateLimitedLog log(memory);
        EXPECT_TRUE(log.write("fds", at(0), "out of file descriptors"));
        EXPECT_FALSE(log.write("fds", at(1000), "out of file descriptors"));
        EXPECT_TRUE(log.write("other", at(1000), "refused %d", 7));
        EXPECT_FALSE(log.write("fds", at(9999), "out of file descriptors"));
        EXPECT_TRUE(log.write("fds", at(10000), "out of file descriptors"));
    }
    std::fclose(memory);
    EXPECT_STREQ(text, "kelpling-inputd: out of file descriptors\n"
                       "kelpling-inputd: refused 7\n"
                       "kelpling-inputd: out of file descriptors (2 more like it since the "
                       "last)\n");
    std::free(text);
}

TEST(InputdPeerProcess, ALookUpCountsOnlyWhileThePeerThatConnectedLives) {
    ServerBed bed; // for its listening socket only
    const int listenFd = bed.server->listenFd();
    const auto acceptOne = [&] {
        pollfd p{listenFd, POLLIN, 0};
        ::poll(&p, 1, 5000);
        return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    };
    for (const auto mode :
         {PeerProcess::Mode::PidfdWhereOffered, PeerProcess::Mode::StartTimeOnly}) {
        const char* name = mode == PeerProcess::Mode::StartTimeOnly ? "start time" : "pidfd";
        // This process: there before and after.
        bed.connect();
        int fd = acceptOne();
        {
            const auto self = PeerProcess::of(fd, mode);
            ASSERT_TRUE(self.has_value()) << name;
            EXPECT_EQ(self->pid(), ::getpid()) << name;
            EXPECT_TRUE(self->stillThere()) << name;
        }
        ::close(fd);
        // A child that connects and waits to be told to go: held while it lives, gone after.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(go[1]);
            const int c = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, bed.path().c_str(), bed.path().size() + 1);
            if (::connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(1);
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(go[0], &byte, 1);
            ::_exit(0);
        }
        ::close(go[0]);
        fd = acceptOne();
        ASSERT_GE(fd, 0);
        auto peer = PeerProcess::of(fd, mode);
        ASSERT_TRUE(peer.has_value()) << name;
        EXPECT_EQ(peer->pid(), child) << name;
        EXPECT_TRUE(peer->stillThere()) << name;
        if (mode == PeerProcess::Mode::PidfdWhereOffered)
            std::printf("inputd: SO_PEERPIDFD %s here\n",
                        peer->hasPidfd() ? "offered" : "not offered");
        ::close(go[1]);
        ::waitpid(child, nullptr, 0);
        EXPECT_FALSE(peer->stillThere()) << name;
        // Gone before it was looked at: nothing to look up.
        EXPECT_FALSE(PeerProcess::of(fd, mode).has_value()) << name;
        ::close(fd);
    }
}
