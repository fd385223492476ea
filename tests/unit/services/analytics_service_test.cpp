// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LoopbackServer.h"
#include "platform/linux/EnvironmentProxySettings.h"
#include "platform/none/FixedBundleInfo.h"
#include "services/AnalyticsService.h"
#include "services/ServiceSettings.h"
#include "ServiceTestSupport.h"
#include "support/TestPlatform.h"

#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {

const QString kTag = QStringLiteral("🚀 [Analytics] ");
const QString kKnownID = QStringLiteral("3f2c7a9e-8b1d-4e6f-a0c5-9d7e2b4f6a13");
const QString kKnownHash =
    QStringLiteral("b8b89338f02bf2d70a1e8f5b7f18e91e8f0b92fa68722390e49e412629973224");

QStringList tagged(const QStringList& texts) {
    QStringList out;
    for (const QString& t : texts)
        out.append(kTag + t);
    return out;
}

// The compact JSON the service sends (members in key order) for a hash and a version.
QByteArray heartbeatBody(const QString& hash, const QString& version) {
    return QStringLiteral(R"({"app_version":"%1","device_hash":"%2","event_name":"app_heartbeat",)"
                          R"("platform":"linux","source":"direct_download"})")
        .arg(version, hash)
        .toUtf8();
}

// An event collector on loopback that answers with a status and body the test can change,
// and the service pointed at it through "analyticsEndpoint".
struct AnalyticsSetup {
    explicit AnalyticsSetup(const QDateTime& start = QDateTime(QDate(2024, 5, 1), QTime(12, 0)),
                            const QVariant& version = QStringLiteral("1.0.0"))
        : tp(start), bundle(version.isValid() ? QVariantMap{{bundlekeys::kShortVersion, version}}
                                              : QVariantMap{}) {
        server.post("/v1/event", [this](const auto&, httplib::Response& res) {
            std::lock_guard lock(answerMutex);
            res.status = status;
            res.set_content(body, "text/plain");
            for (const auto& [name, value] : extraHeaders)
                res.set_header(name, value);
        });
        server.start();
        tp.defaults->setValue(ServiceSettings::analyticsEndpointKey, endpoint());
    }

    QString endpoint() const { return server.url(QStringLiteral("/v1/event")); }

    AnalyticsService& make(const SystemProxySettings& proxy) {
        service = std::make_unique<AnalyticsService>(tp.platform(), bundle, proxy);
        return *service;
    }
    AnalyticsService& make() { return make(noProxy); }

    void answer(int s, const std::string& b, httplib::Headers headers = {}) {
        std::lock_guard lock(answerMutex);
        status = s;
        body = b;
        extraHeaders = std::move(headers);
    }

    QString stored(const QString& key) const { return tp.defaults->value(key).toString(); }

    // Requests still in flight end with the service's network manager; the server then
    // stops without waiting for an idle connection.
    ~AnalyticsSetup() {
        service.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TestPlatform tp;
    FixedBundleInfo bundle;
    FixedProxySettings noProxy{std::nullopt};
    std::mutex answerMutex;
    int status = 200;
    std::string body = R"({"ok":true})";
    httplib::Headers extraHeaders;
    LoopbackServer server;
    std::unique_ptr<AnalyticsService> service;
};

// The lines that end a heartbeat's response handling.
int outcomes(const LogCapture& log) {
    int n = 0;
    for (const QString& l : log.lines())
        n += l.startsWith(kTag + QStringLiteral("heartbeat success")) ||
             l.startsWith(kTag + QStringLiteral("non-2xx response")) ||
             l.startsWith(kTag + QStringLiteral("request failed")) ||
             l.startsWith(kTag + QStringLiteral("no HTTPURLResponse"));
    return n;
}

// Calls trackDAUIfNeeded and waits until its response has been handled.
void trackAndWait(AnalyticsService& service, const LogCapture& log) {
    const int before = outcomes(log);
    service.trackDAUIfNeeded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes(log) > before; }, kWaitMs));
}

// Runs the event loop briefly so that anything that was going to be sent would have been.
void settle() {
    QTest::qWait(50);
}

} // namespace

TEST(AnalyticsHeartbeat, FirstLaunchSendsOneHeartbeatAndThenNothingMoreThatDay) {
    AnalyticsSetup s;
    LogCapture log;
    AnalyticsService& service = s.make();
    service.trackDAUIfNeeded();
    // It returned at once: the request is in flight.
    EXPECT_EQ(log.lines().last(), kTag + QStringLiteral(".resume() called"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes(log) == 1; }, kWaitMs));

    const QString id = s.stored(AnalyticsService::installIDKey);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
            .match(id)
            .hasMatch())
        << id.toStdString();
    EXPECT_TRUE(s.tp.defaults->boolValue(AnalyticsService::analyticsEnabledKey));
    EXPECT_EQ(s.stored(AnalyticsService::lastHeartbeatDayKey), QStringLiteral("2024-05-01"));

    const QByteArray body =
        heartbeatBody(AnalyticsService::deviceHash(id), QStringLiteral("1.0.0"));
    const QStringList expected = tagged({
        QStringLiteral("trackDAUIfNeeded() called"),
        QStringLiteral("analytics_enabled was nil, default -> true"),
        QStringLiteral("about to send heartbeat"),
        QStringLiteral("endpoint: ") + s.endpoint(),
        QStringLiteral("payload: ") + QString::fromUtf8(body),
        QStringLiteral("system proxy settings unavailable"),
        QStringLiteral("using dedicated direct session (proxy disabled)"),
        QStringLiteral("URLSession task created, calling .resume() now"),
        QStringLiteral(".resume() called"),
        QStringLiteral("response status: 200"),
        QStringLiteral("response body: {\"ok\":true}"),
        QStringLiteral("heartbeat success, saved lastHeartbeatDay=2024-05-01"),
    });
    EXPECT_EQ(log.lines(), expected);

    const auto requests = s.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/event");
    EXPECT_EQ(httplib::detail::get_header_value(requests[0].headers, "Content-Type", 0, ""),
              std::string("application/json"));
    EXPECT_EQ(QByteArray::fromStdString(requests[0].body), body);

    // Later asks that day send nothing, whatever triggers them.
    log.clear();
    s.tp.time.setWallClock(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59)));
    service.trackDAUIfNeeded();
    service.trackDAUIfNeeded();
    settle();
    const QString skip = QStringLiteral("heartbeat already sent today (2024-05-01), skip");
    EXPECT_EQ(log.lines(), tagged({QStringLiteral("trackDAUIfNeeded() called"), skip,
                                   QStringLiteral("trackDAUIfNeeded() called"), skip}));
    EXPECT_EQ(s.server.requestCount(), 1u);
    EXPECT_EQ(s.stored(AnalyticsService::installIDKey), id);
}

TEST(AnalyticsHeartbeat, BodyAndHashForAKnownIdentifier) {
    struct Row {
        const char* name;
        QVariant version; // invalid: absent
        QString appVersion;
    };
    const Row rows[] = {
        {"version", QStringLiteral("2.3.1"), QStringLiteral("2.3.1")},
        {"no version", QVariant(), QStringLiteral("unknown")},
        {"version not a string", QVariant(231), QStringLiteral("unknown")},
    };
    EXPECT_EQ(AnalyticsService::deviceHash(kKnownID), kKnownHash);
    EXPECT_EQ(AnalyticsService::deviceHash(QStringLiteral("00000000-0000-0000-0000-000000000000")),
              QStringLiteral("12b9377cbe7e5c94e8a70d9d23929523d14afa954793130f8a3959c7b849aca8"));
    EXPECT_EQ(AnalyticsService::platformName, QStringLiteral("linux"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AnalyticsSetup s(QDateTime(QDate(2025, 3, 7), QTime(8, 30)), r.version);
        s.tp.defaults->setValue(AnalyticsService::installIDKey, kKnownID);
        LogCapture log;
        trackAndWait(s.make(), log);
        const auto requests = s.server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(QByteArray::fromStdString(requests[0].body),
                  heartbeatBody(kKnownHash, r.appVersion));
        EXPECT_EQ(s.stored(AnalyticsService::installIDKey), kKnownID);
        EXPECT_EQ(s.stored(AnalyticsService::lastHeartbeatDayKey), QStringLiteral("2025-03-07"));
    }
}

// Each answer of the collector: the two lines it logs and whether the day counts as sent.
TEST(AnalyticsHeartbeat, OnlyA2xxAnswerMarksTheDay) {
    struct Row {
        const char* name;
        int status;
        std::string body;
        QString bodyText;
        bool stored;
    };
    const Row rows[] = {
        {"200", 200, "accepted", QStringLiteral("accepted"), true},
        {"201 empty body", 201, "", QString(), true},
        {"204 no body", 204, "", QStringLiteral("<empty>"), true},
        {"299", 299, "ok", QStringLiteral("ok"), true},
        {"200 not UTF-8", 200, "\xff\xfe\xfd", QStringLiteral("<empty>"), true},
        {"302 without a location", 302, "", QString(), false},
        {"404", 404, "no such collector", QStringLiteral("no such collector"), false},
        {"500", 500, "boom", QStringLiteral("boom"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AnalyticsSetup s;
        s.answer(r.status, r.body);
        LogCapture log;
        trackAndWait(s.make(), log);
        const QStringList tail = log.lines().mid(log.lines().size() - 3);
        EXPECT_EQ(
            tail,
            tagged({
                QStringLiteral("response status: %1").arg(r.status),
                QStringLiteral("response body: ") + r.bodyText,
                r.stored ? QStringLiteral("heartbeat success, saved lastHeartbeatDay=2024-05-01")
                         : QStringLiteral("non-2xx response, heartbeat not marked as sent"),
            }));
        EXPECT_EQ(s.tp.defaults->contains(AnalyticsService::lastHeartbeatDayKey), r.stored);
    }
}

TEST(AnalyticsHeartbeat, ARejectedHeartbeatIsSentAgainAtTheNextAsk) {
    AnalyticsSetup s;
    // A cookie set by the collector must never come back.
    s.answer(500, "try later", {{"Set-Cookie", "visitor=abc123; Path=/"}});
    LogCapture log;
    AnalyticsService& service = s.make();
    trackAndWait(service, log);
    EXPECT_FALSE(s.tp.defaults->contains(AnalyticsService::lastHeartbeatDayKey));
    trackAndWait(service, log);
    s.answer(200, "ok");
    trackAndWait(service, log);
    service.trackDAUIfNeeded(); // already sent
    settle();

    const auto requests = s.server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& req : requests) {
        EXPECT_EQ(req.body, requests[0].body); // same identifier every time
        EXPECT_FALSE(req.headers.count("Cookie"));
        EXPECT_EQ(httplib::detail::get_header_value(req.headers, "Accept-Language", 0, ""),
                  std::string("*"));
    }
    EXPECT_EQ(log.startingWith(kTag + QStringLiteral("non-2xx response")).size(), 2);
    EXPECT_EQ(s.stored(AnalyticsService::lastHeartbeatDayKey), QStringLiteral("2024-05-01"));
}

TEST(AnalyticsHeartbeat, TheDayIsTheOneTheRequestWasMadeOn) {
    AnalyticsSetup s(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
    LogCapture log;
    AnalyticsService& service = s.make();
    service.trackDAUIfNeeded();
    s.tp.time.setWallClock(QDateTime(QDate(2025, 1, 1), QTime(0, 0, 5))); // answer after midnight
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes(log) == 1; }, kWaitMs));
    EXPECT_EQ(s.stored(AnalyticsService::lastHeartbeatDayKey), QStringLiteral("2024-12-31"));

    trackAndWait(service, log); // a new day: sent again
    EXPECT_EQ(s.stored(AnalyticsService::lastHeartbeatDayKey), QStringLiteral("2025-01-01"));
    EXPECT_EQ(s.server.requestCount(), 2u);
}

TEST(AnalyticsHeartbeat, DisabledSendsNothingAndMakesNoIdentifier) {
    AnalyticsSetup s;
    s.tp.defaults->setValue(AnalyticsService::analyticsEnabledKey, false);
    LogCapture log;
    AnalyticsService& service = s.make();
    service.trackDAUIfNeeded();
    service.trackDAUIfNeeded();
    settle();
    const QString disabled = QStringLiteral("analytics disabled, skip heartbeat");
    EXPECT_EQ(log.lines(), tagged({QStringLiteral("trackDAUIfNeeded() called"), disabled,
                                   QStringLiteral("trackDAUIfNeeded() called"), disabled}));
    EXPECT_FALSE(s.tp.defaults->contains(AnalyticsService::installIDKey));
    EXPECT_FALSE(s.tp.defaults->contains(AnalyticsService::lastHeartbeatDayKey));
    EXPECT_EQ(s.server.requestCount(), 0u);
}

TEST(AnalyticsHeartbeat, AnEmptyIdentifierIsReplaced) {
    AnalyticsSetup s;
    s.tp.defaults->setValue(AnalyticsService::installIDKey, QString());
    LogCapture log;
    trackAndWait(s.make(), log);
    const QString id = s.stored(AnalyticsService::installIDKey);
    EXPECT_EQ(id.size(), 36);
    const auto requests = s.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(QByteArray::fromStdString(requests[0].body),
              heartbeatBody(AnalyticsService::deviceHash(id), QStringLiteral("1.0.0")));
}

TEST(AnalyticsHeartbeat, ADamagedSettingsFileNeverTurnsAnOptOutIntoAnOptIn) {
    AnalyticsSetup s;
    const QString path = s.tp.defaults->fileName();
    const QString endpoint = s.endpoint();
    s.tp.defaults.reset();
    // One stray quote line: Qt's reader then drops every key of the file.
    const QByteArray damaged =
        "\"\n[General]\nanalytics_enabled=false\nanalyticsEndpoint=" + endpoint.toUtf8() +
        "\nanalytics_install_id=kept-id\n";
    writeFile(path, damaged);
    LogCapture log;
    s.tp.defaults = std::make_unique<UserDefaults>(path);
    ASSERT_TRUE(s.tp.defaults->wasDamaged());
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Settings] ")).size(), 1);
    // The file is kept aside as it was; what it plainly said is carried over.
    ASSERT_FALSE(s.tp.defaults->damagedFileKeptAs().isEmpty());
    EXPECT_EQ(readFile(s.tp.defaults->damagedFileKeptAs()), damaged);
    EXPECT_FALSE(s.tp.defaults->value(AnalyticsService::analyticsEnabledKey).toBool());
    EXPECT_EQ(s.stored(ServiceSettings::analyticsEndpointKey), endpoint);
    EXPECT_EQ(s.stored(AnalyticsService::installIDKey), QStringLiteral("kept-id"));

    // Even with the opt-out line itself lost, nothing is sent while the file was damaged.
    s.tp.defaults->remove(AnalyticsService::analyticsEnabledKey);
    AnalyticsService& service = s.make();
    service.trackDAUIfNeeded();
    settle();
    EXPECT_EQ(s.server.requestCount(), 0u);
    EXPECT_FALSE(s.tp.defaults->contains(AnalyticsService::analyticsEnabledKey));
    EXPECT_FALSE(s.tp.defaults->contains(AnalyticsService::lastHeartbeatDayKey));

    // The next start reads the file written since as usual.
    s.service.reset();
    s.tp.defaults = std::make_unique<UserDefaults>(path);
    EXPECT_FALSE(s.tp.defaults->wasDamaged());
    EXPECT_EQ(s.stored(AnalyticsService::installIDKey), QStringLiteral("kept-id"));
}

// ---- failures ------------------------------------------------------------------------------

TEST(AnalyticsFailures, TransportErrorsStoreNothingAndLeaveTheLoopRunning) {
    struct Row {
        const char* name;
        bool silent; // a server that never answers; otherwise a closed port
        QString line;
    };
    const Row rows[] = {
        {"closed port", false, QStringLiteral("request failed: Connection refused")},
        {"never answers", true, QStringLiteral("request failed: Request timed out")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AnalyticsSetup s;
        SilentServer silent;
        s.tp.defaults->setValue(
            ServiceSettings::analyticsEndpointKey,
            r.silent ? silent.url(QStringLiteral("/v1/event"))
                     : QStringLiteral("http://127.0.0.1:%1/v1/event").arg(closedPort()));
        LogCapture log;
        AnalyticsService& service = s.make();
        service.setRequestTimeout(200ms);
        bool loopRanFirst = false;
        QTimer::singleShot(0, [&] { loopRanFirst = outcomes(log) == 0; });
        trackAndWait(service, log);
        EXPECT_TRUE(loopRanFirst);
        EXPECT_EQ(log.lines().last(), kTag + r.line);
        EXPECT_FALSE(s.tp.defaults->contains(AnalyticsService::lastHeartbeatDayKey));
    }
}

TEST(AnalyticsConfiguration, AnEndpointThatIsNotAWebAddressIsReportedOnceAndNothingIsSent) {
    const char* rows[] = {
        "not a url",
        "ftp://127.0.0.1:%1/v1/event",
        "file:///tmp/v1/event",
        "httpx://127.0.0.1:%1/v1/event",
        "https://",
        "127.0.0.1:%1/v1/event",
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        AnalyticsSetup s;
        const QString endpoint =
            QString::fromUtf8(row).replace(QStringLiteral("%1"), QString::number(s.server.port()));
        s.tp.defaults->setValue(ServiceSettings::analyticsEndpointKey, endpoint);
        LogCapture log;
        AnalyticsService& service = s.make();
        EXPECT_EQ(service.endpoint(), std::nullopt);
        service.trackDAUIfNeeded();
        service.trackDAUIfNeeded();
        settle();
        const QStringList expected = {
            QStringLiteral("🔴 [Analytics] endpoint is not an http or https URL, heartbeats are "
                           "off: ") +
                endpoint,
            kTag + QStringLiteral("trackDAUIfNeeded() called"),
            kTag + QStringLiteral("analytics_enabled was nil, default -> true"),
            kTag + QStringLiteral("trackDAUIfNeeded() called"),
        };
        EXPECT_EQ(log.lines(), expected);
        EXPECT_FALSE(s.tp.defaults->contains(AnalyticsService::installIDKey));
        EXPECT_EQ(s.server.requestCount(), 0u);
    }
}

// ---- proxy ---------------------------------------------------------------------------------

TEST(AnalyticsProxy, AProxyInTheEnvironmentIsLoggedAndNotUsed) {
    SilentServer proxy; // a request sent through it would wait here
    const QByteArray saved = qgetenv("http_proxy");
    qputenv("http_proxy",
            QStringLiteral("http://user:secret@127.0.0.1:%1/").arg(proxy.port()).toUtf8());
    // The network helper inherits that environment. Qt never proxies loopback addresses, so
    // the collector gets a name that does not resolve: sent directly, the request can only
    // fail; through the proxy it would reach the proxy's port.

    AnalyticsSetup s;
    s.tp.defaults->setValue(ServiceSettings::analyticsEndpointKey,
                            QStringLiteral("http://collector.invalid/v1/event"));
    const EnvironmentProxySettings environment;
    LogCapture log;
    AnalyticsService& service = s.make(environment);
    service.setRequestTimeout(300ms);
    trackAndWait(service, log);

    if (saved.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved);

    EXPECT_TRUE(log.contains(
        kTag +
        QStringLiteral("system proxy enabled: 1, host: 127.0.0.1, port: %1").arg(proxy.port())));
    EXPECT_TRUE(log.lines().last().startsWith(kTag + QStringLiteral("request failed: ")))
        << log.lines().last().toStdString();
    EXPECT_FALSE(proxy.hasPendingConnection());
    EXPECT_FALSE(s.tp.defaults->contains(AnalyticsService::lastHeartbeatDayKey));
}

TEST(AnalyticsProxy, TheLogLineTakesOnlyWhatItUnderstands) {
    struct Row {
        const char* name;
        std::optional<QVariantMap> settings;
        QString line;
    };
    using namespace proxykeys;
    const Row rows[] = {
        {"unavailable", std::nullopt, QStringLiteral("system proxy settings unavailable")},
        {"no proxy", QVariantMap{{kHTTPEnable, 0}},
         QStringLiteral("system proxy enabled: 0, host: -, port: 0")},
        {"complete",
         QVariantMap{
             {kHTTPEnable, 1}, {kHTTPProxy, QStringLiteral("proxy.lan")}, {kHTTPPort, 3128}},
         QStringLiteral("system proxy enabled: 1, host: proxy.lan, port: 3128")},
        {"wrong types",
         QVariantMap{{kHTTPEnable, QStringLiteral("1")}, {kHTTPProxy, 7}, {kHTTPPort, 80.5}},
         QStringLiteral("system proxy enabled: 0, host: -, port: 0")},
        {"empty map", QVariantMap{}, QStringLiteral("system proxy enabled: 0, host: -, port: 0")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AnalyticsSetup s;
        const FixedProxySettings proxy(r.settings);
        LogCapture log;
        trackAndWait(s.make(proxy), log);
        EXPECT_EQ(log.lines().value(5), kTag + r.line);
    }
}

TEST(EnvironmentProxy, ReadsHostAndPortOfTheProxyVariable) {
    using namespace proxykeys;
    struct Row {
        const char* value;
        QVariantMap expected;
    };
    const Row rows[] = {
        {"", {{kHTTPEnable, 0}}},
        {"   ", {{kHTTPEnable, 0}}},
        {"http://proxy.example:3128",
         {{kHTTPEnable, 1}, {kHTTPProxy, QStringLiteral("proxy.example")}, {kHTTPPort, 3128}}},
        {"proxy.example:8080",
         {{kHTTPEnable, 1}, {kHTTPProxy, QStringLiteral("proxy.example")}, {kHTTPPort, 8080}}},
        {"http://user:secret@10.0.0.1:3128/",
         {{kHTTPEnable, 1}, {kHTTPProxy, QStringLiteral("10.0.0.1")}, {kHTTPPort, 3128}}},
        {"http://proxy.example", {{kHTTPEnable, 1}, {kHTTPProxy, QStringLiteral("proxy.example")}}},
        {"http://", {{kHTTPEnable, 1}}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(EnvironmentProxySettings::fromProxyVariable(QString::fromUtf8(r.value)),
                  r.expected)
            << r.value;
}

TEST(EnvironmentProxy, LowerCaseVariableComesFirst) {
    struct Row {
        const char* lower; // nullptr: unset
        const char* upper;
        QString host; // empty: no proxy
    };
    const Row rows[] = {
        {nullptr, nullptr, QString()},
        {"http://lower:1", "http://upper:2", QStringLiteral("lower")},
        {nullptr, "http://upper:2", QStringLiteral("upper")},
        {"", "http://upper:2", QStringLiteral("upper")},
    };
    const QByteArray savedLower = qgetenv("http_proxy"), savedUpper = qgetenv("HTTP_PROXY");
    for (const Row& r : rows) {
        r.lower ? qputenv("http_proxy", r.lower) : qunsetenv("http_proxy");
        r.upper ? qputenv("HTTP_PROXY", r.upper) : qunsetenv("HTTP_PROXY");
        const auto settings = EnvironmentProxySettings().read();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->value(proxykeys::kHTTPProxy).toString(), r.host);
        EXPECT_EQ(settings->value(proxykeys::kHTTPEnable).toInt(), r.host.isEmpty() ? 0 : 1);
    }
    savedLower.isNull() ? qunsetenv("http_proxy") : qputenv("http_proxy", savedLower);
    savedUpper.isNull() ? qunsetenv("HTTP_PROXY") : qputenv("HTTP_PROXY", savedUpper);
}
