// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <set>
#include <string>

struct sd_bus;
struct sd_bus_slot;

namespace kelpling::inputd {

// Whether a logind session is locked (its "LockedHint", set by the desktop's screen locker),
// from logind on the system bus, and a descriptor that wakes when any session's properties
// change. logind keeps the hint only on the bus, not in its files under /run/systemd.
//
// Fails closed: without the bus, or when logind does not answer, a session counts as locked.
// A lost bus connection is made again at the next question.
class SessionLocks {
public:
    SessionLocks() = default;
    ~SessionLocks();
    SessionLocks(const SessionLocks&) = delete;
    SessionLocks& operator=(const SessionLocks&) = delete;

    bool isLocked(const std::string& session);
    // The bus connection's descriptor and the events to wait for; -1 without a connection.
    int fd() const;
    short events() const;
    // Reads what the bus sent; true when a session's properties may have changed (or the
    // connection was lost).
    bool process();
    // What process() learnt, until the next call: the sessions whose properties changed,
    // and those among them whose LockedHint changed; everyAnswer() when the connection was
    // lost (every answer is in doubt).
    const std::set<std::string>& changedSessions() const { return m_changedSessions; }
    const std::set<std::string>& lockChanged() const { return m_lockChanged; }
    bool everyAnswer() const { return m_lost; }
    // The bus said the properties of `session` changed (`lock`: LockedHint among them), or
    // of an object that is no session (empty).
    void noteChanged(const std::string& session, bool lock);

private:
    bool connect();
    void disconnect();

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_match = nullptr;
    bool m_changed = false;
    bool m_lost = false;
    std::set<std::string> m_changedSessions;
    std::set<std::string> m_lockChanged;
};

} // namespace kelpling::inputd
