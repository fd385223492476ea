/*
 * Tests the three parts that carry input counts out of the service. An Aggregator adds up keys,
 * clicks, travel and scrolling until take() returns them as a Frame and starts from zero, encode()
 * and decode() move that frame through 32 bytes, and SendSchedule names the moment to send. The
 * parts share limits: whatever the aggregator hands out has to pass the checks in decode().
 */
#include "inputd/Aggregator.h"
#include "inputd/Protocol.h"
#include "inputd/SendSchedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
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
