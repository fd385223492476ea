// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelpling::test {
namespace {
// A server thread writing to a connection the client already dropped must get an error,
// not a signal that ends the test process.
const bool kIgnoreSigpipe = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

// Binds a TCP socket to 127.0.0.1 on an ephemeral port; returns the socket and its port.
std::pair<int, int> bindLoopback() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    return {fd, ntohs(addr.sin_port)};
}

QString loopbackUrl(int port, const QString& path) {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}
} // namespace

LoopbackServer::LoopbackServer() {
    m_server.set_keep_alive_max_count(1);
    m_port = m_server.bind_to_any_port("127.0.0.1");
    EXPECT_GT(m_port, 0);
}

LoopbackServer::~LoopbackServer() {
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

LoopbackServer::Handler LoopbackServer::recording(Handler handler) {
    return
        [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back({req.method, req.path, req.headers, req.body});
            }
            handler(req, res);
        };
}

LoopbackServer& LoopbackServer::get(const std::string& path, Handler handler) {
    m_server.Get(path, recording(std::move(handler)));
    return *this;
}

LoopbackServer& LoopbackServer::post(const std::string& path, Handler handler) {
    m_server.Post(path, recording(std::move(handler)));
    return *this;
}

void LoopbackServer::start() {
    // The socket already listens (bind_to_any_port), so requests made before the loop
    // runs wait in the backlog.
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() only reaches a server whose loop runs; wait for it (bounded).
    for (int i = 0; i < 5000 && !m_server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(m_server.is_running());
}

QString LoopbackServer::url(const QString& path) const {
    return loopbackUrl(m_port, path);
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

SilentServer::SilentServer() {
    std::tie(m_fd, m_port) = bindLoopback();
    EXPECT_EQ(::listen(m_fd, 16), 0);
}

SilentServer::~SilentServer() {
    ::close(m_fd);
}

bool SilentServer::hasPendingConnection() const {
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

QString SilentServer::url(const QString& path) const {
    return loopbackUrl(m_port, path);
}

int closedPort() {
    // Bound but never listening: the port is ours and refuses connections.
    static const auto [fd, port] = bindLoopback();
    (void)fd;
    return port;
}

} // namespace kelpling::test
