// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputd/PeerPolicy.h"

#include <systemd/sd-login.h>

#include <cstdlib>
#include <poll.h>
#include <utility>

namespace kelpling::inputd {
namespace {
// The seat whose devices InputReader reads.
constexpr const char* kSeat = "seat0";

struct Freed {
    char* p = nullptr;
    ~Freed() { std::free(p); }
};
} // namespace

PeerPolicy::PeerPolicy(std::optional<uid_t> onlyUid)
    : m_onlyUid(onlyUid), m_locks(std::make_unique<SessionLocks>()) {
    // Without logind (no /run/systemd/sessions) there is nothing to watch, and nobody is
    // admitted.
    if (!m_onlyUid && sd_login_monitor_new("session", &m_monitor) < 0)
        m_monitor = nullptr;
}

PeerPolicy::~PeerPolicy() {
    if (m_monitor)
        sd_login_monitor_unref(m_monitor);
}

PeerPolicy::PeerPolicy(PeerPolicy&& other) noexcept
    : m_onlyUid(other.m_onlyUid), m_monitor(std::exchange(other.m_monitor, nullptr)),
      m_locks(std::move(other.m_locks)) {}

PeerPolicy& PeerPolicy::operator=(PeerPolicy&& other) noexcept {
    std::swap(m_onlyUid, other.m_onlyUid);
    std::swap(m_monitor, other.m_monitor);
    std::swap(m_locks, other.m_locks);
    return *this;
}

std::optional<PeerPolicy::Admission> PeerPolicy::admit(pid_t pid, uid_t uid) {
    if (m_onlyUid) {
        if (uid != *m_onlyUid)
            return std::nullopt;
        return Admission{std::string(), look(std::string())};
    }
    if (pid <= 0)
        return std::nullopt;
    Freed session;
    if (sd_pid_get_session(pid, &session.p) < 0 || !session.p) {
        // GNOME and KDE start programs in scopes of the user's service manager, outside any
        // session: such a program is the user's graphical session's. Anything else (a
        // system service, a container, a cron job outside pam_systemd) has no session.
        Freed unit;
        uid_t owner = 0;
        if (sd_pid_get_user_unit(pid, &unit.p) < 0 || sd_pid_get_owner_uid(pid, &owner) < 0 ||
            owner != uid || sd_uid_get_display(uid, &session.p) < 0 || !session.p)
            return std::nullopt;
    }
    Admission admission{session.p, look(session.p)};
    if (!allows(admission.state, uid))
        return std::nullopt;
    return admission;
}

PeerPolicy::SessionState PeerPolicy::look(const std::string& session) {
    SessionState s;
    if (m_onlyUid) // the one user, always at the screen
        return {true, *m_onlyUid, "active", true, false, kSeat, false};
    const char* id = session.c_str();
    if (session.empty() || sd_session_get_uid(id, &s.uid) < 0)
        return s;
    s.exists = true;
    Freed state, seat;
    if (sd_session_get_state(id, &state.p) >= 0 && state.p)
        s.state = state.p;
    s.active = sd_session_is_active(id) > 0;
    s.remote = sd_session_is_remote(id) != 0;
    if (sd_session_get_seat(id, &seat.p) >= 0 && seat.p)
        s.seat = seat.p;
    // The bus is asked only about a session that could be served at all.
    s.locked = !s.active || s.remote || s.seat != kSeat || m_locks->isLocked(session);
    return s;
}

bool PeerPolicy::allows(const SessionState& s, uid_t uid) const {
    if (m_onlyUid)
        return uid == *m_onlyUid;
    return s.exists && s.uid == uid && s.active && !s.remote && s.seat == kSeat && !s.locked;
}

int PeerPolicy::monitorFd() const {
    return m_monitor ? sd_login_monitor_get_fd(m_monitor) : -1;
}

short PeerPolicy::monitorEvents() const {
    const int e = m_monitor ? sd_login_monitor_get_events(m_monitor) : 0;
    return e > 0 ? short(e) : short(POLLIN);
}

int PeerPolicy::busFd() const {
    return m_onlyUid ? -1 : m_locks->fd();
}

short PeerPolicy::busEvents() const {
    return m_locks->events();
}

bool PeerPolicy::processMonitor(Change* change) {
    if (!m_monitor)
        return false;
    sd_login_monitor_flush(m_monitor);
    change->everything = true;
    return true;
}

bool PeerPolicy::processBus(Change* change) {
    if (!m_locks->process())
        return false;
    change->everything = change->everything || m_locks->everyAnswer();
    change->sessions.insert(m_locks->changedSessions().begin(), m_locks->changedSessions().end());
    change->locks.insert(m_locks->lockChanged().begin(), m_locks->lockChanged().end());
    return true;
}

} // namespace kelpling::inputd
