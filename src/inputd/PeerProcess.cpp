// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputd/PeerProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

// Older C library headers lack them; the kernel's numbers are fixed.
#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

namespace kelpling::inputd {
namespace {
// Whether the process behind `pidfd` has not ended. Signal 0 checks without sending; a
// process this one may not signal (another user's) exists all the same.
bool alive(int pidfd) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0 || errno == EPERM;
}
} // namespace

std::optional<unsigned long long> PeerProcess::startTimeOf(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    std::FILE* file = std::fopen(path, "re");
    if (!file)
        return std::nullopt;
    char text[1024];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = '\0';
    // "PID (COMM) STATE ..."; COMM may hold spaces and parentheses: the fields start after
    // the last ')'. The start time is field 22, the 20th after it.
    const char* at = std::strrchr(text, ')');
    if (!at)
        return std::nullopt;
    for (int field = 2; field < 22 && at; ++field)
        at = std::strchr(at + 1, ' ');
    if (!at)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long ticks = std::strtoull(at + 1, &end, 10);
    if (end == at + 1)
        return std::nullopt;
    return ticks;
}

std::optional<PeerProcess> PeerProcess::of(int socketFd, Mode mode) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    PeerProcess peer(credentials.pid, credentials.uid);
    if (mode == Mode::PidfdWhereOffered) {
        int pidfd = -1;
        length = sizeof pidfd;
        if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) == 0) {
            peer.m_pidfd = pidfd;
            if (!alive(pidfd))
                return std::nullopt;
            return peer;
        }
        if (errno == ESRCH) // it has ended already
            return std::nullopt;
        // ENOPROTOOPT: a kernel before pidfds of peers; anything else: no peer to speak of
        // (a socket pair, a peer that connected from another pid namespace) and the start
        // time decides.
    }
    if (peer.m_pid <= 0)
        return peer; // nothing to look up by pid (the policy refuses it, or needs no pid)
    const auto started = startTimeOf(peer.m_pid);
    if (!started)
        return std::nullopt;
    peer.m_startTime = *started;
    return peer;
}

PeerProcess::~PeerProcess() {
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool PeerProcess::stillThere() const {
    if (m_pidfd >= 0)
        return alive(m_pidfd);
    if (m_pid <= 0)
        return true;
    const auto started = startTimeOf(m_pid);
    return started && *started == m_startTime;
}

} // namespace kelpling::inputd
