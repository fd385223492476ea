// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "inputd/SendSchedule.h"
#include "inputd/Server.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

using namespace kelpling::inputd;

namespace {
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

SendSchedule::Time monotonicNow() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Arms `timerFd` to fire once at `at` on the monotonic clock.
void arm(int timerFd, SendSchedule::Time at) {
    itimerspec when{};
    when.it_value.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(at).count();
    when.it_value.tv_nsec = (at % std::chrono::seconds(1)).count();
    ::timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &when, nullptr);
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

    // SIGTERM and SIGINT are taken only while the loop waits (ppoll), so a stop that comes
    // between two waits is never missed.
    struct sigaction action {};
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals, waiting;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, &waiting);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGINT);

    Aggregator aggregator;
    InputReader reader(aggregator);
    std::string error;
    if (!reader.open(&error)) {
        std::fprintf(stderr, "kelpling-inputd: %s\n", error.c_str());
        return 1;
    }
    Server server(listenFd, PeerPolicy(onlyUid));
    SendSchedule schedule;
    const int timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timerFd < 0) {
        std::perror("kelpling-inputd: timerfd");
        return 1;
    }

    // A change of who may have counts: the clients of the sessions it concerns are looked at
    // again (Server::recheck); everybody else keeps counting.
    PeerPolicy::Change change;
    const auto sessionsChanged = [&](Server::Clock::time_point now) {
        server.recheck(change, now);
        change = {};
    };
    // Bus messages that arrived during the policy's own calls wait in the connection, where
    // poll cannot see them.
    const auto drainBus = [&] {
        bool changed = false;
        for (int i = 0; i < 64 && server.policy().processBus(&change); ++i) {
            changed = true;
            sessionsChanged(Server::Clock::now());
        }
        return changed;
    };
    // The grid point the timer was armed for has passed: what was counted before it goes
    // out now, before anything read after it is counted (the timer's own wake-up may come a
    // moment after input read in the same pass).
    const auto sendIfDue = [&](Server::Clock::time_point now) {
        const auto armed = schedule.armedAt();
        if (!armed || now.time_since_epoch() < *armed)
            return;
        const itimerspec disarmed{}; // and its expiration, if it came, forgotten
        ::timerfd_settime(timerFd, 0, &disarmed, nullptr);
        schedule.fired();
        server.flush(now);
    };

    while (!g_stop) {
        // Blocks while nothing moves: the send timer is armed only while counts wait, the
        // listening socket rests only after the process ran out of descriptors or refused a
        // flood, and a deadline exists only while a client's message is half read.
        drainBus();
        const auto now = Server::Clock::now();
        Server::Clock::time_point listenAgain;
        const bool listening = server.isListening(now, &listenAgain);
        std::optional<Server::Clock::time_point> wakeAt = server.nextDeadline();
        if (!listening && (!wakeAt || listenAgain < *wakeAt))
            wakeAt = listenAgain;
        timespec wait{};
        const timespec* timeout = nullptr;
        if (wakeAt) {
            const auto ms = std::max<long long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count());
            wait.tv_sec = ms / 1000;
            wait.tv_nsec = (ms % 1000) * 1000000;
            timeout = &wait;
        }
        PeerPolicy& policy = server.policy();
        std::vector<pollfd> fds{{reader.fd(), POLLIN, 0},
                                {listening ? server.listenFd() : -1, POLLIN, 0},
                                {timerFd, POLLIN, 0},
                                {policy.monitorFd(), policy.monitorEvents(), 0},
                                {policy.busFd(), policy.busEvents(), 0}};
        constexpr std::size_t kFirstClient = 5;
        for (int fd : server.clientFds())
            fds.push_back({fd, POLLIN, 0});
        if (::ppoll(fds.data(), fds.size(), timeout, &waiting) < 0 && errno != EINTR)
            break;
        if (g_stop)
            break;
        // Who may have counts is settled before anything is sent or handed out: a client
        // whose session changed counts again from the next whole second, so input read in
        // this pass (which may predate the change) never reaches it.
        bool changed = (fds[3].revents & POLLIN) && policy.processMonitor(&change);
        changed = (fds[4].revents != 0 && policy.processBus(&change)) || changed;
        if (changed)
            sessionsChanged(Server::Clock::now());
        drainBus();
        // A grid point passed: what was counted before it goes out, before this pass's input.
        sendIfDue(Server::Clock::now());
        if (fds[0].revents & POLLIN) {
            reader.dispatch();
            // Counted only for the clients counting now; dropped when nobody is.
            if (aggregator.hasPending()) {
                const auto at = Server::Clock::now();
                sendIfDue(at);
                server.counted(aggregator.take(), at);
            }
            if (server.hasPendingCounts())
                if (const auto at = schedule.counted(monotonicNow()))
                    arm(timerFd, *at);
        }
        for (std::size_t i = kFirstClient; i < fds.size(); ++i)
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                server.readFrom(fds[i].fd, Server::Clock::now(),
                                [&reader](double w, double h) { reader.setScreen(w, h); });
        server.expire(Server::Clock::now());
        // Last: a client accepted now counts from the next whole second on.
        if (fds[1].revents & POLLIN)
            server.acceptPending(Server::Clock::now());
    }
    if (!listenPath.empty())
        ::unlink(listenPath.c_str());
    return 0;
}
