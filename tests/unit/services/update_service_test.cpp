// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LoopbackServer.h"
#include "platform/none/FixedBundleInfo.h"
#include "services/ServiceSettings.h"
#include "services/UpdateService.h"
#include "ServiceTestSupport.h"
#include "support/TestPlatform.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {

// Runs UpdateService against a loopback HTTP server and checks how it compares versions, validates
// the version document, reports to its callers, honours remind-later dates and gives up on slow
// servers. UpdateSetup ties the parts together: it sets up the route, starts the server, stores
// the address in the defaults and only then builds the service. A test then runs an automatic or a
// manual check and compares both the result and the log lines. The automatic check answers with an
// update or nothing, so a failure looks like "no update" there, while the manual check tells the
// two apart.
const QString kAuto = QStringLiteral("🚀 [Update] checkForUpdate() called, current=");
const QString kManual = QStringLiteral("🚀 [Update] checkForUpdateManually() called, current=");

// An invalid variant leaves the key out altogether, while a value of the wrong type is still
// inserted, so a test can tell an absent version from an unusable one.
FixedBundleInfo bundleWithVersion(const QVariant& version) {
    QVariantMap values;
    if (version.isValid())
        values.insert(bundlekeys::kShortVersion, version);
    return FixedBundleInfo(values);
}

// A version document server, with the service pointed at it through "updateEndpoint".
struct UpdateSetup {
    explicit UpdateSetup(const QVariant& version = QStringLiteral("1.0.0"))
        : bundle(bundleWithVersion(version)) {}

    // Serves `body` with `status` at /app-version.json and makes the service.
    UpdateService& serve(int status, const std::string& body) {
        // Status and body are captured by value because the handler runs after serve() has
        // returned, when a temporary passed as the body, such as the result of document(), may
        // already be gone.
        server.get("/app-version.json", [status, body](const auto&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
        server.start();
        return make(server.url(QStringLiteral("/app-version.json")));
    }

    // The endpoint is stored before the service is built from the platform, so the service finds
    // it from its first moment. A second call destroys the earlier service, and references
    // returned before then dangle.
    UpdateService& make(const QString& endpoint) {
        tp.defaults->setValue(ServiceSettings::updateEndpointKey, endpoint);
        service = std::make_unique<UpdateService>(tp.platform(), bundle);
        return *service;
    }

    // Requests still in flight end with the service's network manager; the server then
    // stops without waiting for an idle connection.
    ~UpdateSetup() {
        // The destructor body runs before the members are destroyed, so the server is still there
        // while the service goes. Objects released with deleteLater() wait for an event loop that
        // no longer runs here; delivering their DeferredDelete events by hand deletes them now and
        // not at some later time.
        service.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Members are destroyed in reverse order, so the platform and the bundle the service was built
    // from outlive it.
    TestPlatform tp;
    FixedBundleInfo bundle;
    LoopbackServer server;
    std::unique_ptr<UpdateService> service;
};

std::string document(const std::string& latest,
                     const std::string& url = "https://kelpling.app/download") {
    return R"({"latest_version":")" + latest + R"(","download_url":")" + url + R"("})";
}

} // namespace

// ---- version comparison --------------------------------------------------------------------

TEST(UpdateCompareVersions, Table) {
    struct Row {
        const char* a;
        const char* b;
        int expected;
    };
    // Versions are split at the dots and compared piece by piece as signed 64-bit numbers. In
    // "1.10.0" against "1.9.5" the first pieces tie and 10 beats 9, where text order would say the
    // opposite. A piece that does not parse as a whole counts as 0, which is why "3-beta" equals
    // "0" and not "3". A sign is part of the number, so "1.-1" is below "1.0", and the lowest
    // 64-bit value still counts while the one below it turns into 0.
    const Row rows[] = {
        {"1.10.0", "1.9.5", 1}, // numbers, not text
        {"1.2", "1.2.0", 0},    // a missing piece counts as 0
        {"2.0-beta", "2.0", 0}, // "0-beta" is not a number: 0
        {"r3", "1.0", -1},
        {"1.0.1", "0.0.0", 1},
        {"1.2.3", "1.2.4", -1},
        {"10", "9", 1},
        {"01", "1", 0},
        {"1.0.0.1", "1", 1},
        {"1..2", "1.2", 0}, // empty pieces are dropped
        {".1.", "1", 0},
        {"", "", 0},
        {"", "0.0", 0},
        {"1", "", 1},
        {"3-beta", "0", 0},
        {"rc2", "0", 0},
        {" 1", "0", 0},      // a leading blank makes the piece 0
        {"1.2 ", "1.2", -1}, // "2 " is 0
        {"+2", "2", 0},
        {"-1", "0", -1},
        {"1.-1", "1.0", -1},
        {"+", "0", 0},
        {"-", "0", 0},
        {"1.+-2", "1.0", 0},
        {"9223372036854775807", "9223372036854775806", 1},
        {"9223372036854775808", "0", 0}, // does not fit: 0
        {"-9223372036854775808", "-9223372036854775807", -1},
        {"-9223372036854775809", "0", 0},
        {"\xef\xbc\x91", "0", 0}, // a full-width digit is not an ASCII digit
    };
    for (const Row& r : rows) {
        const QString a = QString::fromUtf8(r.a), b = QString::fromUtf8(r.b);
        EXPECT_EQ(UpdateService::compareVersions(a, b), r.expected) << r.a << " vs " << r.b;
        // Swapping the arguments must flip the sign and leave 0 as it is, which catches a rule
        // that is applied to one side only.
        EXPECT_EQ(UpdateService::compareVersions(b, a), -r.expected) << r.b << " vs " << r.a;
    }
}

// ---- fetch and validation ------------------------------------------------------------------

// Each failure in the order the response is checked: the line logged and the message the
// manual check hands on. The automatic check logs the same line and gets nothing.
TEST(UpdateFetch, FailuresLogTheirLineAndGiveTheirMessage) {
    struct Row {
        const char* name;
        int status; // 0: nothing listens on the port
        std::string body;
        QString log;
        QString message;
    };
    const QString notJson = QStringLiteral("The version document is not valid JSON (%1)");
    // The body is 1024 bytes over the limit and made of blanks, so if the limit did not stop it,
    // it would be reported as invalid JSON and the row's message would not match.
    const std::string big(HttpSession::maxBodyBytes + 1024, ' ');
    // Several rows would fail more than one check, or none of the later ones, and so fix the
    // order. The 500 row carries a well-formed document, which shows that the status is judged
    // before the body. "latest empty before url" has an empty version and a bad address and must
    // be reported for its version. A 204 is treated like an error status although it lies in the
    // 2xx range, as it brings no document.
    const Row rows[] = {
        {"refused", 0, "", QStringLiteral("request failed: Connection refused"),
         QStringLiteral("Connection refused")},
        {"404", 404, "not here", QStringLiteral("non-2xx status: 404"), QStringLiteral("HTTP 404")},
        {"500", 500, document("9.9"), QStringLiteral("non-2xx status: 500"),
         QStringLiteral("HTTP 500")},
        {"301 not followed", 301, "moved", QStringLiteral("non-2xx status: 301"),
         QStringLiteral("HTTP 301")},
        {"204 no body", 204, "", QStringLiteral("non-2xx status: 204"), QStringLiteral("HTTP 204")},
        {"empty body", 200, "",
         QStringLiteral("decode failed: ") +
             notJson.arg(QStringLiteral("illegal value at offset 0")),
         notJson.arg(QStringLiteral("illegal value at offset 0"))},
        {"not json", 200, "latest 2.0",
         QStringLiteral("decode failed: ") +
             notJson.arg(QStringLiteral("illegal value at offset 1")),
         notJson.arg(QStringLiteral("illegal value at offset 1"))},
        {"array", 200, "[\"2.0\"]",
         QStringLiteral("decode failed: The version document is not a JSON object"),
         QStringLiteral("The version document is not a JSON object")},
        {"latest absent", 200, R"({"download_url":"https://kelpling.app/d"})",
         QStringLiteral("decode failed: The version document has no \"latest_version\""),
         QStringLiteral("The version document has no \"latest_version\"")},
        {"latest not a string", 200, R"({"latest_version":2,"download_url":"https://k.app/d"})",
         QStringLiteral("decode failed: The version document's \"latest_version\" is not a string"),
         QStringLiteral("The version document's \"latest_version\" is not a string")},
        {"latest null", 200, R"({"latest_version":null,"download_url":"https://k.app/d"})",
         QStringLiteral("decode failed: The version document's \"latest_version\" is not a string"),
         QStringLiteral("The version document's \"latest_version\" is not a string")},
        {"url absent", 200, R"({"latest_version":"2.0"})",
         QStringLiteral("decode failed: The version document has no \"download_url\""),
         QStringLiteral("The version document has no \"download_url\"")},
        {"minimum not a string", 200,
         R"({"latest_version":"2.0","download_url":"https://k.app/d","min_supported_version":1})",
         QStringLiteral("decode failed: The version document's \"min_supported_version\" is not "
                        "a string"),
         QStringLiteral("The version document's \"min_supported_version\" is not a string")},
        {"latest empty", 200, document(""), QStringLiteral("payload missing latestVersion"),
         QStringLiteral("Missing latest version")},
        {"latest empty before url", 200, document("", "not a url"),
         QStringLiteral("payload missing latestVersion"), QStringLiteral("Missing latest version")},
        {"url empty", 200, document("2.0", ""), QStringLiteral("payload invalid downloadURL"),
         QStringLiteral("Invalid download URL")},
        {"url unparsable", 200, document("2.0", "not a url"),
         QStringLiteral("payload invalid downloadURL"), QStringLiteral("Invalid download URL")},
        {"url file", 200, document("2.0", "file:///etc/passwd"),
         QStringLiteral("payload invalid downloadURL"), QStringLiteral("Invalid download URL")},
        {"url javascript", 200, document("2.0", "javascript:alert(1)"),
         QStringLiteral("payload invalid downloadURL"), QStringLiteral("Invalid download URL")},
        {"url custom handler", 200, document("2.0", "kelpling://install"),
         QStringLiteral("payload invalid downloadURL"), QStringLiteral("Invalid download URL")},
        {"url ftp", 200, document("2.0", "ftp://kelpling.app/k.tar.gz"),
         QStringLiteral("payload invalid downloadURL"), QStringLiteral("Invalid download URL")},
        {"url without host", 200, document("2.0", "https://"),
         QStringLiteral("payload invalid downloadURL"), QStringLiteral("Invalid download URL")},
        {"too large", 200, big, QStringLiteral("request failed: Response too large"),
         QStringLiteral("Response too large")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        UpdateSetup s;
        UpdateService& service =
            r.status == 0
                ? s.make(QStringLiteral("http://127.0.0.1:%1/app-version.json").arg(closedPort()))
                : s.serve(r.status, r.body);
        // Capturing starts once the service exists, so the lines compared below come from the two
        // checks and not from setting up.
        LogCapture log;
        EXPECT_EQ(runManual(service), ManualCheckResult::failed(r.message));
        EXPECT_EQ(runAutomatic(service), std::nullopt);
        // The manual check runs first and the automatic one second, so the same failure line
        // appears twice, each time after the start line of its own check. The version in the start
        // lines is the default of UpdateSetup.
        const QStringList expected = {
            kManual + QStringLiteral("1.0.0"), QStringLiteral("🚀 [Update] ") + r.log,
            kAuto + QStringLiteral("1.0.0"), QStringLiteral("🚀 [Update] ") + r.log};
        EXPECT_EQ(log.lines(), expected);
    }
}

TEST(UpdateFetch, AcceptedDocuments) {
    struct Row {
        const char* name;
        std::string body;
        QString latest;
        QString url;
        bool newer; // than the running 0.1
    };
    // The blank version is not empty, so it passes the check for a missing version and goes on to
    // the comparison. There "  " counts as 0: against 0.1 the first pieces tie at 0, then the
    // missing second piece, 0, is below 1, so the answer is "up to date".
    const Row rows[] = {
        {"minimum null",
         R"({"latest_version":"2.0","download_url":"https://kelpling.app/d","min_supported_version":null})",
         QStringLiteral("2.0"), QStringLiteral("https://kelpling.app/d"), true},
        {"minimum absent", document("2.0"), QStringLiteral("2.0"),
         QStringLiteral("https://kelpling.app/download"), true},
        {"minimum a string, other members ignored",
         R"({"latest_version":"2.0","download_url":"http://dl.kelpling.app/k.deb","min_supported_version":"1.0","notes":[1]})",
         QStringLiteral("2.0"), QStringLiteral("http://dl.kelpling.app/k.deb"), true},
        {"blank version counts as present", document("  "), QStringLiteral("  "),
         QStringLiteral("https://kelpling.app/download"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        UpdateSetup s(QStringLiteral("0.1"));
        UpdateService& service = s.serve(200, r.body);
        const ManualCheckResult result = runManual(service);
        EXPECT_EQ(result, r.newer ? ManualCheckResult::updateAvailable(
                                        {QStringLiteral("0.1"), r.latest, QUrl(r.url)})
                                  : ManualCheckResult::upToDate(QStringLiteral("0.1")));
    }
}

TEST(UpdateFetch, SendsOnePlainGetOfTheEndpoint) {
    UpdateSetup s;
    UpdateService& service = s.serve(200, document("1.0.0"));
    runManual(service);
    const auto requests = s.server.requests();
    // This has to be an ASSERT because the lines below read the first element. A count of exactly
    // one also rules out a probing or repeated request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/app-version.json");
    EXPECT_TRUE(requests[0].body.empty());
    EXPECT_FALSE(requests[0].headers.count("Cookie"));
    EXPECT_FALSE(requests[0].headers.count("Authorization"));
    // Uncompressed, and never the user's languages.
    EXPECT_EQ(httplib::detail::get_header_value(requests[0].headers, "Accept-Encoding", 0, ""),
              std::string("identity"));
    EXPECT_EQ(httplib::detail::get_header_value(requests[0].headers, "Accept-Language", 0, ""),
              std::string("*"));
}

// ---- the two checks ------------------------------------------------------------------------

TEST(UpdateChecks, NewerEqualAndOlder) {
    struct Row {
        const char* name;
        QVariant bundleVersion; // invalid: absent
        const char* latest;
        QString current;
        bool newer;
    };
    // Without a usable version string the app counts as 0.0.0, so any version above that is
    // offered. The number 105 is the telling case: read as the text "105" it would be newer than
    // 1.0.1 and nothing would be offered.
    const Row rows[] = {
        {"1.10.0 over 1.9.5", QStringLiteral("1.9.5"), "1.10.0", QStringLiteral("1.9.5"), true},
        {"1.2 equals 1.2.0", QStringLiteral("1.2.0"), "1.2", QStringLiteral("1.2.0"), false},
        {"2.0-beta equals 2.0", QStringLiteral("2.0"), "2.0-beta", QStringLiteral("2.0"), false},
        {"r3 is older than 1.0", QStringLiteral("1.0"), "r3", QStringLiteral("1.0"), false},
        {"no version in the bundle", QVariant(), "1.0.1", QStringLiteral("0.0.0"), true},
        {"a version that is not a string", QVariant(105), "1.0.1", QStringLiteral("0.0.0"), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        UpdateSetup s(r.bundleVersion);
        UpdateService& service = s.serve(200, document(r.latest));
        const QString latest = QString::fromUtf8(r.latest);
        const UpdateInfo info{r.current, latest,
                              QUrl(QStringLiteral("https://kelpling.app/download"))};
        EXPECT_EQ(service.currentVersion(), r.current);

        LogCapture log;
        EXPECT_EQ(runAutomatic(service), r.newer ? std::optional(info) : std::nullopt);
        EXPECT_EQ(runManual(service), r.newer ? ManualCheckResult::updateAvailable(info)
                                              : ManualCheckResult::upToDate(r.current));
        // There are three lines for two checks because the automatic check logs the outcome of its
        // comparison and the manual one logs its start alone.
        const QStringList expected = {
            kAuto + r.current,
            QStringLiteral("🚀 [Update] latest=%1, shouldUpdate=%2")
                .arg(latest, r.newer ? QStringLiteral("true") : QStringLiteral("false")),
            kManual + r.current,
        };
        EXPECT_EQ(log.lines(), expected);
    }
}

TEST(UpdateChecks, RemindLaterSilencesOnlyTheAutomaticCheckForLessThanADay) {
    struct Row {
        const char* name;
        QVariant stored; // under update_remind_later_version_1.5; a QDateTime or anything else
        const char* latest;
        bool silenced;
    };
    // The rows are computed from this fixed time before a setup exists, so it has to equal the
    // start time of the test platform's clock. The ASSERT in the loop stops a row if the two ever
    // drift apart.
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0));
    // A reminder holds while its age is below 24 hours, with the limit itself excluded: at
    // 86,400,000 ms it has run out, at 86,399,999 ms it still holds. A date in the future has a
    // negative age, which is below the limit too, so it silences the check. A stored value that is
    // not a date counts as no reminder.
    const Row rows[] = {
        {"23 h ago, same version", now.addSecs(-23 * 3600), "1.5", true},
        {"23 h ago, other version", now.addSecs(-23 * 3600), "1.6", false},
        {"25 h ago", now.addSecs(-25 * 3600), "1.5", false},
        {"exactly 24 h ago", now.addSecs(-24 * 3600), "1.5", false},
        {"just under 24 h ago", now.addMSecs(-24 * 3600 * 1000 + 1), "1.5", true},
        {"in the future", now.addSecs(3600), "1.5", true},
        {"not a date", QStringLiteral("2024-05-01"), "1.5", false},
        {"a number", QVariant(1), "1.5", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        UpdateSetup s;
        ASSERT_EQ(s.tp.time.now(), now);
        // The date is stored under 1.5 in every row, so the row that serves 1.6 finds no reminder
        // for its version.
        s.tp.defaults->setValue(UpdateService::remindLaterKeyPrefix + QStringLiteral("1.5"),
                                r.stored);
        UpdateService& service = s.serve(200, document(r.latest));
        const QString latest = QString::fromUtf8(r.latest);
        const UpdateInfo info{QStringLiteral("1.0.0"), latest,
                              QUrl(QStringLiteral("https://kelpling.app/download"))};

        EXPECT_EQ(service.isRemindLaterActive(latest), r.silenced);
        LogCapture log;
        EXPECT_EQ(runAutomatic(service), r.silenced ? std::nullopt : std::optional(info));
        // Index 1 is the line after the start line. value() gives an empty string when the line is
        // missing, so the comparison fails instead of the access running past the end.
        EXPECT_EQ(log.lines().value(1),
                  r.silenced
                      ? QStringLiteral("🚀 [Update] remind-later is active for ") + latest
                      : QStringLiteral("🚀 [Update] latest=%1, shouldUpdate=true").arg(latest));
        // The same date is still stored at this point, so an offer here shows that the manual
        // check does not consult it.
        EXPECT_EQ(runManual(service), ManualCheckResult::updateAvailable(info));
    }
}

TEST(UpdateChecks, RemindLaterDateSurvivesTheSettingsFile) {
    UpdateSetup s;
    const QString key = UpdateService::remindLaterKeyPrefix + QStringLiteral("1.4.0");
    // The full key is pinned because reminders that users have already saved would no longer be
    // found under another prefix.
    EXPECT_EQ(key, QStringLiteral("update_remind_later_version_1.4.0"));
    s.tp.defaults->setValue(key, s.tp.time.now().addSecs(-3600));
    s.tp.defaults->sync();
    // After sync() a second UserDefaults reads the same file, so the date has to pass through its
    // written form and is not merely handed back from memory. Had it come back as plain text it
    // would count as no date, as in the "not a date" row above, and the reminder would be lost.
    UserDefaults reread(s.tp.defaults->fileName());
    UpdateService service(Platform{&s.tp.time, &s.tp.time, &reread, {}, nullptr, nullptr},
                          s.bundle);
    EXPECT_TRUE(service.isRemindLaterActive(QStringLiteral("1.4.0")));
}

TEST(UpdateChecks, ResultsArriveAfterTheServiceIsGone) {
    // The automatic check holds the service weakly and gets nothing; the manual check
    // holds only its completion and still gets its result.
    UpdateSetup s;
    UpdateService& service = s.serve(200, document("2.0"));
    auto automatic = std::make_shared<Calls<std::optional<UpdateInfo>>>();
    auto manual = std::make_shared<Calls<ManualCheckResult>>();
    // Each callback captures the shared pointer by value, so the recorder stays alive for as long
    // as a pending request may still call it.
    service.checkForUpdate([automatic](const auto& v) { automatic->recorder()(v); });
    service.checkForUpdateManually([manual](const auto& v) { manual->recorder()(v); });
    // No event loop has run since the two calls, so both requests are still open when the service
    // is destroyed. The reference `service` dangles from here on and must not be used again.
    s.service.reset();

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !automatic->values.empty() && !manual->values.empty(); }, kWaitMs));
    // One more round of events gives a second completion the chance to arrive before the counts
    // are checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(automatic->values.size(), 1u);
    // 2.0 is newer than 1.0.0 and would have been offered if the service still existed, so the
    // empty answer comes from its absence.
    EXPECT_EQ(automatic->values[0], std::nullopt);
    ASSERT_EQ(manual->values.size(), 1u);
    EXPECT_EQ(manual->values[0], ManualCheckResult::updateAvailable(
                                     {QStringLiteral("1.0.0"), QStringLiteral("2.0"),
                                      QUrl(QStringLiteral("https://kelpling.app/download"))}));
}

// Starts three checks of each kind before the event loop gets to run, so all six are open at the
// same time. Each must complete once, with no check cancelling or replacing another.
TEST(UpdateChecks, ChecksMayOverlap) {
    UpdateSetup s(QStringLiteral("1.0"));
    UpdateService& service = s.serve(200, document("1.1"));
    auto automatic = std::make_shared<Calls<std::optional<UpdateInfo>>>();
    auto manual = std::make_shared<Calls<ManualCheckResult>>();
    for (int i = 0; i < 3; ++i) {
        service.checkForUpdate([automatic](const auto& v) { automatic->recorder()(v); });
        service.checkForUpdateManually([manual](const auto& v) { manual->recorder()(v); });
    }
    // The counts are compared for equality, so an extra completion that arrives during the wait
    // makes it time out instead of passing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return automatic->values.size() == 3 && manual->values.size() == 3; }, kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(automatic->values.size(), 3u);
    EXPECT_EQ(manual->values.size(), 3u);
    // Three rounds of two checks make six requests, which shows that overlapping checks neither
    // share a response nor get one from a cache.
    EXPECT_EQ(s.server.requestCount(), 6u);
}

// ---- timeouts ------------------------------------------------------------------------------

// A server that accepts and never answers, and one that sends a byte now and then and
// never finishes: both fail as transport errors once a (shortened) limit runs out, and the
// event loop keeps running meanwhile.
TEST(UpdateTimeouts, SilentAndEndlessServersFailAndNothingBlocks) {
    struct Row {
        const char* name;
        bool trickle;
        NetworkTimeouts timeouts;
    };
    // In each row the limit under test is the short one, 200 ms, and the other is 600 ms, so it is
    // clear which of them ended the check. Both give the same message, so the lengths are what
    // keep the two cases apart.
    const Row rows[] = {
        {"never answers: request timeout", false, {200ms, 600ms}},
        {"never finishes: overall timeout", true, {600ms, 200ms}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        UpdateSetup s;
        SilentServer silent;
        if (r.trickle) {
            s.server.get("/app-version.json", [](const auto&, httplib::Response& res) {
                res.set_chunked_content_provider("application/json",
                                                 [](size_t offset, httplib::DataSink& sink) {
                                                     // A hundred bytes at 50 ms each take about 5 s, far
                                                     // longer than either limit, so the client gives up
                                                     // first. The bound still lets the handler end by
                                                     // itself, so that it cannot hold up the server's
                                                     // stop for good.
                                                     if (offset >= 100) { // bounded
                                                         sink.done();
                                                         return true;
                                                     }
                                                     std::this_thread::sleep_for(50ms);
                                                     return sink.write(" ", 1);
                                                 });
            });
            s.server.start();
        }
        UpdateService& service =
            s.make(r.trickle ? s.server.url(QStringLiteral("/app-version.json"))
                             : silent.url(QStringLiteral("/app-version.json")));
        // The limits are set before the check starts, so the request is made with the short ones.
        service.setTimeouts(r.timeouts);

        auto manual = std::make_shared<Calls<ManualCheckResult>>();
        bool loopRanFirst = false;
        // A zero timer fires once the event loop gets to run and notes whether the result is still
        // outstanding. If the check blocked until its timeout, the result would already be there
        // and the flag would stay false. The lambda refers to locals, so the loop has to run
        // within this scope, as it does in the wait below.
        QTimer::singleShot(0, [&] { loopRanFirst = manual->values.empty(); });
        LogCapture log;
        service.checkForUpdateManually([manual](const auto& v) { manual->recorder()(v); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !manual->values.empty(); }, kWaitMs));
        EXPECT_TRUE(loopRanFirst);
        EXPECT_EQ(manual->values[0],
                  ManualCheckResult::failed(QStringLiteral("Request timed out")));
        EXPECT_TRUE(log.contains(QStringLiteral("🚀 [Update] request failed: Request timed out")));

        // The other limit runs out later and must not complete the check again.
        QTest::qWait(int(std::max(r.timeouts.request, r.timeouts.overall).count()) + 100);
        EXPECT_EQ(manual->values.size(), 1u);
    }
}

// ---- configuration -------------------------------------------------------------------------

TEST(UpdateConfiguration, AnEndpointThatIsNotAWebAddressIsReportedOnceAndNothingIsSent) {
    const char* rows[] = {
        "not a url",
        "ftp://127.0.0.1:%1/app-version.json",
        "file:///tmp/app-version.json",
        "httpx://127.0.0.1:%1/app-version.json",
        "javascript:alert(1)",
        "http://",
        "127.0.0.1:%1/app-version.json",
        " http://127.0.0.1:%1/app-version.json",
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        UpdateSetup s;
        s.server.get("/app-version.json", [](const auto&, httplib::Response& res) {
            res.set_content(document("9.0"), "application/json");
        });
        s.server.start();
        // The real port goes into the rows that have a place for it, so a wrongly accepted address
        // could reach the running server and the request count of 0 means something. replace()
        // leaves rows without the marker alone, where arg() would print a warning.
        const QString endpoint =
            QString::fromUtf8(row).replace(QStringLiteral("%1"), QString::number(s.server.port()));
        // Capturing starts before the service is made because the line about the endpoint is
        // expected ahead of the first check.
        LogCapture log;
        UpdateService& service = s.make(endpoint);
        EXPECT_EQ(service.endpoint(), std::nullopt);
        EXPECT_EQ(runAutomatic(service), std::nullopt);
        EXPECT_EQ(runManual(service),
                  ManualCheckResult::failed(QStringLiteral("Invalid endpoint")));
        EXPECT_EQ(runAutomatic(service), std::nullopt);
        // Three checks log three start lines, while the line about the endpoint appears once and
        // is not repeated by the later checks.
        const QStringList expected = {
            QStringLiteral("🔴 [Update] endpoint is not an http or https URL, update checks are "
                           "off: ") +
                endpoint,
            kAuto + QStringLiteral("1.0.0"),
            kManual + QStringLiteral("1.0.0"),
            kAuto + QStringLiteral("1.0.0"),
        };
        EXPECT_EQ(log.lines(), expected);
        EXPECT_EQ(s.server.requestCount(), 0u);
    }
}

TEST(UpdateConfiguration, TheBuiltInEndpointAppliesWithoutTheSetting) {
    TestPlatform tp;
    const FixedBundleInfo bundle;
    // The capture is in place before the service is built, so a complaint about the built-in
    // address would be seen. No check is started, so the test sends nothing to that address.
    LogCapture log;
    UpdateService service(tp.platform(), bundle);
    EXPECT_EQ(service.endpoint(), QUrl(ServiceSettings::builtInUpdateEndpoint()));
    EXPECT_TRUE(log.lines().isEmpty());
}
