#pragma once

#include "inputd/SessionLocks.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

struct sd_login_monitor;

namespace kelpling::inputd {

// Who may have counts, and for how long. A client is bound to the logind session of the
// process that connected (for a program of the user's service manager, where GNOME and KDE
// start programs, the user's graphical session): that session must belong to the
// connecting user, be the active one on seat0 (the seat whose devices the service reads),
// be local (not an ssh login), and not be locked. The answer is asked again whenever logind's
// session files or a session's properties change (wake()); a client whose session fails is dropped.
//
// Started by hand with --allow-uid, exactly that user instead, without logind (a machine
// without logind, or a test).
class PeerPolicy {
public:
    explicit PeerPolicy(std::optional<uid_t> onlyUid = std::nullopt);
    ~PeerPolicy();
    PeerPolicy(PeerPolicy&&) noexcept;
    PeerPolicy& operator=(PeerPolicy&&) noexcept;

    // The session a new peer is bound to, or nullopt when it is refused.
    std::optional<std::string> admit(pid_t pid, uid_t uid);
    // Whether a client bound to `session` by admit() may still have counts.
    bool stillAllows(const std::string& session, uid_t uid);

    // Descriptors that wake the service when the answers may have changed: logind's session
    // files, and the system bus for screen locks. -1 where there is none.
    int monitorFd() const;
    short monitorEvents() const;
    int busFd() const;
    short busEvents() const;
    // Consumes what woke them; true when the answers may have changed.
    bool processMonitor();
    bool processBus();

private:
    std::optional<uid_t> m_onlyUid;
    sd_login_monitor* m_monitor = nullptr;
    std::unique_ptr<SessionLocks> m_locks;
};

} // namespace kelpling::inputd
