/*
 * Accepts clients on a Unix socket, keeps separate counts for each and sends them when told to.
 * acceptPending() takes a connection through the limits and the policy and adds it to m_clients
 * only once Hello is sent. counted() adds input to each client's pending frame; flush() sends that
 * frame and resets it. The main loop settles who is still allowed first, then flushes, counts new
 * input, reads from clients and accepts last, and several steps here rely on that order.
 */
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
namespace {
// Caps the addend before the sum, so the unsigned addition cannot wrap: 900 + min(1000, 5000) is
// 1900, stored as 1000. The result stays within the limits decode() enforces, so a busy period
// cannot produce a frame the reader rejects.
void add(Frame& into, const Frame& counts) {
    into.keys = std::min(kMaxKeys, into.keys + std::min(kMaxKeys, counts.keys));
    into.travel = std::min(kMaxTravel, into.travel + counts.travel);
    into.scroll = std::min(kMaxScroll, into.scroll + counts.scroll);
    into.clicks = std::min(kMaxClicks, into.clicks + std::min(kMaxClicks, counts.clicks));
}

bool isEmpty(const Frame& f) {
    return f.keys == 0 && f.travel == 0 && f.scroll == 0 && f.clicks == 0;
}
} // namespace

Server::Server(int listenFd, PeerPolicy policy)
    : m_listenFd(listenFd), m_policy(std::move(policy)) {}

Server::~Server() {
    for (const Client& c : m_clients)
        ::close(c.fd);
}

// `error` must not be null: each failure path writes to it.
int Server::listenOn(const std::string& path, std::string* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The `>=` keeps room for the terminating null copied below: with Linux's 108-byte sun_path,
    // 107 characters is the longest path that fits.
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
    // bind() fails on a path that exists, hence the unlink before it. The mode is set before
    // listen(), so nobody can connect until it is in place.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0666) != 0 || ::listen(fd, 16) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// m_pausedUntil starts at the clock's epoch, so a new server listens at once. `wakeAt` is written
// only when the answer is false.
bool Server::isListening(Clock::time_point now, Clock::time_point* wakeAt) const {
    if (now >= m_pausedUntil)
        return true;
    if (wakeAt)
        *wakeAt = m_pausedUntil;
    return false;
}

std::vector<int> Server::clientFds() const {
    std::vector<int> fds;
    for (const Client& c : m_clients)
        fds.push_back(c.fd);
    return fds;
}

std::size_t Server::clientsOf(uid_t uid) const {
    return std::size_t(std::count_if(m_clients.begin(), m_clients.end(),
                                     [uid](const Client& c) { return c.uid == uid; }));
}

void Server::acceptPending() {
    // Connections beyond the cap stay queued, and the next poll reports the socket ready again, so
    // a burst cannot keep the loop from its other work.
    for (int i = 0; i < kMaxAcceptsPerPass; ++i) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays queued; polling for it now would wake at once, forever.
                if (m_pausedUntil <= Clock::now())
                    std::fputs("kelpling-inputd: out of file descriptors; accepting again in "
                               "a second\n",
                               stderr);
                m_pausedUntil = Clock::now() + kAcceptPause;
            }
            return; // EAGAIN: none left (or a transient error: the next one is accepted)
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        // For a Unix stream socket the kernel gives the credentials recorded when the peer
        // connected, not anything the peer sends.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
            ::close(fd);
            continue;
        }
        // The limits come before the policy, so a connection over them costs no session lookup.
        if (m_clients.size() >= kMaxClients || clientsOf(peer.uid) >= kMaxClientsPerUser) {
            refuse(fd, peer.uid, "too many connections");
            continue;
        }
        auto session = m_policy.admit(peer.pid, peer.uid);
        if (!session) {
            refuse(fd, peer.uid, "not in the active, unlocked local session on seat0");
            continue;
        }
        // Sent before the client joins m_clients, so no Counts frame can come ahead of Hello.
        if (!send(fd, Frame{Type::Hello, 0, 0, 0})) {
            ::close(fd);
            continue;
        }
        m_clients.push_back({fd, peer.uid, std::move(*session), {}, {}, false});
    }
}

void Server::refuse(int fd, uid_t uid, const char* why) {
    const auto now = Clock::now();
    // The epoch value means nothing was logged yet. With refusals at 0, 3, 5 and 12 s, the first
    // is logged, the next two are only counted, and the last prints "2 more" and then its own
    // line.
    if (m_lastRefusalLog == Clock::time_point{} || now - m_lastRefusalLog >= kLogInterval) {
        if (m_unloggedRefusals > 0)
            std::fprintf(stderr, "kelpling-inputd: refused %u more connections since\n",
                         m_unloggedRefusals);
        std::fprintf(stderr, "kelpling-inputd: refused a connection from uid %u: %s\n",
                     unsigned(uid), why);
        m_lastRefusalLog = now;
        m_unloggedRefusals = 0;
    } else {
        ++m_unloggedRefusals;
    }
    send(fd, Frame{Type::Refused, 0, 0, 0});
    ::close(fd);
}

// True only when the whole frame was taken. A partial write counts as failure, since the reader
// would lose the frame boundaries. MSG_NOSIGNAL turns a closed peer into an error return instead
// of SIGPIPE.
bool Server::send(int fd, const Frame& frame) {
    const Bytes bytes = encode(frame);
    // A client that cannot take 32 bytes now is not reading: it is dropped, never waited for.
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           ssize_t(bytes.size());
}

// A null `why` drops silently. Erasing invalidates iterators and references into m_clients, so
// callers must not use theirs afterwards.
void Server::drop(int fd, const char* why) {
    if (why)
        std::fprintf(stderr, "kelpling-inputd: dropped a client: %s\n", why);
    ::close(fd);
    m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                   [fd](const Client& c) { return c.fd == fd; }),
                    m_clients.end());
}

void Server::readFrom(int fd, const std::function<void(double, double)>& onScreen) {
    // The loop lists descriptors before it waits, so flush() or recheck() may have dropped this
    // client since.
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
    // The stream keeps no message boundaries: after 40 bytes, one frame is decoded and 8 bytes
    // wait here for the rest of the next.
    it->buffer.insert(it->buffer.end(), chunk, chunk + n);
    while (it->buffer.size() >= kFrameSize) {
        std::string error;
        const auto frame = decode(it->buffer.data(), &error);
        if (!frame || (frame->type != Type::Screen && frame->type != Type::Clicks)) {
            drop(fd, frame ? "unexpected message" : error.c_str());
            // `it` points to an erased client now, so the loop cannot go on.
            return;
        }
        if (frame->type == Type::Clicks)
            it->wantsClicks = true;
        else
            onScreen(frame->travel, frame->scroll);
        it->buffer.erase(it->buffer.begin(), it->buffer.begin() + kFrameSize);
    }
}

void Server::counted(const Frame& counts) {
    if (isEmpty(counts))
        return;
    // A client that did not ask for clicks gets no frame at all for a period that held only
    // clicks.
    Frame withoutClicks = counts;
    withoutClicks.clicks = 0;
    for (Client& c : m_clients)
        add(c.pending, c.wantsClicks ? counts : withoutClicks);
}

bool Server::hasPendingCounts() const {
    return std::any_of(m_clients.begin(), m_clients.end(),
                       [](const Client& c) { return !isEmpty(c.pending); });
}

void Server::flush() {
    // Collected first, because drop() erases from the vector being walked.
    std::vector<int> failed;
    for (Client& c : m_clients) {
        if (isEmpty(c.pending))
            continue;
        if (!send(c.fd, c.pending))
            failed.push_back(c.fd);
        c.pending = Frame{Type::Counts, 0, 0, 0};
    }
    for (int fd : failed)
        drop(fd, "not reading");
}

// The send timer may still be armed; flush() then finds nothing pending and sends nothing.
void Server::dropPendingCounts() {
    for (Client& c : m_clients)
        c.pending = Frame{Type::Counts, 0, 0, 0};
}

void Server::recheck() {
    std::vector<int> refused;
    for (const Client& c : m_clients)
        if (!m_policy.stillAllows(c.session, c.uid))
            refused.push_back(c.fd);
    for (int fd : refused) {
        // The result is ignored, as the client is dropped whether or not it could take the frame.
        send(fd, Frame{Type::Refused, 0, 0, 0});
        drop(fd, "its session is no longer the active, unlocked local one");
    }
}

} // namespace kelpling::inputd
