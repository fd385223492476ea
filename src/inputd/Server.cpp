#include "inputd/Server.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelpling::inputd {

Server::Server(int listenFd, PeerPolicy policy) : m_listenFd(listenFd), m_policy(policy) {}

Server::~Server() {
    for (const Client& c : m_clients)
        ::close(c.fd);
}

int Server::listenOn(const std::string& path, std::string* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        *error = "socket path too long";
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = std::strerror(errno);
        return -1;
    }
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0666) != 0 || ::listen(fd, 16) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

std::vector<int> Server::clientFds() const {
    std::vector<int> fds;
    for (const Client& c : m_clients)
        fds.push_back(c.fd);
    return fds;
}

void Server::acceptPending() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return; // EAGAIN: none left (or a transient error: the next one is accepted)
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            !m_policy.allows(peer.uid)) {
            std::fprintf(stderr,
                         "kelpling-inputd: refused a connection from uid %u: not the user of an "
                         "active local session\n",
                         unsigned(peer.uid));
            send(fd, Frame{Type::Refused, 0, 0, 0});
            ::close(fd);
            continue;
        }
        if (!send(fd, Frame{Type::Hello, 0, 0, 0})) {
            ::close(fd);
            continue;
        }
        m_clients.push_back({fd, {}});
    }
}

bool Server::send(int fd, const Frame& frame) {
    const Bytes bytes = encode(frame);
    // A client that cannot take 32 bytes now is not reading: it is dropped, never waited for.
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           ssize_t(bytes.size());
}

void Server::drop(int fd, const char* why) {
    if (why)
        std::fprintf(stderr, "kelpling-inputd: dropped a client: %s\n", why);
    ::close(fd);
    m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                   [fd](const Client& c) { return c.fd == fd; }),
                    m_clients.end());
}

void Server::readFrom(int fd, const std::function<void(double, double)>& onScreen) {
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [fd](const Client& c) { return c.fd == fd; });
    if (it == m_clients.end())
        return;
    unsigned char chunk[256];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        drop(fd, nullptr); // the client went away
        return;
    }
    if (n < 0)
        return;
    it->buffer.insert(it->buffer.end(), chunk, chunk + n);
    while (it->buffer.size() >= kFrameSize) {
        std::string error;
        const auto frame = decode(it->buffer.data(), &error);
        if (!frame || frame->type != Type::Screen) {
            drop(fd, frame ? "unexpected message" : error.c_str());
            return;
        }
        onScreen(frame->travel, frame->scroll);
        it->buffer.erase(it->buffer.begin(), it->buffer.begin() + kFrameSize);
    }
}

void Server::broadcast(const Frame& frame) {
    std::vector<int> failed;
    for (const Client& c : m_clients)
        if (!send(c.fd, frame))
            failed.push_back(c.fd);
    for (int fd : failed)
        drop(fd, "not reading");
}

} // namespace kelpling::inputd
