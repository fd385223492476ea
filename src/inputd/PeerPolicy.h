#pragma once

#include <sys/types.h>

#include <optional>

namespace kelpling::inputd {

// Who may have counts: the user of an active, local session on a seat, as logind knows it
// (a remote login, or a user whose session is in the background, is refused). Started by
// hand with --allow-uid, exactly that user instead (a machine without logind, or a test).
class PeerPolicy {
public:
    explicit PeerPolicy(std::optional<uid_t> onlyUid = std::nullopt) : m_onlyUid(onlyUid) {}
    bool allows(uid_t uid) const;

private:
    std::optional<uid_t> m_onlyUid;
};

} // namespace kelpling::inputd
