// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputd/Server.h"

#include "inputd/SendSchedule.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <unordered_map>

namespace kelpling::inputd {
namespace {
// Adds with saturation. Capping the integer operands before the sum keeps it at 2000 or less, so
// it cannot wrap around before the outer min.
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

Server::Server(int listenFd, PeerPolicy policy, PeerProcess::Mode peerMode)
    : m_listenFd(listenFd), m_policy(std::move(policy)), m_peerMode(peerMode) {}

// Closes the client sockets only; the listening descriptor is left open.
Server::~Server() {
    for (const Client& c : m_clients)
        ::close(c.fd);
}

// Returns a listening descriptor that the caller owns, or -1 with the reason in `error`, which
// must not be null.
int Server::listenOn(const std::string& path, std::string* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison is >= because the terminating zero needs a byte too: with Linux's 108-byte
    // sun_path, 107 characters fit.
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
    // Connecting needs write permission on the socket file, and bind creates it subject to the
    // umask. Mode 0666 lets any user's process connect; acceptPending then decides who stays.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0666) != 0 || ::listen(fd, 16) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// The start of the next whole second on the clock: 7.2 s gives 8 s. It uses the same grid
// arithmetic as the send schedule, so counting starts where a sending period can start.
Server::Clock::time_point Server::gridAfter(Clock::time_point t) {
    return Clock::time_point(SendSchedule().nextGridPoint(t.time_since_epoch()));
}

// `wakeAt` is written only while paused, and may be null when the caller needs no wake-up time.
bool Server::isListening(Clock::time_point now, Clock::time_point* wakeAt) const {
    if (now >= m_pausedUntil)
        return true;
    if (wakeAt)
        *wakeAt = m_pausedUntil;
    return false;
}

// The earliest moment at which expire() has a client to drop, or nullopt when no client has a
// partial message waiting.
std::optional<Server::Clock::time_point> Server::nextDeadline() const {
    std::optional<Clock::time_point> first;
    for (const Client& c : m_clients)
        if (c.partialSince && (!first || *c.partialSince + kPartialFrameTimeout < *first))
            first = *c.partialSince + kPartialFrameTimeout;
    return first;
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

// Creates the entry on a uid's first use, so a new user starts with a clean history.
Server::User& Server::user(uid_t uid, Clock::time_point now) {
    // Bounded: users with nothing running for them are forgotten when there are many.
    if (m_users.size() >= 1024) {
        for (auto it = m_users.begin(); it != m_users.end();) {
            const User& u = it->second;
            // Forgetting such a user changes no back-off: refuse() starts the back-off afresh
            // anyway once the last refusal is older than kMaxBackOff.
            const bool quiet = now - std::max(u.lastConnect, u.lastRefusal) > kMaxBackOff &&
                               now >= u.backedOffUntil && clientsOf(it->first) == 0;
            it = quiet ? m_users.erase(it) : std::next(it);
        }
    }
    return m_users[uid];
}

void Server::acceptPending(Clock::time_point now) {
    // The pause is asked about on each turn, because a refusal inside the loop can start one. The
    // limit on accepts lets the caller get back to its other descriptors under a steady stream of
    // connections.
    for (int i = 0; i < kMaxAcceptsPerPass && isListening(now, nullptr); ++i) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays queued; polling for it now would wake at once, forever.
                m_log.write("descriptors", now,
                            "out of file descriptors; accepting again in a second");
                m_pausedUntil = now + kAcceptPause;
            }
            return; // EAGAIN: none left (or a transient error: the next one is accepted)
        }
        // The cheap checks first, on the uid alone: a user connecting in a loop costs an
        // accept and a close, never a look-up.
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
            ::close(fd);
            continue;
        }
        const uid_t uid = credentials.uid;
        User& u = user(uid, now);
        // Refusals of this kind are not counted by refuse(), so retrying during a back-off does
        // not lengthen it.
        if (now < u.backedOffUntil) {
            refuse(fd, uid, "refused too often; backing off", now, Refusal::BackedOff);
            continue;
        }
        // The interval runs from the last connection that got past this check; attempts refused
        // here do not move lastConnect.
        if (u.connected && now - u.lastConnect < kConnectInterval) {
            refuse(fd, uid, "more than one connection a second", now, Refusal::Rate);
            continue;
        }
        // Recorded before the remaining checks, so a connection refused by them uses up the user's
        // interval as well.
        u.connected = true;
        u.lastConnect = now;
        if (m_clients.size() >= kMaxClients || clientsOf(uid) >= kMaxClientsPerUser) {
            refuse(fd, uid, "too many connections", now, Refusal::Rate);
            continue;
        }
        // The session of the process that connected, and no other: the look-up is by pid,
        // checked afterwards to still name that process.
        auto peer = PeerProcess::of(fd, m_peerMode);
        auto admission = peer ? m_policy.admit(peer->pid(), uid) : std::nullopt;
        if (admission && !peer->stillThere())
            admission.reset();
        if (!admission) {
            refuse(fd, uid, "not in the active, unlocked local session on seat0", now,
                   Refusal::Session);
            continue;
        }
        // Sent before the client is added, so a failure here needs only a close and leaves no
        // entry behind.
        if (!send(fd, Frame{Type::Hello, 0, 0, 0})) {
            ::close(fd);
            continue;
        }
        // An admitted connection clears the history: the next back-off needs the full number of
        // refusals again and starts at kFirstBackOff.
        u.refusals = 0;
        u.backOff = {};
        Client& client = m_clients.emplace_back();
        client.fd = fd;
        client.uid = uid;
        client.session = std::move(admission->session);
        client.state = std::move(admission->state);
        // A client accepted at 5.3 s is counted for from 6 s, so its first frame does not cover
        // part of a period.
        client.countsFrom = gridAfter(now);
    }
}

// Takes over `fd` and closes it. Only refusals of kind Rate lead towards a back-off, while every
// kind counts towards the flood limit.
void Server::refuse(int fd, uid_t uid, const char* why, Clock::time_point now, Refusal kind) {
    m_log.write(std::string("refused: ") + why, now, "refused a connection from uid %u: %s",
                unsigned(uid), why);
    send(fd, Frame{Type::Refused, 0, 0, 0});
    ::close(fd);
    if (kind == Refusal::Rate) {
        User& u = user(uid, now);
        // Refusals spaced wider than the window do not add up. The length of the back-off is
        // remembered longer, until kMaxBackOff has passed without a counted refusal.
        if (now - u.lastRefusal > kRefusalWindow)
            u.refusals = 0;
        if (now - u.lastRefusal > kMaxBackOff)
            u.backOff = {};
        u.lastRefusal = now;
        // The first back-off lasts kFirstBackOff and each further one twice the one before, up to
        // kMaxBackOff. The count returns to 0, so each step takes the full number of refusals.
        if (++u.refusals >= kRefusalsBeforeBackOff) {
            u.refusals = 0;
            u.backOff = u.backOff == Clock::duration{}
                            ? Clock::duration(kFirstBackOff)
                            : std::min<Clock::duration>(2 * u.backOff, kMaxBackOff);
            u.backedOffUntil = now + u.backOff;
            m_log.write("back-off", now, "refusing uid %u for %lld s: refused too often",
                        unsigned(uid),
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::seconds>(u.backOff).count()));
        }
    }
    // Many refusals in a second: a flood of connections, from one user or many. The
    // listening socket rests a moment, so that it costs a few passes a second.
    if (now - m_refusalSecond >= std::chrono::seconds(1)) {
        // This second begins at the first refusal after the previous one ran out, not on the
        // clock's grid.
        m_refusalSecond = now;
        m_refusalsThisSecond = 0;
    }
    if (++m_refusalsThisSecond > kMaxRefusalsPerSecond) {
        // The max keeps a longer pause that is already running, such as the one for missing
        // descriptors, from being cut short.
        m_pausedUntil = std::max(m_pausedUntil, now + kFloodPause);
        m_log.write("flood", now, "more than %u connections refused in a second; resting",
                    kMaxRefusalsPerSecond);
    }
}

// True only when the whole frame went out: after a partial write, the next frame would start in
// the middle of this one for the reader. MSG_NOSIGNAL turns a closed peer into an error instead of
// a SIGPIPE.
bool Server::send(int fd, const Frame& frame) {
    const Bytes bytes = encode(frame);
    // A client that cannot take 32 bytes now is not reading: it is dropped, never waited for.
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           ssize_t(bytes.size());
}

// Erasing from m_clients can invalidate iterators and references into it. Callers that loop over
// the clients therefore collect descriptors first and drop afterwards, and readFrom returns at
// once. A null `why` drops without a log line.
void Server::drop(int fd, const char* why, Clock::time_point now) {
    if (why)
        m_log.write(std::string("dropped: ") + why, now, "dropped a client: %s", why);
    ::close(fd);
    m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                   [fd](const Client& c) { return c.fd == fd; }),
                    m_clients.end());
}

void Server::readFrom(int fd, Clock::time_point now,
                      const std::function<void(double, double)>& onScreen) {
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [fd](const Client& c) { return c.fd == fd; });
    if (it == m_clients.end())
        return;
    unsigned char chunk[256];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    // 0 means the peer closed its end; EAGAIN and EINTR only mean that there is nothing to read
    // this time.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        drop(fd, nullptr, now); // the client went away
        return;
    }
    if (n < 0)
        return;
    it->buffer.insert(it->buffer.end(), chunk, chunk + n);
    // Also serves as the name of the current second: calls at 5.2 s and 5.9 s both get 6 s and
    // share one request count.
    const Clock::time_point second = gridAfter(now);
    // Takes out whole frames and leaves less than one: 70 bytes make two frames and 6 bytes that
    // wait for the next read. With at most 256 bytes a read, the buffer stays below 288.
    while (it->buffer.size() >= kFrameSize) {
        if (second != it->requestSecond) {
            it->requestSecond = second;
            it->requests = 0;
        }
        // Counted before decoding, and over the whole second rather than for one read.
        if (++it->requests > kMaxRequestsPerSecond) {
            drop(fd, "more than a few messages a second", now);
            return;
        }
        std::string error;
        const auto frame = decode(it->buffer.data(), &error);
        // Hello, Counts and Refused decode correctly too, but only the service sends those.
        if (!frame || (frame->type != Type::Screen && frame->type != Type::Clicks)) {
            drop(fd, frame ? "unexpected message" : "a message that does not decode", now);
            return;
        }
        if (frame->type == Type::Clicks) {
            // Clicks start with a whole period, and asking again does not move the start.
            if (!it->clicksFrom)
                it->clicksFrom = second;
        } else {
            onScreen(frame->travel, frame->scroll);
        }
        it->buffer.erase(it->buffer.begin(), it->buffer.begin() + kFrameSize);
    }
    // The time is set once and cleared only when the buffer is empty, so sending a byte now and
    // then does not put off the timeout.
    if (it->buffer.empty())
        it->partialSince.reset();
    else if (!it->partialSince)
        it->partialSince = now;
}

// Uses >= so that a wake-up exactly at nextDeadline() already drops the client, rather than
// finding nothing to do and waking again.
void Server::expire(Clock::time_point now) {
    std::vector<int> stale;
    for (const Client& c : m_clients)
        if (c.partialSince && now - *c.partialSince >= kPartialFrameTimeout)
            stale.push_back(c.fd);
    for (int fd : stale)
        drop(fd, "a partial message for seconds", now);
}

void Server::counted(const Frame& counts, Clock::time_point now) {
    if (isEmpty(counts))
        return;
    // For clients that have not asked for clicks. If only clicks were counted, their pending frame
    // stays empty and flush() sends them nothing.
    Frame withoutClicks = counts;
    withoutClicks.clicks = 0;
    for (Client& c : m_clients) {
        // The period in which a client joined, or its session changed, is left out for it.
        if (now < c.countsFrom)
            continue;
        add(c.pending, c.clicksFrom && now >= *c.clicksFrom ? counts : withoutClicks);
    }
}

bool Server::hasPendingCounts() const {
    return std::any_of(m_clients.begin(), m_clients.end(),
                       [](const Client& c) { return !isEmpty(c.pending); });
}

void Server::flush(Clock::time_point now) {
    std::vector<int> failed;
    for (Client& c : m_clients) {
        if (isEmpty(c.pending))
            continue;
        if (!send(c.fd, c.pending))
            failed.push_back(c.fd);
        // Cleared whether or not the send worked: a client whose send failed is dropped below, so
        // nothing is kept for a second try.
        c.pending = Frame{Type::Counts, 0, 0, 0};
    }
    for (int fd : failed)
        drop(fd, "not reading", now);
}

// Looks again at the sessions the change concerns. Their clients are dropped, restarted with empty
// counts, or left alone when nothing about the session differs.
void Server::recheck(const PeerPolicy::Change& change, Clock::time_point now) {
    std::unordered_map<std::string, PeerPolicy::SessionState> looked; // once a session
    std::vector<int> refused;
    for (Client& c : m_clients) {
        if (!change.concerns(c.session))
            continue;
        auto at = looked.find(c.session);
        // One look for each session gives all its clients the same answer and spares repeated
        // questions to logind and the bus.
        if (at == looked.end())
            at = looked.emplace(c.session, m_policy.look(c.session)).first;
        const PeerPolicy::SessionState& after = at->second;
        if (!m_policy.allows(after, c.uid)) {
            refused.push_back(c.fd);
        } else if (after != c.state || change.locks.count(c.session) > 0) {
            // Still allowed, yet it changed: what was counted may hold input from the
            // meantime (locked and unlocked between two looks), and is not sent.
            c.state = after;
            c.pending = Frame{Type::Counts, 0, 0, 0};
            // After a change at 5.3 s, input counts again from 6 s.
            c.countsFrom = gridAfter(now);
        }
    }
    for (int fd : refused) {
        // Has to come before drop(), which closes the descriptor. The result does not matter, as
        // the client goes either way.
        send(fd, Frame{Type::Refused, 0, 0, 0});
        drop(fd, "its session is no longer the active, unlocked local one", now);
    }
}

} // namespace kelpling::inputd
