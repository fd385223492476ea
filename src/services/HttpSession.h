// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "fetch/FetchProtocol.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace kelpling {

// One request of the online services.
struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    QByteArray contentType; // empty: none
    QByteArray body;
};

// The online services' HTTP client. Each request runs in the network helper
// (kelpling-fetch), a program of its own started for it and gone once it has answered: this
// process links no network library, and the helper sees nothing but the request. The helper
// goes straight to the address (never through a proxy), keeps no cache or cookies, sends no
// credentials and a fixed Accept-Language.
//
// A helper that is missing, fails, is killed, answers too much or garbage, or outlives the
// request's time (the overall limit, else ten times the request limit, plus a grace) is a
// transport error with a log line. Nothing blocks the event loop; a request in flight runs
// to its end, and its completion runs once, even when the session is destroyed first.
class HttpSession {
public:
    // Longest body taken before the exchange is cut off as a transport error.
    static constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;

    // `helper`: the network helper's path (AppPaths::fetchHelper).
    explicit HttpSession(QString helper);
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // `done` runs exactly once, on this thread, from the event loop (never inside this call).
    void send(const HttpRequest& request, NetworkTimeouts timeouts,
              std::function<void(const HttpResult&)> done);

private:
    QString m_helper;
};

// Runs `fn` on the main thread from its event loop, after the caller has returned.
void callOnMainThread(std::function<void()> fn);

} // namespace kelpling
