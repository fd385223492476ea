#pragma once

#include "inputd/PeerPolicy.h"
#include "inputd/Protocol.h"

#include <functional>
#include <string>
#include <vector>

namespace kelpling::inputd {

// The listening socket and the connected clients. Every allowed client gets every Counts
// frame; a client that sends a frame that does not decode, or cannot take a frame at once,
// is dropped. Never blocks.
class Server {
public:
    // `listenFd`: a listening Unix stream socket (from systemd, or made by listenOn()).
    Server(int listenFd, PeerPolicy policy);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // A listening socket at `path` (a stale one replaced), everyone may connect (the peer is
    // checked on accept); -1 with `error` set when it cannot be made.
    static int listenOn(const std::string& path, std::string* error);

    int listenFd() const { return m_listenFd; }
    std::vector<int> clientFds() const;
    bool hasClients() const { return !m_clients.empty(); }

    void acceptPending();
    // Reads from a client that is ready; `onScreen` gets a Screen frame's size.
    void readFrom(int fd, const std::function<void(double, double)>& onScreen);
    void broadcast(const Frame& frame);

private:
    struct Client {
        int fd;
        std::vector<unsigned char> buffer;
    };
    bool send(int fd, const Frame& frame);
    void drop(int fd, const char* why);

    int m_listenFd;
    PeerPolicy m_policy;
    std::vector<Client> m_clients;
};

} // namespace kelpling::inputd
