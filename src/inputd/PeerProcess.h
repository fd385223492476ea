// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/types.h>

#include <optional>
#include <utility>

namespace kelpling::inputd {

// The process at the other end of a Unix socket, held so that a look-up by its pid can be
// checked to have been about that process: a pid freed by an exit and taken by a new
// process between connect() and the look-up would place the connection in the new
// process's session.
//
// - With a pidfd (SO_PEERPIDFD, Linux 6.5): the kernel's handle of the very process that
//   connected. A pid is never reused while its process lives, so a peer alive after the
//   look-up was the one looked up.
// - Without (ENOPROTOOPT from an older kernel): the pid's start time (/proc/PID/stat, field
//   22) before and after the look-up; a different or missing one means another process.
//   A pid reused before the first reading is not caught this way.
class PeerProcess {
public:
    enum class Mode { PidfdWhereOffered, StartTimeOnly };

    // The peer of `socketFd`, or nullopt when its credentials cannot be read, or it is gone.
    static std::optional<PeerProcess> of(int socketFd, Mode mode = Mode::PidfdWhereOffered);
    ~PeerProcess();
    PeerProcess(PeerProcess&& other) noexcept
        : m_pid(other.m_pid), m_uid(other.m_uid), m_pidfd(std::exchange(other.m_pidfd, -1)),
          m_startTime(other.m_startTime) {}
    PeerProcess& operator=(PeerProcess&&) = delete;
    PeerProcess(const PeerProcess&) = delete;

    pid_t pid() const { return m_pid; }
    uid_t uid() const { return m_uid; }
    bool hasPidfd() const { return m_pidfd >= 0; }
    // Whether pid() still names the process that connected (call after the look-up).
    bool stillThere() const;

    // /proc/PID/stat's start time (clock ticks after boot), or nullopt.
    static std::optional<unsigned long long> startTimeOf(pid_t pid);

private:
    PeerProcess(pid_t pid, uid_t uid) : m_pid(pid), m_uid(uid) {}

    pid_t m_pid;
    uid_t m_uid;
    int m_pidfd = -1;
    unsigned long long m_startTime = 0;
};

} // namespace kelpling::inputd
