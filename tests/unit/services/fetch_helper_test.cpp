// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LoopbackServer.h"
#include "platform/none/FixedBundleInfo.h"
#include "services/HttpSession.h"
#include "services/UpdateService.h"
#include "ServiceTestSupport.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {

// A stand-in for the network helper: a shell script in a folder of its own.
struct FakeHelper {
    // An empty script still makes a program that runs and exits with 0, so a test that wants no
    // helper must name a path that was never written.
    explicit FakeHelper(const QByteArray& script) {
        path = dir.filePath(QStringLiteral("kelpling-fetch"));
        writeFile(path, "#!/bin/sh\n" + script);
        // This replaces the whole mode (rwx for the owner, nothing for others). Without the
        // execute bit the script could not be started.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The folder and all a script leaves in it go when this object does, so it has to outlive the
    // request and any reading of those files.
    QTemporaryDir dir;
    QString path;
};

struct HelperOutcome {
    int calls = 0;
    HttpResult result;
    bool answeredWithinSend = false;
    int ticks = 0;              // of a 10 ms timer, from the request on
    // Stays -1 when no answer comes at all, which keeps that apart from an answer before the first
    // tick (0).
    int ticksBeforeAnswer = -1; // of those, the ones before the answer came
};

// The first time-out limits a single request, the second the whole exchange. The default address
// is only filler: the scripts here never connect to it.
HelperOutcome sendThroughHelper(const QString& helper, NetworkTimeouts timeouts = {500ms, 1000ms},
                                const HttpRequest& request = {
                                    QUrl(QStringLiteral("http://127.0.0.1:9/")), "GET", {}, {}}) {
    HelperOutcome o;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&o] { ++o.ticks; });
    tick.start(10);
    // The session is a temporary, gone when this statement ends and before the event loop turns,
    // so the answer has to arrive without it.
    HttpSession(helper).send(request, timeouts, [&o](const HttpResult& r) {
        // The tick count is frozen at the first call, while `result` takes the latest one, so a
        // test has to check `calls` as well.
        if (++o.calls == 1)
            o.ticksBeforeAnswer = o.ticks;
        o.result = r;
    });
    // Has to be read before the wait below, which runs the event loop and lets later answers in.
    o.answeredWithinSend = o.calls > 0;
    // Not an ASSERT, since that cannot be used in a function returning a value. After a time-out
    // the caller gets `calls` 0 and a default result.
    EXPECT_TRUE(QTest::qWaitFor([&o] { return o.calls > 0; }, kWaitMs));
    QTest::qWait(100); // a second call would come by now
    return o;
}

} // namespace

TEST(NetworkHelper, AHelperThatFailsInAnyWayIsAFailedRequestWithALogLine) {
    struct Row {
        const char* name;
        QByteArray script; // empty: no helper at that path
        bool outlivesTheTimeOut = false;
    };
    // Each row breaks a different step: starting, exiting, finishing in time, or the form of the
    // output. `exec` makes the sleep take the shell's place, so ending the started process ends
    // the sleep too. The malformed answer has its status as a string instead of a number. The last
    // body is 4194400 bytes before Base64, 96 more than 4 MiB (4194304), inside otherwise
    // well-formed JSON.
    const Row rows[] = {
        {"missing", {}},
        {"exits 1", "exit 1\n"},
        {"killed", "kill -KILL $$\n"},
        {"sleeps past the time-out", "exec sleep 60\n", true},
        {"prints 10 MB", "head -c 10485760 /dev/zero | tr '\\0' a\n"},
        {"prints a malformed answer",
         "echo '{\"version\":1,\"kind\":\"http\",\"status\":\"200\"}'\n"},
        {"prints no JSON", "echo 'HTTP/1.1 200 OK'\n"},
        {"answers another version", "echo '{\"version\":2,\"kind\":\"notHttp\"}'\n"},
        {"claims a body over the limit",
         "printf '{\"version\":1,\"kind\":\"http\",\"status\":200,\"body\":\"'\n"
         "head -c 4194400 /dev/zero | base64 -w0\nprintf '\"}'\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FakeHelper helper(r.script);
        const QString path = r.script.isEmpty() ? helper.file("absent") : helper.path;
        LogCapture log;
        // 500 ms overall is far below the 60 s sleep, so that row can only end through a time-out.
        const HelperOutcome o = sendThroughHelper(path, {200ms, 500ms});
        EXPECT_EQ(o.calls, 1);
        EXPECT_EQ(o.result.kind, HttpResult::Kind::TransportError);
        EXPECT_FALSE(o.result.errorDescription.isEmpty());
        // Counting never waits for the helper: the answer always comes later, from the event
        // loop, which ran all along while a helper took its time.
        EXPECT_FALSE(o.answeredWithinSend);
        // The other helpers may be done before the first 10 ms tick, so 0 is a valid count for
        // them.
        if (r.outlivesTheTimeOut) {
            EXPECT_GT(o.ticksBeforeAnswer, 0);
        }
        EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Fetch] the network helper ")).size(), 1)
            << log.lines().join(QLatin1Char('\n')).toStdString();
    }
}

TEST(NetworkHelper, AnUpdateCheckThroughABrokenHelperFailsAndTheServiceGoesOn) {
    FakeHelper helper("exit 1\n");
    TestPlatform tp;
    Platform platform = tp.platform();
    platform.paths.fetchHelper = helper.path;
    tp.defaults->setValue(QStringLiteral("updateEndpoint"),
                          QStringLiteral("http://127.0.0.1:9/app-version.json"));
    FixedBundleInfo bundle({{bundlekeys::kShortVersion, QStringLiteral("1.0.0")}});
    UpdateService service(platform, bundle);
    std::vector<ManualCheckResult> results;
    // The second check is asked for before this test runs the event loop, so both are under way
    // without waiting for each other's failure.
    for (int i = 0; i < 2; ++i)
        service.checkForUpdateManually([&](const ManualCheckResult& r) { results.push_back(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 2; }, kWaitMs));
    for (const ManualCheckResult& r : results)
        EXPECT_EQ(r.kind, ManualCheckResult::Kind::Failed);
}

// The helper gets the request and nothing else: no open file of this process, no way to the
// desktop, and only the request's own fields on its input.
TEST(NetworkHelper, TheHelperSeesTheRequestAndNothingElse) {
    // `$0` is the helper's own path, so the three files land where `file()` looks for them. `cat`
    // returns only at the end of its input, so the script gets to its answer only once the sender
    // closes the pipe. `$$` is the shell, so its descriptors are listed and not those of `ls`.
    // `${DISPLAY-unset}` prints "unset" only if the variable does not exist; an empty one would
    // print nothing.
    FakeHelper helper(
        "cat > \"$(dirname \"$0\")/request\"\n"
        "ls /proc/$$/fd > \"$(dirname \"$0\")/fds\"\n"
        "echo \"${DISPLAY-unset} ${WAYLAND_DISPLAY-unset}\" > \"$(dirname \"$0\")/env\"\n"
        "echo '{\"version\":1,\"kind\":\"http\",\"status\":204}'\n");
    // A descriptor without close-on-exec, as a library might leave one.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // 0 to 2 are the helper's own standard streams; a number among them would be found in its list
    // without any leak.
    ASSERT_GE(leaked, 3);
    const QByteArray display = qgetenv("DISPLAY");
    // Set on purpose, so that the check also means something on a machine without a display.
    qputenv("DISPLAY", ":77");
    const HttpRequest request{QUrl(QStringLiteral("http://127.0.0.1:9/v1/event")), "POST",
                              "application/json", "{\"event\":\"app_heartbeat\"}"};
    const HelperOutcome o = sendThroughHelper(helper.path, {5000ms, 0ms}, request);
    ::close(leaked);
    // A null value means the variable did not exist, which differs from an empty one, so it is
    // removed again instead of being set to "".
    if (display.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);

    EXPECT_EQ(o.result.kind, HttpResult::Kind::Http);
    EXPECT_EQ(o.result.status, 204);
    // The script's answer has no "body" field, which must come out as no body and not as an empty
    // one.
    EXPECT_FALSE(o.result.body.has_value());
    // Splitting gives whole numbers to compare: a leaked 7 is found as "7" but not inside "17".
    const QStringList fds =
        QString::fromLatin1(readFile(helper.file("fds")))
            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    EXPECT_FALSE(fds.contains(QString::number(leaked))) << fds.join(' ').toStdString();
    EXPECT_EQ(readFile(helper.file("env")), "unset unset\n");
    const QJsonObject sent = QJsonDocument::fromJson(readFile(helper.file("request"))).object();
    QStringList keys = sent.keys();
    keys.sort();
    // The full list is compared, so an extra field fails the test just as a missing one does.
    EXPECT_EQ(keys,
              QStringList({"body", "contentType", "maxBodyBytes", "method", "overallTimeoutMs",
                           "proxy", "requestTimeoutMs", "url", "version"}));
    EXPECT_EQ(sent.value("url").toString(), QStringLiteral("http://127.0.0.1:9/v1/event"));
    // The body travels as Base64 and is decoded before it is compared.
    EXPECT_EQ(QByteArray::fromBase64(sent.value("body").toString().toLatin1()), request.body);
    EXPECT_EQ(sent.value("proxy").toString(), QStringLiteral("none"));
}

// The real helper refuses what it was not made for, whoever hands it the request.
TEST(NetworkHelper, TheRealHelperTakesOnlyWebAddressesAndItsOwnFormat) {
    struct Row {
        const char* name;
        QByteArray input;
    };
    // Well-formed apart from its scheme, so the address is the only reason to refuse it.
    const fetch::Request file{QUrl(QStringLiteral("file:///etc/passwd")), "GET", {}, {}, 1024, {}};
    // The DELETE row is made by editing an encoded GET request; the quotes in the pattern limit
    // the replacement to the method's value.
    const Row rows[] = {
        {"a file address", fetch::encodeRequest(file)},
        {"not JSON", "GET / HTTP/1.1\r\n\r\n"},
        {"another method",
         QByteArray(fetch::encodeRequest(
                        {QUrl(QStringLiteral("http://127.0.0.1:9/")), "GET", {}, {}, 1024, {}}))
             .replace("\"GET\"", "\"DELETE\"")},
        {"too large", QByteArray(fetch::maxRequestBytes + 10, ' ')},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QProcess helper;
        helper.start(QStringLiteral(KELPLING_FETCH_HELPER), {});
        helper.write(r.input);
        // Closes the pipe once the buffered input is written, so the helper sees where the request
        // ends.
        helper.closeWriteChannel();
        ASSERT_TRUE(helper.waitForFinished(kWaitMs));
        QString error;
        const auto answer =
            fetch::decodeAnswer(helper.readAllStandardOutput().trimmed(), 1024, &error);
        // A refusal is still an answer in the proper format; stopping here also guards the
        // dereferences below.
        ASSERT_TRUE(answer) << error.toStdString();
        EXPECT_EQ(answer->kind, HttpResult::Kind::TransportError);
        EXPECT_TRUE(answer->errorDescription.startsWith(QStringLiteral("Request refused")))
            << answer->errorDescription.toStdString();
        // The refusal shows twice, in the answer and in the exit code.
        EXPECT_NE(helper.exitCode(), 0);
    }
}

// The process that sees the user's input maps no network, TLS or proxy library.
TEST(NetworkHelper, TheCountingProgramLinksNoNetworkLibrary) {
#ifndef KELPLING_PROGRAM
    GTEST_SKIP() << "the sanitizer build builds no program";
#else
    const QRegularExpression network(
        QStringLiteral("Qt6Network|libssl|libcrypto|gssapi|krb5|libproxy|libcurl|gnutls"));
    QProcess readelf;
    // `-d` prints the dynamic section, which names only the libraries the program itself asks for.
    readelf.start(QStringLiteral("readelf"),
                  {QStringLiteral("-d"), QStringLiteral(KELPLING_PROGRAM)});
    ASSERT_TRUE(readelf.waitForFinished(kWaitMs));
    const QString dynamic = QString::fromLocal8Bit(readelf.readAllStandardOutput());
    // If readelf failed or printed nothing, the search below would find no match and pass; a
    // library known to be there rules that out.
    ASSERT_TRUE(dynamic.contains(QStringLiteral("libQt6Core"))) << dynamic.toStdString();
    EXPECT_FALSE(dynamic.contains(network)) << dynamic.toStdString();
    // Nor does any library it loads.
    QProcess ldd;
    // ldd follows the dependencies of each library too, so it catches one that comes in
    // indirectly.
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(KELPLING_PROGRAM)});
    ASSERT_TRUE(ldd.waitForFinished(kWaitMs));
    const QString closure = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    EXPECT_FALSE(closure.contains(network)) << closure.toStdString();
    // The helper does, which shows the check can see one.
    readelf.start(QStringLiteral("readelf"),
                  {QStringLiteral("-d"), QStringLiteral(KELPLING_FETCH_HELPER)});
    ASSERT_TRUE(readelf.waitForFinished(kWaitMs));
    EXPECT_TRUE(QString::fromLocal8Bit(readelf.readAllStandardOutput()).contains(network));
#endif
}
