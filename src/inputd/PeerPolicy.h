// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "inputd/SessionLocks.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

struct sd_login_monitor;

namespace kelpling::inputd {

// Who may have counts, and for how long. A client is bound to the logind session of the
// process that connected (for a program of the user's service manager, where GNOME and KDE
// start programs, the user's graphical session): that session must belong to the
// connecting user, be the active one on seat0 (the seat whose devices the service reads),
// be local (not an ssh login), and not be locked. The answer is asked again, for the
// sessions concerned, whenever logind's session files or a session's properties change
// (processMonitor(), processBus()); Server compares it with the one before.
//
// Started by hand with --allow-uid, exactly that user instead, without logind (a machine
// without logind, or a test).
class PeerPolicy {
public:
    // What a client's session looks like, as far as it decides whether the client may have
    // counts: compared before and after each change logind announces, so that a change of
    // another session costs this one's clients nothing.
    struct SessionState {
        bool exists = false;
        uid_t uid = 0;
        std::string state; // logind's "active", "online", "closing"
        bool active = false;
        bool remote = true;
        std::string seat;
        bool locked = true;
        bool operator==(const SessionState&) const = default;
    };
    struct Admission {
        std::string session;
        SessionState state;
    };
    // What changed, as the descriptors that woke the service tell: everything may have
    // (logind's files, which do not say which session they are about; a lost bus), or the
    // properties of some sessions, among them their locks.
    struct Change {
        bool everything = false;
        std::set<std::string> sessions;
        std::set<std::string> locks;
        bool concerns(const std::string& session) const {
            return everything || sessions.count(session) > 0;
        }
    };

    explicit PeerPolicy(std::optional<uid_t> onlyUid = std::nullopt);
    ~PeerPolicy();
    PeerPolicy(PeerPolicy&&) noexcept;
    PeerPolicy& operator=(PeerPolicy&&) noexcept;

    // The session a new peer is bound to and how it looks now, or nullopt when it is
    // refused.
    std::optional<Admission> admit(pid_t pid, uid_t uid);
    // How `session` looks now.
    SessionState look(const std::string& session);
    // Whether a client of `uid` in a session that looks like `state` may have counts: the
    // user's own session, active, local, on seat0, not locked.
    bool allows(const SessionState& state, uid_t uid) const;

    // Descriptors that wake the service when the answers may have changed: logind's session
    // files, and the system bus for screen locks. -1 where there is none.
    int monitorFd() const;
    short monitorEvents() const;
    int busFd() const;
    short busEvents() const;
    // Consumes what woke them; true when the answers may have changed, `change` then saying
    // which.
    bool processMonitor(Change* change);
    bool processBus(Change* change);

private:
    std::optional<uid_t> m_onlyUid;
    sd_login_monitor* m_monitor = nullptr;
    std::unique_ptr<SessionLocks> m_locks;
};

} // namespace kelpling::inputd
