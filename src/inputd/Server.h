// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "inputd/PeerPolicy.h"
#include "inputd/PeerProcess.h"
#include "inputd/Protocol.h"
#include "inputd/RateLimitedLog.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelpling::inputd {

// The listening socket and the connected clients. Never blocks. Every call that depends on
// the time takes `now` on the service's monotonic clock (steady_clock is CLOCK_MONOTONIC),
// the clock on whose whole seconds counts go out.
//
// - Each client is bound to its login session when it connects (PeerPolicy; the peer held
//   by a pidfd, or its pid's start time, so that the look-up is about the process that
//   connected) and keeps counts of its own: input counted while it is connected and
//   allowed, never what came before it connected.
// - Whole seconds only: a client counts from the first whole second after it was accepted
//   (and has clicks from the first whole second after it asked), so every frame it gets
//   holds whole seconds of the grid, and connections opened at fractions of a second learn
//   nothing finer than one kept open.
// - Only the session that changed pays: recheck() compares each concerned client's session
//   before and after a change logind announced. A client whose session no longer allows it
//   gets Refused and is closed; one whose session changed and still allows it (a lock and
//   unlock seen at once) loses what it had not been sent and counts again from the next
//   whole second. Everybody else loses nothing.
// - Bounded cost, whatever a local user does:
//   - per uid, one new connection a second (more are refused before any look-up); after
//     kRefusalsBeforeBackOff such refusals (too soon, or too many connections at once)
//     within kRefusalWindow the uid's connections are refused unseen for a back-off that
//     doubles up to kMaxBackOff. Refusals by the session check do not count: they cost one
//     look-up a second at most, and a program retrying patiently through a long lock or
//     another user's turn is served as soon as its session is back;
//   - more than kMaxRefusalsPerSecond refusals in a second rest the listening socket for
//     kFloodPause (a connect flood wakes the service a few times a second, not at once);
//   - at most kMaxClientsPerUser connections of one user, kMaxClients in all, and
//     kMaxAcceptsPerPass accepted per call; out of descriptors, the listening socket rests
//     for kAcceptPause;
//   - a client that sends more than kMaxRequestsPerSecond messages in a second of the
//     grid, a frame that does not decode, or a partial frame older than
//     kPartialFrameTimeout, or that cannot take a frame at once, is dropped;
//   - every log line is rate-limited (RateLimitedLog).
class Server {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxClientsPerUser = 8;
    static constexpr std::size_t kMaxClients = 32;
    static constexpr int kMaxAcceptsPerPass = 16;
    static constexpr std::chrono::seconds kAcceptPause{1};
    static constexpr std::chrono::seconds kConnectInterval{1};
    static constexpr unsigned kRefusalsBeforeBackOff = 8;
    static constexpr std::chrono::seconds kRefusalWindow{10};
    static constexpr std::chrono::seconds kFirstBackOff{2};
    static constexpr std::chrono::seconds kMaxBackOff{64};
    static constexpr unsigned kMaxRefusalsPerSecond = 32;
    static constexpr std::chrono::milliseconds kFloodPause{250};
    static constexpr unsigned kMaxRequestsPerSecond = 4;
    static constexpr std::chrono::seconds kPartialFrameTimeout{3};

    // `listenFd`: a listening Unix stream socket (from systemd, or made by listenOn()).
    Server(int listenFd, PeerPolicy policy,
           PeerProcess::Mode peerMode = PeerProcess::Mode::PidfdWhereOffered);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // A listening socket at `path` (a stale one replaced), everyone may connect (the peer is
    // checked on accept); -1 with `error` set when it cannot be made.
    static int listenOn(const std::string& path, std::string* error);
    // The first whole second of the grid strictly after `t`.
    static Clock::time_point gridAfter(Clock::time_point t);

    int listenFd() const { return m_listenFd; }
    // Whether to wait on the listening socket now; false while it rests (out of
    // descriptors, or a flood of refusals). `wakeAt` is then when it listens again.
    bool isListening(Clock::time_point now, Clock::time_point* wakeAt) const;
    // When expire() has something to do (a partial frame grows old), if ever.
    std::optional<Clock::time_point> nextDeadline() const;
    std::vector<int> clientFds() const;
    bool hasClients() const { return !m_clients.empty(); }
    PeerPolicy& policy() { return m_policy; }
    RateLimitedLog& log() { return m_log; }

    void acceptPending(Clock::time_point now);
    // Reads from a client that is ready; `onScreen` gets a Screen frame's size.
    void readFrom(int fd, Clock::time_point now,
                  const std::function<void(double, double)>& onScreen);
    // Drops clients whose partial frame is older than kPartialFrameTimeout.
    void expire(Clock::time_point now);
    // Counts read at `now` (a Counts frame), added to the own counts of every client that
    // counts by then.
    void counted(const Frame& counts, Clock::time_point now);
    bool hasPendingCounts() const;
    // Sends every client that has counts its Counts frame and starts its counts over.
    void flush(Clock::time_point now);
    // Compares the sessions `change` concerns with how their clients saw them (above).
    void recheck(const PeerPolicy::Change& change, Clock::time_point now);

private:
    struct Client {
        int fd = -1;
        uid_t uid = 0;
        std::string session;
        PeerPolicy::SessionState state;
        Clock::time_point countsFrom{};              // its first whole second
        std::optional<Clock::time_point> clicksFrom; // once it asked for clicks
        Frame pending{Type::Counts, 0, 0, 0};
        std::vector<unsigned char> buffer;
        std::optional<Clock::time_point> partialSince;
        Clock::time_point requestSecond{};
        unsigned requests = 0;
    };
    struct User {
        Clock::time_point lastConnect{};
        bool connected = false;
        unsigned refusals = 0;
        Clock::time_point lastRefusal{};
        Clock::time_point backedOffUntil{};
        Clock::duration backOff{};
    };
    // Why a connection is refused, as far as the back-off is concerned: only connections
    // that come too fast or too many count toward it.
    enum class Refusal { Rate, Session, BackedOff };
    bool send(int fd, const Frame& frame);
    void refuse(int fd, uid_t uid, const char* why, Clock::time_point now, Refusal kind);
    void drop(int fd, const char* why, Clock::time_point now);
    std::size_t clientsOf(uid_t uid) const;
    User& user(uid_t uid, Clock::time_point now);

    int m_listenFd;
    PeerPolicy m_policy;
    PeerProcess::Mode m_peerMode;
    std::vector<Client> m_clients;
    std::map<uid_t, User> m_users;
    Clock::time_point m_pausedUntil{};
    Clock::time_point m_refusalSecond{};
    unsigned m_refusalsThisSecond = 0;
    RateLimitedLog m_log;
};

} // namespace kelpling::inputd
