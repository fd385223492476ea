// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputd/Protocol.h"
#include "platform/none/NoBackend.h"
#include "platform/none/NoInput.h"
#include "platform/wayland/InputdSource.h"
#include "platform/wayland/WaylandBackend.h"
#include "support/InputFakes.h"
#include "support/TestPlatform.h"
#include "support/XvfbDisplay.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {

// A stand-in for kelpling-inputd: says hello (or refuses) to each client and sends what the
// test tells it to. An older one (from before clicks) drops a client that asks for clicks.
class FakeService {
public:
    explicit FakeService(const QString& path, bool refuse = false, bool older = false)
        : m_refuse(refuse) {
        m_server.listen(path);
        QObject::connect(&m_server, &QLocalServer::newConnection, [this, older] {
            while (QLocalSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                client = s;
                QObject::connect(s, &QLocalSocket::readyRead, s, [this, s, older] {
                    while (s->bytesAvailable() >= qint64(inputd::kFrameSize)) {
                        const QByteArray b = s->read(qint64(inputd::kFrameSize));
                        const auto frame =
                            inputd::decode(reinterpret_cast<const unsigned char*>(b.constData()));
                        if (frame && frame->type == inputd::Type::Screen)
                            screens.push_back({frame->travel, frame->scroll});
                        if (!frame || frame->type != inputd::Type::Clicks)
                            continue;
                        ++clickQuestions;
                        if (older) {
                            s->abort();
                            return;
                        }
                    }
                });
                send(m_refuse ? inputd::Frame{inputd::Type::Refused}
                              : inputd::Frame{inputd::Type::Hello});
                if (m_refuse)
                    s->disconnectFromServer();
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    void send(const inputd::Frame& frame) { sendRaw(inputd::encode(frame)); }
    void sendRaw(const inputd::Bytes& bytes) {
        if (client)
            client->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    void close() {
        if (client)
            client->abort();
        m_server.close();
    }
    int connections = 0;
    int clickQuestions = 0;
    std::vector<std::pair<double, double>> screens; // the Screen messages' sizes
    QPointer<QLocalSocket> client;

private:
    QLocalServer m_server;
    bool m_refuse;
};

// Running totals over the whole test, kept across reconnects: frames of 3 and then 2 keys leave
// keys at 5.
struct Events {
    int keys = 0;
    double travel = 0;
    double scroll = 0;
    int clicks = 0;
};

// Member order matters: path is built from dir, and the monitors come after source so that they
// are destroyed before it. The handlers capture this, so a Client must stay where it was made.
struct Client {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/inputd.sock");
    Events seen;
    int problemChanges = 0;
    std::unique_ptr<InputdSource> source;
    InputMonitor keys, travel, scroll, clicks;
    // Frames in these tests come as fast as the test sends them; the rate rule has its own.
    std::chrono::milliseconds countsGap = 0ms;

    // countsGap is read here, so a test that wants another value sets it before calling start().
    void start() {
        source = std::make_unique<InputdSource>(path, countsGap);
        source->setProblemHandler([this] { ++problemChanges; });
        // The handler runs once per key, not once per frame: a Counts frame with 3 keys has to add
        // 3 to seen.keys.
        keys = source->addMonitor(InputEventKind::KeyDown, [this](const InputEvent& e) {
            EXPECT_FALSE(e.isRepeat);
            ++seen.keys;
        });
        travel = source->addMonitor(InputEventKind::PointerTravel,
                                    [this](const InputEvent& e) { seen.travel += e.distance; });
        scroll = source->addMonitor(InputEventKind::Scroll, [this](const InputEvent& e) {
            seen.scroll += e.scrollingDeltaX + e.scrollingDeltaY;
        });
        clicks =
            source->addMonitor(InputEventKind::Click, [this](const InputEvent&) { ++seen.clicks; });
    }
};

} // namespace

TEST(InputdSource, CountsFromTheServiceReachTheMonitorsAsEvents) {
    Client c;
    FakeService service(c.path);
    ASSERT_TRUE(service.listening());
    c.start();
    // The checks below follow without a wait, so connectNow() has to have taken in the Hello by
    // the time it returns.
    c.source->connectNow(2s);
    EXPECT_TRUE(c.source->isTrusted());
    EXPECT_EQ(c.source->countingProblem(), CountingProblem::None);
    int moved = 0;
    const InputMonitor motion =
        c.source->addMonitor(InputEventKind::PointerMoved, [&](const InputEvent&) { ++moved; });

    // After the type come keys, travel and scroll, with clicks as an optional fifth value.
    service.send({inputd::Type::Counts, 3, 120.5, 2.5});
    service.send({inputd::Type::Counts, 2, 0, 0});
    // The fifth key can only come from the second frame, so both have been handled before the
    // exact checks below.
    ASSERT_TRUE(waitUntil([&] { return c.seen.keys == 5; }, 5000));
    EXPECT_DOUBLE_EQ(c.seen.travel, 120.5);
    EXPECT_DOUBLE_EQ(c.seen.scroll, 2.5);
    // Two frames, but the second has no travel, so the serial goes up once.
    EXPECT_EQ(c.source->motionSerial(), 1u);
    EXPECT_EQ(moved, 1); // travel is the pointer moving: the sampler wakes
}

TEST(InputdSource, AsksForClicksAndAnOlderServiceIsNotAskedAgainAfterDroppingTheQuestion) {
    {
        Client c;
        FakeService service(c.path);
        c.start();
        c.source->connectNow(2s);
        ASSERT_TRUE(waitUntil([&] { return service.clickQuestions == 1; }, 5000));
        service.send({inputd::Type::Counts, 1, 0, 0, 4});
        ASSERT_TRUE(waitUntil([&] { return c.seen.clicks == 4; }, 5000));
        EXPECT_EQ(c.seen.keys, 1);
    }
    Client c;
    FakeService service(c.path, false, /*older=*/true);
    // Made before the connection so that the line about clicks, checked at the end, is captured.
    LogCapture log;
    c.start();
    c.source->connectNow(2s);
    // Dropped for the question, it connects again and counts without asking.
    ASSERT_TRUE(waitUntil([&] { return service.connections == 2 && c.source->isTrusted(); },
                          InputdSource::retryInterval.count() + 5000));
    // A condition that is never true makes this wait its full 200 ms, time for an unwanted second
    // question to show up.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(service.clickQuestions, 1);
    service.send({inputd::Type::Counts, 3, 0, 0});
    ASSERT_TRUE(waitUntil([&] { return c.seen.keys == 3; }, 5000));
    EXPECT_TRUE(log.lines().join(u'\n').contains(QStringLiteral("does not count clicks")))
        << qPrintable(log.lines().join(u'\n'));
}

TEST(InputdSource, AMalformedFrameIsLoggedDroppedAndTheConnectionMadeAgain) {
    Client c;
    FakeService service(c.path);
    LogCapture log;
    c.start();
    c.source->connectNow(2s);
    ASSERT_TRUE(c.source->isTrusted());
    const inputd::Bytes valid = inputd::encode({inputd::Type::Counts, 4, 0, 0});
    for (int spoilt : {0, 4, 6}) { // magic, version, reserved
        inputd::Bytes bad = valid;
        // Flipping one bit always changes the byte, and bad is a new copy each round, so exactly
        // one field is wrong at a time.
        bad[spoilt] ^= 0x40;
        // Read before sending, since the drop and reconnect must add exactly one.
        const int before = service.connections;
        service.sendRaw(bad);
        service.send({inputd::Type::Counts, 4, 0, 0}); // after the bad one: never counted
        ASSERT_TRUE(waitUntil([&] { return service.connections == before + 1; }, 8000))
            << "byte " << spoilt;
        // The connection is counted before its Hello is handled, so trust needs its own wait
        // before the next round sends.
        ASSERT_TRUE(waitUntil([&] { return c.source->isTrusted(); }, 8000));
    }
    EXPECT_EQ(c.seen.keys, 0);
    // One line for each of the three spoilt frames; the valid frames behind them add none.
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Input] ")).size(), 3);
    // Counting goes on over the new connection.
    service.send({inputd::Type::Counts, 1, 0, 0});
    ASSERT_TRUE(waitUntil([&] { return c.seen.keys == 1; }, 5000));
}

TEST(InputdSource, CountsFasterThanTheServicesPeriodAreDropped) {
    Client c;
    // Turns the rate rule on, which Client otherwise leaves off with a gap of 0.
    c.countsGap = InputdSource::countsPeriod;
    FakeService service(c.path);
    LogCapture log;
    c.start();
    c.source->connectNow(2s);
    ASSERT_TRUE(c.source->isTrusted());
    // Ten frames at once, as a service that sends every key press at once would: the few a
    // busy moment can bunch together count, the rest not.
    for (int i = 0; i < 10; ++i)
        service.send({inputd::Type::Counts, 1, 0, 0});
    ASSERT_TRUE(waitUntil([&] { return c.seen.keys >= 3; }, 5000));
    // The wait above ends at the third key; these 300 ms let any surplus frame arrive before the
    // exact count.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(c.seen.keys, int(InputdSource::countsBurst));
    // Ten frames less the three counted leaves seven dropped, yet they share a single log line.
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Input] ")).size(), 1);
    // A period later, as the service's grid allows: counted, and still connected.
    waitUntil([] { return false; }, int(InputdSource::countsPeriod.count()) + 100);
    service.send({inputd::Type::Counts, 2, 0, 0});
    ASSERT_TRUE(waitUntil([&] { return c.seen.keys == 5; }, 5000));
    EXPECT_TRUE(c.source->isTrusted());
}

TEST(InputdSource, NoServiceThenAServiceThatComesGoesAndComesBack) {
    Client c;
    c.start();
    // Nothing listens at the path yet, so a short limit is enough.
    c.source->connectNow(200ms);
    EXPECT_FALSE(c.source->isTrusted());
    EXPECT_EQ(c.source->countingProblem(), CountingProblem::ServiceMissing);

    // It appears: connected within a few seconds, by itself.
    auto service = std::make_unique<FakeService>(c.path);
    ASSERT_TRUE(waitUntil([&] { return c.source->isTrusted(); }, 6000));
    EXPECT_GT(c.problemChanges, 0);
    service->send({inputd::Type::Counts, 2, 0, 0});
    ASSERT_TRUE(waitUntil([&] { return c.seen.keys == 2; }, 5000));

    // It goes away (killed, restarted): what it had sent is kept, the monitors stay.
    service->close();
    ASSERT_TRUE(waitUntil([&] { return !c.source->isTrusted(); }, 5000));
    EXPECT_EQ(c.source->countingProblem(), CountingProblem::ServiceMissing);
    // Destroys the old server before the new one listens on the same path; plain assignment would
    // build the new one first.
    service.reset();
    service = std::make_unique<FakeService>(c.path);
    ASSERT_TRUE(waitUntil([&] { return c.source->isTrusted(); }, 6000));
    service->send({inputd::Type::Counts, 3, 0, 0});
    // 2 from before the break plus 3 after it, through the same monitors.
    ASSERT_TRUE(waitUntil([&] { return c.seen.keys == 5; }, 5000));
}

TEST(InputdSource, ARefusalSaysSoAndCountsNothing) {
    Client c;
    FakeService service(c.path, /*refuse=*/true);
    c.start();
    c.source->connectNow(2s);
    // The service hangs up right after refusing, and the problem must still read as refused, not
    // missing.
    ASSERT_TRUE(waitUntil(
        [&] { return c.source->countingProblem() == CountingProblem::ServiceRefused; }, 5000));
    EXPECT_FALSE(c.source->isTrusted());
    EXPECT_EQ(c.seen.keys, 0);
}

TEST(WaylandBackend, ThePointerIsUnknownWhileOnlyTheServiceSeesItMove) {
    // Lends only its socket path; start() is not called, because the backend takes ownership of a
    // source made below.
    Client c;
    FakeService service(c.path);
    // Xwayland's pointer: a fake whose place the test sets.
    class Windows final : public DesktopBackend {
    public:
        QString name() const override { return QStringLiteral("fake"); }
        InputSource* inputSource() override { return &input; }
        PointerLocation* pointer() override { return &pointerLocation; }
        WindowSystem* windowSystem() override { return &windows; }
        NoInput input;
        FakePointer pointerLocation;
        WindowSystem windows;
    };
    auto windows = std::make_unique<Windows>();
    // Taken before the unique_ptr is moved. The object keeps its heap address, so the reference
    // holds while the backend owns it.
    FakePointer& xwayland = windows->pointerLocation;
    xwayland.location = {100, 100};
    auto input = std::make_unique<InputdSource>(c.path, 0ms);
    input->connectNow(2s);
    WaylandBackend backend(std::move(windows), std::move(input));
    ASSERT_EQ(backend.inputSource()->countingProblem(), CountingProblem::None);
    PointerLocation& pointer = *backend.pointer();

    // This first query gives the later ones a place and a motion serial to compare with.
    EXPECT_EQ(pointer.currentLocation(), QPointF(100, 100));
    // Over an X window: both see it move.
    xwayland.location = {150, 100};
    service.send({inputd::Type::Counts, 0, 50, 0});
    ASSERT_TRUE(waitUntil([&] { return backend.inputd().motionSerial() == 1; }, 5000));
    EXPECT_EQ(pointer.currentLocation(), QPointF(150, 100));
    // Over a native window: only the service does. Unknown, until Xwayland sees it again.
    service.send({inputd::Type::Counts, 0, 80, 0});
    ASSERT_TRUE(waitUntil([&] { return backend.inputd().motionSerial() == 2; }, 5000));
    // The serial went from 1 to 2 while Xwayland's place stayed at (150, 100), so that place is
    // out of date.
    EXPECT_EQ(pointer.currentLocation(), std::nullopt);
    // Asked again with no new motion: asking must not by itself make the old place valid again.
    EXPECT_EQ(pointer.currentLocation(), std::nullopt);
    xwayland.location = {40, 300};
    // The serial is still 2; the changed place alone makes the pointer known again.
    EXPECT_EQ(pointer.currentLocation(), QPointF(40, 300));
    // Resting: known.
    EXPECT_EQ(pointer.currentLocation(), QPointF(40, 300));
}

TEST(InputdSource, TheDesktopsSizeGoesOutAtMostOnceASecondTheLatestLast) {
    // The service closes a client that sends more than a few messages a second: a screen
    // that changes size over and over sends its first size and, a second later, its last.
    Client c;
    FakeService service(c.path);
    c.start();
    c.source->connectNow(2s);
    ASSERT_TRUE(c.source->isTrusted());
    for (int i = 1; i <= 6; ++i)
        c.source->setScreenSize(1000 + i, 500 + i);
    c.source->setScreenSize(1006, 506); // the same again: nothing to say
    // Well within the interval (its timer cannot have run yet), the first size alone.
    waitUntil([] { return false; }, 300);
    ASSERT_EQ(service.screens.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return service.screens.size() >= 2; }, 5000));
    waitUntil([] { return false; }, InputdSource::screenInterval.count() + 300);
    ASSERT_EQ(service.screens.size(), 2u);
    EXPECT_EQ(service.screens[0], (std::pair<double, double>{1001, 501}));
    EXPECT_EQ(service.screens[1], (std::pair<double, double>{1006, 506}));
}
