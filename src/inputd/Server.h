#pragma once

#include "inputd/PeerPolicy.h"
#include "inputd/Protocol.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kelpling::inputd {

// The listening socket and the connected clients. Never blocks.
//
// - Each client is bound to its login session when it connects (PeerPolicy) and keeps
//   counts of its own: input counted while it is connected and allowed, never what came
//   before it connected. recheck() asks the policy again for every client and drops those
//   that fail with Refused, so nothing typed after a switch of users, a lock or a logout
//   reaches them, then or later.
// - Bounded: at most kMaxClientsPerUser connections of one user and kMaxClients in all (the
//   rest are refused), at most kMaxAcceptsPerPass accepted per call; when the process runs
//   out of descriptors the listening socket rests for kAcceptPause instead of waking the
//   loop at once, forever.
// - Refusals are logged at most once per kLogInterval, with how many there were.
// - A client that sends a frame that does not decode, or cannot take a frame at once, is
//   dropped.
class Server {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxClientsPerUser = 8;
    static constexpr std::size_t kMaxClients = 32;
    static constexpr int kMaxAcceptsPerPass = 16;
    static constexpr std::chrono::seconds kAcceptPause{1};
    static constexpr std::chrono::seconds kLogInterval{10};

    // `listenFd`: a listening Unix stream socket (from systemd, or made by listenOn()).
    Server(int listenFd, PeerPolicy policy);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // A listening socket at `path` (a stale one replaced), everyone may connect (the peer is
    // checked on accept); -1 with `error` set when it cannot be made.
    static int listenOn(const std::string& path, std::string* error);

    int listenFd() const { return m_listenFd; }
    // Whether to wait on the listening socket now; false while it rests after the process
    // ran out of descriptors. `wakeAt` is then when it listens again.
    bool isListening(Clock::time_point now, Clock::time_point* wakeAt) const;
    std::vector<int> clientFds() const;
    bool hasClients() const { return !m_clients.empty(); }
    PeerPolicy& policy() { return m_policy; }

    void acceptPending();
    // Reads from a client that is ready; `onScreen` gets a Screen frame's size.
    void readFrom(int fd, const std::function<void(double, double)>& onScreen);
    // Counts since the last call (a Counts frame), added to every connected client's own.
    void counted(const Frame& counts);
    bool hasPendingCounts() const;
    // Sends every client that has counts its Counts frame and starts its counts over.
    void flush();
    // Asks the policy again for every client; those it no longer allows are refused.
    void recheck();
    // Forgets every client's counts not yet sent.
    void dropPendingCounts();

private:
    struct Client {
        int fd;
        uid_t uid;
        std::string session;
        Frame pending{Type::Counts, 0, 0, 0};
        std::vector<unsigned char> buffer;
        bool wantsClicks = false; // it asked for clicks (older clients do not know them)
    };
    bool send(int fd, const Frame& frame);
    void refuse(int fd, uid_t uid, const char* why);
    void drop(int fd, const char* why);
    std::size_t clientsOf(uid_t uid) const;

    int m_listenFd;
    PeerPolicy m_policy;
    std::vector<Client> m_clients;
    Clock::time_point m_pausedUntil{};
    Clock::time_point m_lastRefusalLog{};
    unsigned m_unloggedRefusals = 0;
};

} // namespace kelpling::inputd
