// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelpling::test {

// A real HTTP server on 127.0.0.1 (an ephemeral port) that records every request it
// answers. Register handlers with get()/post(), then start(). One request per connection,
// so stopping never waits for an idle keep-alive connection.
class LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string path;
        httplib::Headers headers;
        std::string body;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    LoopbackServer& get(const std::string& path, Handler handler);
    LoopbackServer& post(const std::string& path, Handler handler);
    void start();

    int port() const { return m_port; }
    QString url(const QString& path) const;
    std::vector<Request> requests() const;
    std::size_t requestCount() const;

private:
    Handler recording(Handler handler);

    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};

// A listening socket on 127.0.0.1 that never accepts: connections complete in the
// kernel's backlog, requests are sent and no answer ever comes.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    int port() const { return m_port; }
    QString url(const QString& path) const;
    // True when a connection is waiting to be accepted.
    bool hasPendingConnection() const;

private:
    int m_fd = -1;
    int m_port = -1;
};

// A port on 127.0.0.1 that nothing listens on (connections are refused).
int closedPort();

} // namespace kelpling::test
