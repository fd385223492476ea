#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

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

// A direct HTTP client for the online services: never through a proxy, no disk cache, no
// cookies sent or kept, no credentials, a fixed Accept-Language instead of the user's
// languages. Requests run on the event loop of the thread that made the session (the main
// thread); nothing blocks it.
//
// A request in flight keeps the network manager alive, so destroying the session (or its
// owner) does not cut it off: its completion still runs once. Sessions alive at the same
// time share one network manager.
class HttpSession {
public:
    // Longest body taken before the exchange is cut off as a transport error.
    static constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;

    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Sends `request` with `verb` ("GET", "POST") and `body`. `done` runs exactly once, on
    // this thread, from the event loop (never inside this call).
    void send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
              NetworkTimeouts timeouts, std::function<void(const HttpResult&)> done);

private:
    std::shared_ptr<QNetworkAccessManager> m_manager;
};

// Runs `fn` on the main thread from its event loop, after the caller has returned.
void callOnMainThread(std::function<void()> fn);

} // namespace kelpling
