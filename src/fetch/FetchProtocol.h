// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace kelpling {

// How long a request may take.
struct NetworkTimeouts {
    // Longest wait for the next bytes (connecting, the answer, each part of the body).
    std::chrono::milliseconds request{5000};
    // Longest time for the whole exchange; zero for no such limit.
    std::chrono::milliseconds overall{0};
};

// How one HTTP exchange ended.
struct HttpResult {
    enum class Kind {
        TransportError, // no answer: refused, timed out, DNS, TLS, cut off, too large
        NotHttp,        // an answer without an HTTP status
        Http,
    };
    Kind kind = Kind::TransportError;
    QString errorDescription; // TransportError
    int status = 0;           // Http
    // Http: the body; nullopt when the answer carries none by HTTP rules (1xx, 204, 205,
    // 304). A body of zero bytes is an empty array, not nullopt.
    std::optional<QByteArray> body;
};

// One request as Kelpling hands it to the network helper (kelpling-fetch) on its standard
// input, and the helper's answer on its standard output: one JSON object each, bodies in
// base64. Nothing else crosses between the two programs.
//
// Request: {"version":1, "url":"https://…", "method":"GET"|"POST", "contentType":"…",
//           "body":"<base64>", "maxBodyBytes":N, "requestTimeoutMs":N, "overallTimeoutMs":N,
//           "proxy":"none"}
// Answer:  {"version":1, "kind":"http", "status":N, "body":"<base64>"} (no "body": none by
//          HTTP rules), {"version":1, "kind":"notHttp"} or
//          {"version":1, "kind":"error", "error":"<text>"}
namespace fetch {

struct Request {
    QUrl url;
    QByteArray method = "GET";
    QByteArray contentType; // empty: no Content-Type header
    QByteArray body;
    qint64 maxBodyBytes = 4 * 1024 * 1024;
    NetworkTimeouts timeouts;
};

// The largest request either side accepts.
constexpr qint64 maxRequestBytes = 1024 * 1024;
// The largest body a request may ask for.
constexpr qint64 maxBodyLimit = 16 * 1024 * 1024;
// The longest answer that can hold a body of `maxBodyBytes`.
constexpr qint64 maxAnswerBytes(qint64 maxBodyBytes) {
    return (maxBodyBytes + 2) / 3 * 4 + 4096;
}

QByteArray encodeRequest(const Request& request);
// Nullopt with `error` set for anything but a well-formed request of an http or https
// address with GET or POST, within the limits above.
std::optional<Request> decodeRequest(const QByteArray& bytes, QString* error);

QByteArray encodeAnswer(const HttpResult& result);
// Nullopt with `error` set for anything but a well-formed answer.
std::optional<HttpResult> decodeAnswer(const QByteArray& bytes, qint64 maxBodyBytes,
                                       QString* error);

} // namespace fetch
} // namespace kelpling
