// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The update check against servers that misbehave on purpose: a version document of
// 100 MB, a server that sends one byte a second, redirect loops and redirects to schemes
// other than http. Every check completes once with a failure (the manual one with its
// message, the automatic one with nothing), and the event loop keeps running meanwhile.
#include "LoopbackServer.h"
#include "platform/none/FixedBundleInfo.h"
#include "services/ServiceSettings.h"
#include "services/UpdateService.h"
#include "ServiceTestSupport.h"
#include "support/TestPlatform.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
const QString kPath = QStringLiteral("/app-version.json");
const std::string kNewerDocument =
    R"({"latest_version":"9.0","download_url":"https://kelpling.app/download"})";

// The main loop's heartbeat: a 1-ms timer on the main thread counts its turns. A server
// thread can hold its answer until the count has moved on, so a check only completes if
// the loop kept running while it waited for the server; a loop that stood still shows up
// as a held answer that gave up waiting (a stall).
class Heartbeat {
public:
    Heartbeat() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_beats; });
        m_timer.start(1);
    }

    // On a server thread: waits (at most 5 s) until the loop has beaten `n` more times.
    void awaitBeats(int n) {
        const int target = m_beats + n;
        for (int i = 0; i < 5000 && m_beats < target; ++i)
            std::this_thread::sleep_for(1ms);
        if (m_beats < target)
            ++m_stalls;
    }

    int beats() const { return m_beats; }
    int stalls() const { return m_stalls; }

private:
    QTimer m_timer;
    std::atomic<int> m_beats{0};
    std::atomic<int> m_stalls{0};
};

// The service pointed at a loopback server through "updateEndpoint", with limits short
// enough to keep every test brief.
struct HostileSetup {
    UpdateService& make(const QString& endpoint,
                        NetworkTimeouts timeouts = {std::chrono::seconds(2),
                                                    std::chrono::seconds(4)}) {
        tp.defaults->setValue(ServiceSettings::updateEndpointKey, endpoint);
        service = std::make_unique<UpdateService>(tp.platform(), bundle);
        service->setTimeouts(timeouts);
        return *service;
    }

    ~HostileSetup() {
        service.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Heartbeat heartbeat; // outlives the server's threads, which use it
    TestPlatform tp;
    FixedBundleInfo bundle{QVariantMap{{bundlekeys::kShortVersion, QStringLiteral("1.0.0")}}};
    LoopbackServer server;
    std::unique_ptr<UpdateService> service;
};

struct Outcome {
    ManualCheckResult manual;
    std::optional<UpdateInfo> automatic;
    QStringList log;
};

// Runs a manual and an automatic check at once and waits (bounded) for both; each
// completion must come exactly once, on the main thread, after the call returned.
Outcome runBothChecks(UpdateService& service) {
    auto manual = std::make_shared<Calls<ManualCheckResult>>();
    auto automatic = std::make_shared<Calls<std::optional<UpdateInfo>>>();
    LogCapture log;
    // A plain event loop, as the program runs, left when both have completed (or after
    // kWaitMs at the latest).
    QEventLoop loop;
    const auto quitWhenBothDone = [loop = QPointer<QEventLoop>(&loop), manual, automatic] {
        if (loop && !manual->values.empty() && !automatic->values.empty())
            QTimer::singleShot(0, loop, &QEventLoop::quit);
    };
    service.checkForUpdateManually([manual, quitWhenBothDone](const auto& v) {
        manual->recorder()(v);
        quitWhenBothDone();
    });
    service.checkForUpdate([automatic, quitWhenBothDone](const auto& v) {
        automatic->recorder()(v);
        quitWhenBothDone();
    });
    EXPECT_TRUE(manual->values.empty() && automatic->values.empty());
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(manual->values.empty() || automatic->values.empty()) << "no result in time";
    QCoreApplication::processEvents(); // a second completion would already be queued
    EXPECT_EQ(manual->values.size(), 1u);
    EXPECT_EQ(automatic->values.size(), 1u);
    EXPECT_EQ(manual->offMainThread + automatic->offMainThread, 0);
    Outcome o;
    if (!manual->values.empty())
        o.manual = manual->values.front();
    if (!automatic->values.empty())
        o.automatic = automatic->values.front();
    o.log = log.lines();
    return o;
}

// Both checks failed: the manual one with `message`, the automatic one with nothing, and
// each logged `failureLine` once.
void expectFailure(const Outcome& o, const QString& message, const QString& failureLine) {
    EXPECT_EQ(o.manual, ManualCheckResult::failed(message));
    EXPECT_EQ(o.automatic, std::nullopt);
    EXPECT_EQ(o.log.count(QStringLiteral("🚀 [Update] ") + failureLine), 2)
        << o.log.join('\n').toStdString();
    EXPECT_EQ(o.log.size(), 4) << o.log.join('\n').toStdString(); // the two calls, two failures
}

// The process's peak resident memory so far (VmHWM), in bytes; a figure, never asserted.
std::size_t peakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toULongLong() * 1024;
    return 0;
}

// A server on 127.0.0.1 that answers every connection with `response`, one byte a second,
// until the response is out, the client has gone or the server is destroyed. It reads
// nothing it is sent.
class TrickleServer {
public:
    explicit TrickleServer(std::string response) : m_response(std::move(response)) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(m_fd, 16), 0);
        EXPECT_EQ(::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~TrickleServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    int connections() const { return m_connections; }
    std::size_t bytesSent() const { return m_sent; }

private:
    void run() {
        struct Client {
            int fd;
            std::size_t sent;
        };
        std::vector<Client> clients;
        auto nextByte = std::chrono::steady_clock::now();
        while (!m_stop) {
            for (int fd; (fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                clients.push_back({fd, 0});
                ++m_connections;
            }
            if (std::chrono::steady_clock::now() >= nextByte) {
                nextByte += 1s;
                for (Client& c : clients) {
                    if (c.fd < 0 || c.sent == m_response.size())
                        continue;
                    if (::send(c.fd, m_response.data() + c.sent, 1, MSG_NOSIGNAL) == 1) {
                        ++c.sent;
                        ++m_sent;
                    } else { // the client has gone
                        ::close(c.fd);
                        c.fd = -1;
                    }
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        for (const Client& c : clients)
            if (c.fd >= 0)
                ::close(c.fd);
    }

    std::string m_response;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<std::size_t> m_sent{0};
};

} // namespace

// A 100 MB document, announced with its length or sent in chunks without one: the
// exchange is cut off at its headers or once the body passes the 4 MiB limit, and the
// client reads no further ahead than that, so the body is never held in memory. What the
// server manages to hand over bounds what reached the client: the 4 MiB, Qt's read-ahead
// (256 KiB) and the loopback sockets' buffers (a few MiB); without the read-ahead limit it
// was 70 to 150 MiB for two checks. The server streams from a 64 KiB buffer and waits for
// the client's loop to beat before the answer and before every MiB.
TEST(HostileServers, AHundredMegabyteDocumentIsCutOffEarly) {
    struct Row {
        const char* name;
        bool declaredLength;
    };
    const Row rows[] = {{"Content-Length: 100 MB", true}, {"chunked, no length", false}};
    constexpr std::size_t kBody = 100 * 1000 * 1000;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HostileSetup s;
        auto sent = std::make_shared<std::atomic<std::size_t>>(0);
        auto streams = std::make_shared<std::atomic<int>>(0); // streams that have ended
        const auto chunk = std::make_shared<const std::string>(64 * 1024, ' ');
        Heartbeat* heartbeat = &s.heartbeat;
        // Writes the next piece at `offset`; false once the client has gone.
        auto provide = [=](std::size_t offset, httplib::DataSink& sink) {
            if (offset % kMiB == 0)
                heartbeat->awaitBeats(1);
            const std::size_t n = std::min(chunk->size(), kBody - offset);
            if (!sink.write(chunk->data(), n))
                return false;
            *sent += n;
            if (offset + n == kBody && !r.declaredLength)
                sink.done();
            return true;
        };
        s.server.get(kPath.toStdString(), [=](const auto&, httplib::Response& res) {
            heartbeat->awaitBeats(1);
            if (r.declaredLength)
                res.set_content_provider(
                    kBody, "application/json",
                    [=](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        return provide(offset, sink);
                    },
                    [=](bool) { ++*streams; });
            else
                res.set_chunked_content_provider("application/json", provide,
                                                 [=](bool) { ++*streams; });
        });
        s.server.start();
        UpdateService& service = s.make(s.server.url(kPath));

        const std::size_t peakBefore = peakResidentBytes();
        const Outcome o = runBothChecks(service);
        expectFailure(o, QStringLiteral("Response too large"),
                      QStringLiteral("request failed: Response too large"));
        // Both streams end as soon as the server notices the client has gone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return *streams == 2; }, kWaitMs));
        std::printf("[ figures  ] %s: %.1f MiB handed over for two checks, peak resident "
                    "memory of the process %+.1f MiB\n",
                    r.name, double(sent->load()) / kMiB,
                    double(peakResidentBytes() - peakBefore) / kMiB);
        EXPECT_LT(sent->load(), 2 * 20 * kMiB);
        if (!r.declaredLength) { // only the bytes themselves can pass the limit
            EXPECT_GT(sent->load(), 2 * std::size_t(HttpSession::maxBodyBytes));
        }
        EXPECT_GT(s.heartbeat.beats(), 0);
        EXPECT_EQ(s.heartbeat.stalls(), 0);
    }
}

// One byte a second keeps the per-request limit (the longest wait for the next bytes, 5 s)
// from running out; the overall limit (here 1.5 s instead of 8 s) still ends the check,
// whether the headers or the body trickle.
TEST(HostileServers, AOneBytePerSecondTrickleEndsAtTheOverallLimit) {
    const NetworkTimeouts limits{5000ms, 1500ms};
    {
        SCOPED_TRACE("headers");
        HostileSetup s;
        TrickleServer trickle("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Content-Length: " +
                              std::to_string(kNewerDocument.size()) + "\r\n\r\n" + kNewerDocument);
        UpdateService& service = s.make(trickle.url(kPath), limits);
        const Outcome o = runBothChecks(service);
        expectFailure(o, QStringLiteral("Request timed out"),
                      QStringLiteral("request failed: Request timed out"));
        EXPECT_GE(trickle.connections(), 1);
        EXPECT_GT(trickle.bytesSent(), 0u);
        EXPECT_GT(s.heartbeat.beats(), 0);
    }
    {
        SCOPED_TRACE("body");
        HostileSetup s;
        auto stop = std::make_shared<std::atomic<bool>>(false);
        Heartbeat* heartbeat = &s.heartbeat;
        // A byte, then a second's pause; at most 60 bytes (bounded).
        const auto trickle = [stop](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= 60 || !sink.write(" ", 1))
                return false;
            for (int i = 0; i < 100 && !*stop; ++i)
                std::this_thread::sleep_for(10ms);
            return !*stop;
        };
        s.server.get(kPath.toStdString(), [=](const auto&, httplib::Response& res) {
            heartbeat->awaitBeats(1);
            res.set_chunked_content_provider("application/json", trickle);
        });
        s.server.start();
        UpdateService& service = s.make(s.server.url(kPath), limits);
        const Outcome o = runBothChecks(service);
        *stop = true;
        expectFailure(o, QStringLiteral("Request timed out"),
                      QStringLiteral("request failed: Request timed out"));
        EXPECT_GT(s.heartbeat.beats(), 0);
        EXPECT_EQ(s.heartbeat.stalls(), 0);
    }
}

// Redirects that never end are followed a bounded number of times (Qt stops at 50), then
// the check fails as a transport error.
TEST(HostileServers, RedirectLoopsFailAfterABoundedNumberOfRequests) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> redirects; // path -> Location
    };
    const Row rows[] = {
        {"to itself", {{"/app-version.json", "/app-version.json"}}},
        {"between two paths", {{"/app-version.json", "/a"}, {"/a", "/b"}, {"/b", "/a"}}},
        {"absolute address", {{"/app-version.json", "absolute"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HostileSetup s;
        Heartbeat* heartbeat = &s.heartbeat;
        auto served = std::make_shared<std::atomic<int>>(0);
        const std::string self = s.server.url(kPath).toStdString();
        for (const auto& [path, location] : r.redirects) {
            const std::string target = location == "absolute" ? self : location;
            s.server.get(path, [=](const auto&, httplib::Response& res) {
                if ((*served)++ < 2) // the first request of each check
                    heartbeat->awaitBeats(1);
                res.set_redirect(target, 302);
            });
        }
        s.server.start();
        UpdateService& service = s.make(s.server.url(kPath));
        const Outcome o = runBothChecks(service);
        expectFailure(o, QStringLiteral("Too many redirects"),
                      QStringLiteral("request failed: Too many redirects"));
        // Each check: the request and at most 50 redirects. These servers close every
        // connection after one answer, and Qt may send a request again on a fresh
        // connection (at most 3 more times), so the bound allows for that.
        EXPECT_GT(s.server.requestCount(), 2u * 50u);
        EXPECT_LE(s.server.requestCount(), 2u * 51u * 4u);
        EXPECT_GT(s.heartbeat.beats(), 0);
        EXPECT_EQ(s.heartbeat.stalls(), 0);
    }
}

// A redirect to any scheme but http or https is not followed: its status is the answer,
// so the check fails with "HTTP" and the status, and nothing at the other address is
// read (not even a valid, newer document in a local file or a data: address).
TEST(HostileServers, RedirectsToOtherSchemesAreNotFollowed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString localDocument = dir.filePath(QStringLiteral("app-version.json"));
    writeFile(localDocument, QByteArray::fromStdString(kNewerDocument));

    struct Row {
        const char* name;
        std::string location;
        int status;
    };
    const Row rows[] = {
        {"file:", QUrl::fromLocalFile(localDocument).toString().toStdString(), 302},
        {"javascript:", "javascript:alert(document.cookie)", 302},
        {"custom handler", "kelpling://update?version=9.0", 307},
        {"data:",
         "data:application/json," +
             QUrl::toPercentEncoding(QString::fromStdString(kNewerDocument)).toStdString(),
         301},
        {"ftp:", "ftp://127.0.0.1/app-version.json", 308},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HostileSetup s;
        Heartbeat* heartbeat = &s.heartbeat;
        s.server.get(kPath.toStdString(), [=](const auto&, httplib::Response& res) {
            heartbeat->awaitBeats(1);
            res.set_redirect(r.location, r.status);
        });
        s.server.start();
        UpdateService& service = s.make(s.server.url(kPath));
        const Outcome o = runBothChecks(service);
        expectFailure(o, QStringLiteral("HTTP %1").arg(r.status),
                      QStringLiteral("non-2xx status: %1").arg(r.status));
        EXPECT_EQ(s.server.requestCount(), 2u);
        EXPECT_GT(s.heartbeat.beats(), 0);
        EXPECT_EQ(s.heartbeat.stalls(), 0);
    }
}

// The limit is exact: a document padded to 4 MiB is read, one byte more is cut off, with a
// declared length or without one. The body of a redirect that is followed is not part of
// the answer.
TEST(HostileServers, TheSizeLimitIsExactAndRedirectBodiesDoNotCount) {
    struct Row {
        const char* name;
        std::size_t size;
        bool declaredLength;
        bool fits;
    };
    const std::size_t limit = HttpSession::maxBodyBytes;
    const Row rows[] = {
        {"4 MiB, declared", limit, true, true},
        {"4 MiB, chunked", limit, false, true},
        {"4 MiB + 1, declared", limit + 1, true, false},
        {"4 MiB + 1, chunked", limit + 1, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HostileSetup s;
        std::string body = kNewerDocument;
        body.resize(r.size, ' '); // trailing blanks are allowed in JSON
        const auto shared = std::make_shared<const std::string>(std::move(body));
        s.server.get("/moved", [](const auto&, httplib::Response& res) {
            res.set_content(std::string(1000, 'x'), "text/plain");
            res.set_header("Location", "/app-version.json");
            res.status = 302;
        });
        s.server.get(kPath.toStdString(), [=](const auto&, httplib::Response& res) {
            const auto provide = [shared](std::size_t offset, httplib::DataSink& sink) {
                const std::size_t n = std::min<std::size_t>(64 * 1024, shared->size() - offset);
                if (n == 0) {
                    sink.done();
                    return true;
                }
                return sink.write(shared->data() + offset, n);
            };
            if (r.declaredLength)
                res.set_content_provider(
                    shared->size(), "application/json",
                    [=](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        return provide(offset, sink);
                    });
            else
                res.set_chunked_content_provider("application/json", provide);
        });
        s.server.start();
        UpdateService& service = s.make(s.server.url(QStringLiteral("/moved")));
        const Outcome o = runBothChecks(service);
        if (r.fits) {
            const UpdateInfo info{QStringLiteral("1.0.0"), QStringLiteral("9.0"),
                                  QUrl(QStringLiteral("https://kelpling.app/download"))};
            EXPECT_EQ(o.manual, ManualCheckResult::updateAvailable(info));
            EXPECT_EQ(o.automatic, info);
        } else {
            expectFailure(o, QStringLiteral("Response too large"),
                          QStringLiteral("request failed: Response too large"));
        }
    }
}
