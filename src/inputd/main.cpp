// kelpling-inputd: counts key presses, pointer travel and scrolling on the machine's input
// devices for Kelpling on Wayland sessions, where no program can observe desktop-wide input.
// It runs with just the right to read input devices (see kelpling-inputd.service) and hands
// the user of the active local session counts, never which key was pressed.
//
//   kelpling-inputd                      socket from systemd (kelpling-inputd.socket)
//   kelpling-inputd --listen PATH        a socket of its own
//                   [--allow-uid UID]    only this user, instead of asking logind
#include "inputd/Aggregator.h"
#include "inputd/InputReader.h"
#include "inputd/PeerPolicy.h"
#include "inputd/Server.h"

#include <systemd/sd-daemon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <vector>

using namespace kelpling::inputd;
using Clock = std::chrono::steady_clock;

namespace {
// At most one Counts frame in this interval while input arrives.
constexpr auto kInterval = std::chrono::milliseconds(100);

volatile sig_atomic_t g_stop = 0;
void stop(int) {
    g_stop = 1;
}

int usage(FILE* to, int code) {
    std::fputs("usage: kelpling-inputd [--listen PATH [--allow-uid UID]]\n"
               "Counts key presses, pointer travel and scrolling for Kelpling (never which "
               "key).\nWithout --listen the socket comes from systemd.\n",
               to);
    return code;
}
} // namespace

int main(int argc, char** argv) {
    std::string listenPath;
    std::optional<uid_t> onlyUid;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return usage(stdout, 0);
        if (arg == "--listen" && i + 1 < argc) {
            listenPath = argv[++i];
        } else if (arg == "--allow-uid" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long uid = std::strtoul(argv[++i], &end, 10);
            if (!end || *end)
                return usage(stderr, 2);
            onlyUid = static_cast<uid_t>(uid);
        } else {
            return usage(stderr, 2);
        }
    }

    int listenFd = -1;
    if (!listenPath.empty()) {
        std::string error;
        listenFd = Server::listenOn(listenPath, &error);
        if (listenFd < 0) {
            std::fprintf(stderr, "kelpling-inputd: cannot listen on %s: %s\n", listenPath.c_str(),
                         error.c_str());
            return 1;
        }
    } else if (sd_listen_fds(1) == 1) {
        listenFd = SD_LISTEN_FDS_START;
    } else {
        std::fputs("kelpling-inputd: no socket: start it through kelpling-inputd.socket, or "
                   "with --listen PATH\n",
                   stderr);
        return 1;
    }

    struct sigaction action {};
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    Aggregator aggregator;
    InputReader reader(aggregator);
    std::string error;
    if (!reader.open(&error)) {
        std::fprintf(stderr, "kelpling-inputd: %s\n", error.c_str());
        return 1;
    }
    Server server(listenFd, PeerPolicy(onlyUid));
    Clock::time_point lastSent = Clock::now() - kInterval;

    while (!g_stop) {
        // Blocks while nothing is pending: no timer wakes the service while idle.
        int timeout = -1;
        if (aggregator.hasPending()) {
            const auto due = lastSent + kInterval - Clock::now();
            timeout = int(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(due).count() + 1));
        }
        std::vector<pollfd> fds{{reader.fd(), POLLIN, 0}, {server.listenFd(), POLLIN, 0}};
        for (int fd : server.clientFds())
            fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            reader.dispatch();
        if (fds[1].revents & POLLIN)
            server.acceptPending();
        for (std::size_t i = 2; i < fds.size(); ++i)
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                server.readFrom(fds[i].fd,
                                [&reader](double w, double h) { reader.setScreen(w, h); });
        if (aggregator.hasPending() && Clock::now() - lastSent >= kInterval) {
            const Frame counts = aggregator.take();
            // Counted only while someone is there to have it.
            if (server.hasClients())
                server.broadcast(counts);
            lastSent = Clock::now();
        }
    }
    if (!listenPath.empty())
        ::unlink(listenPath.c_str());
    return 0;
}
