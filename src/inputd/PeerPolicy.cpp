#include "inputd/PeerPolicy.h"

#include <systemd/sd-login.h>

#include <cstdlib>

namespace kelpling::inputd {

bool PeerPolicy::allows(uid_t uid) const {
    if (m_onlyUid)
        return uid == *m_onlyUid;
    // Without logind (sd_uid_get_sessions answers nothing or an error) nobody is allowed.
    char** sessions = nullptr;
    const int count = sd_uid_get_sessions(uid, 1 /* active ones only */, &sessions);
    bool allowed = false;
    for (int i = 0; i < count; ++i) {
        char* seat = nullptr;
        if (sd_session_is_active(sessions[i]) > 0 && sd_session_is_remote(sessions[i]) == 0 &&
            sd_session_get_seat(sessions[i], &seat) >= 0 && seat)
            allowed = true;
        std::free(seat);
        std::free(sessions[i]);
    }
    std::free(sessions);
    return allowed;
}

} // namespace kelpling::inputd
