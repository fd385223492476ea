// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/HttpSession.h"

#include "base/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <unistd.h>

namespace kelpling {
namespace {

// Time the helper gets beyond the request's own limits to start, answer and end.
constexpr std::chrono::milliseconds kGrace{3000};

void logProblem(const QString& text) {
    logWarning(lcServices, QStringLiteral("🔴 [Fetch] ") + text);
}

// The helper's environment: the user's, without the ways to the desktop and the session bus,
// which it has no business with.
QProcessEnvironment helperEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                             "SESSION_MANAGER", "KELPLING_INPUTD_SOCKET"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

std::chrono::milliseconds longestRun(const NetworkTimeouts& timeouts) {
    return (timeouts.overall.count() > 0 ? timeouts.overall : timeouts.request * 10) + kGrace;
}

// One run of the helper for one request. Calls its completion once, then deletes itself
// when the helper has ended.
class HelperRun final : public QObject {
public:
    HelperRun(const QString& helper, const fetch::Request& request,
              std::function<void(const HttpResult&)> done)
        : m_done(std::move(done)), m_maxBodyBytes(request.maxBodyBytes) {
        m_process = new QProcess(this);
        m_process->setProgram(helper);
        m_process->setProcessEnvironment(helperEnvironment());
        m_process->setStandardErrorFile(QProcess::nullDevice());
        // Standard input, output and error only: no descriptor of this process (the input
        // service's socket, the data files) reaches the helper.
        m_process->setChildProcessModifier([] { ::close_range(3, ~0U, 0); });
        connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
            m_answer += m_process->readAllStandardOutput();
            if (m_answer.size() > fetch::maxAnswerBytes(m_maxBodyBytes))
                fail(QStringLiteral("its answer is too large"));
        });
        connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                fail(QStringLiteral("it could not be started (%1)").arg(m_process->errorString()));
        });
        connect(m_process, &QProcess::finished, this, &HelperRun::finished);
        auto* guard = new QTimer(this);
        guard->setSingleShot(true);
        connect(guard, &QTimer::timeout, this,
                [this] { fail(QStringLiteral("it did not answer in time")); });
        guard->start(longestRun(request.timeouts));
        m_process->start(QIODevice::ReadWrite);
        m_process->write(fetch::encodeRequest(request));
        m_process->closeWriteChannel();
    }

private:
    void finished(int exitCode, QProcess::ExitStatus status) {
        m_ended = true;
        if (m_done) {
            m_answer += m_process->readAllStandardOutput();
            QString error;
            // A whole answer is the answer, however the helper ended after writing it (a
            // refused request ends with status 2 and says why).
            if (const auto result = fetch::decodeAnswer(m_answer.trimmed(), m_maxBodyBytes, &error))
                complete(*result);
            else if (status != QProcess::NormalExit)
                fail(QStringLiteral("it ended abnormally"));
            else if (exitCode != 0)
                fail(QStringLiteral("it failed (exit status %1)").arg(exitCode));
            else
                fail(QStringLiteral("its answer does not decode (%1)").arg(error));
        }
        deleteLater();
    }

    static HttpResult failure(const QString& description) {
        HttpResult r;
        r.errorDescription = description;
        return r;
    }

    void fail(const QString& why) {
        if (!m_done)
            return;
        logProblem(QStringLiteral("the network helper failed the request: ") + outsideText(why));
        complete(failure(QStringLiteral("The network helper failed: ") + why));
        if (!m_ended)
            m_process->kill(); // finished() follows and deletes this run
    }

    void complete(const HttpResult& result) {
        const auto done = std::move(m_done);
        m_done = nullptr;
        // Never inside the caller's send(): start() may fail at once.
        callOnMainThread([done, result] { done(result); });
    }

    QProcess* m_process = nullptr;
    std::function<void(const HttpResult&)> m_done;
    qint64 m_maxBodyBytes;
    QByteArray m_answer;
    bool m_ended = false;
};

} // namespace

HttpSession::HttpSession(QString helper) : m_helper(std::move(helper)) {}

void HttpSession::send(const HttpRequest& request, NetworkTimeouts timeouts,
                       std::function<void(const HttpResult&)> done) {
    fetch::Request r;
    r.url = request.url;
    r.method = request.method;
    r.contentType = request.contentType;
    r.body = request.body;
    r.maxBodyBytes = maxBodyBytes;
    r.timeouts = timeouts;
    const QFileInfo helper(m_helper);
    if (m_helper.isEmpty() || !helper.isFile() || !helper.isExecutable()) {
        logProblem(QStringLiteral("the network helper is missing (%1); request not sent")
                       .arg(m_helper.isEmpty() ? QStringLiteral("no path") : m_helper));
        HttpResult missing;
        missing.errorDescription = QStringLiteral("The network helper is missing");
        callOnMainThread([done = std::move(done), missing] { done(missing); });
        return;
    }
    new HelperRun(m_helper, r, std::move(done));
}

void callOnMainThread(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

} // namespace kelpling
