// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fetch/Fetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace kelpling {
namespace {

const QString kTimedOut = QStringLiteral("Request timed out");
const QString kTooLarge = QStringLiteral("Response too large");
constexpr qint64 kReadAheadBytes = 256 * 1024;

// Errors that Qt raises for an HTTP status it received: the exchange itself worked and the
// status is the answer.
bool isStatusError(QNetworkReply::NetworkError e, int status) {
    using E = QNetworkReply;
    if ((e >= E::ContentAccessDenied && e <= E::UnknownContentError) ||
        e == E::ProtocolInvalidOperationError ||
        (e >= E::InternalServerError && e <= E::UnknownServerError))
        return true;
    // A redirect that cannot be followed (no Location, another scheme, https to http):
    // its 3xx status is the final answer.
    return status >= 300 && status <= 399 &&
           (e == E::ProtocolUnknownError || e == E::InsecureRedirectError);
}

bool carriesNoBody(int status) {
    return (status >= 100 && status < 200) || status == 204 || status == 205 || status == 304;
}

// One request in flight. Owns its reply and a share of the network manager; deletes
// itself after calling its completion.
class PendingRequest final : public QObject {
public:
    PendingRequest(std::shared_ptr<QNetworkAccessManager> manager, QNetworkReply* reply,
                   NetworkTimeouts timeouts, qint64 maxBodyBytes,
                   std::function<void(const HttpResult&)> done)
        : m_manager(std::move(manager)), m_reply(reply), m_done(std::move(done)),
          m_maxBodyBytes(maxBodyBytes) {
        connect(reply, &QNetworkReply::finished, this, &PendingRequest::finish);
        // Too large: a declared length over the limit ends the exchange before the body;
        // otherwise the body is taken piece by piece as it arrives and the exchange ends
        // once it passes the limit. (downloadProgress would come too late: Qt throttles it.)
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > m_maxBodyBytes)
                cutOff(m_tooLarge);
        });
        connect(reply, &QNetworkReply::readyRead, this, [this] {
            m_body += m_reply->readAll();
            if (m_body.size() > m_maxBodyBytes)
                cutOff(m_tooLarge);
        });
        if (timeouts.overall.count() > 0)
            QTimer::singleShot(timeouts.overall, this, [this] { cutOff(m_timedOut); });
        if (reply->isFinished()) // finished before we were listening
            QMetaObject::invokeMethod(this, &PendingRequest::finish, Qt::QueuedConnection);
    }

private:
    void cutOff(bool& reason) {
        if (!m_done)
            return;
        reason = true;
        m_reply->abort(); // finishes the reply at once
    }

    void finish() {
        if (!m_done)
            return;
        const HttpResult result = classify();
        const auto done = std::move(m_done);
        m_done = nullptr;
        m_reply->deleteLater();
        deleteLater();
        done(result);
    }

    HttpResult classify() {
        HttpResult r;
        if (m_timedOut || m_tooLarge) {
            r.errorDescription = m_timedOut ? kTimedOut : kTooLarge;
            return r;
        }
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = m_reply->error();
        if (error != QNetworkReply::NoError &&
            !(status.isValid() && isStatusError(error, status.toInt()))) {
            // The request timeout aborts the reply; nothing else here cancels one.
            const bool timeout = error == QNetworkReply::TimeoutError ||
                                 error == QNetworkReply::OperationCanceledError;
            r.errorDescription = timeout ? kTimedOut : m_reply->errorString();
            return r;
        }
        if (!status.isValid()) {
            r.kind = HttpResult::Kind::NotHttp;
            return r;
        }
        r.kind = HttpResult::Kind::Http;
        r.status = status.toInt();
        if (!carriesNoBody(r.status))
            r.body = m_body + m_reply->readAll();
        return r;
    }

    std::shared_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    std::function<void(const HttpResult&)> m_done;
    QByteArray m_body; // what has arrived so far
    qint64 m_maxBodyBytes;
    bool m_timedOut = false;
    bool m_tooLarge = false;
};

} // namespace

namespace {
std::shared_ptr<QNetworkAccessManager> directManager() {
    auto manager = std::make_shared<QNetworkAccessManager>();
    manager->setProxy(QNetworkProxy::NoProxy);
    manager->setCache(nullptr);
    // Redirects are followed unless they lower security (never from https to http).
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return manager;
}
} // namespace

void runRequest(const fetch::Request& what, std::function<void(const HttpResult&)> done) {
    static const std::shared_ptr<QNetworkAccessManager> manager = directManager();
    QNetworkRequest request(what.url);
    if (!what.contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, what.contentType);
    const NetworkTimeouts timeouts = what.timeouts;
    request.setTransferTimeout(int(timeouts.request.count()));
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Qt would otherwise send the system's UI languages.
    request.setRawHeader("Accept-Language", "*");
    // Uncompressed: the size limit then counts the bytes that arrive, and no small
    // compressed answer can unpack into a huge one.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = what.method == "GET" && what.body.isEmpty()
                               ? manager->get(request)
                               : manager->sendCustomRequest(request, what.method, what.body);
    // Qt's network thread reads ahead of what this thread has taken only this far.
    // Without a limit it reads as fast as the server sends and queues it all here, so a
    // 100 MB answer was held in memory (measured: +100 MiB) before the size check, which
    // runs on this thread, could end it.
    reply->setReadBufferSize(kReadAheadBytes);
    new PendingRequest(manager, reply, timeouts, what.maxBodyBytes, std::move(done));
}

} // namespace kelpling
