/*
 * Asks logind over the system bus whether a session is locked, and notes when session properties
 * change. isLocked() connects on demand, and connect() also subscribes to the change signal. The
 * main loop waits on fd() and events() and then calls process(), which runs onChanged() for queued
 * signals and reports whether one came.
 */
#include "inputd/SessionLocks.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <poll.h>

namespace kelpling::inputd {
namespace {
constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr std::uint64_t kCallTimeoutUs = 1000000; // logind answers at once; never wait long

int onChanged(sd_bus_message*, void* self, sd_bus_error*) {
    static_cast<SessionLocks*>(self)->noteChanged();
    return 0;
}
} // namespace

SessionLocks::~SessionLocks() {
    disconnect();
}

// Both unref calls return null and the slot one accepts null, so this can run on a half-made or
// already closed connection.
void SessionLocks::disconnect() {
    m_match = sd_bus_slot_unref(m_match);
    if (m_bus)
        m_bus = sd_bus_flush_close_unref(m_bus);
}

bool SessionLocks::connect() {
    if (m_bus && sd_bus_is_open(m_bus) > 0)
        return true;
    disconnect();
    if (sd_bus_open_system(&m_bus) < 0) {
        m_bus = nullptr;
        return false;
    }
    sd_bus_set_method_call_timeout(m_bus, kCallTimeoutUs);
    // Every change of a session's properties (LockedHint among them) wakes the service.
    if (sd_bus_match_signal(m_bus, &m_match, kLogin1, nullptr, "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", onChanged, this) < 0) {
        disconnect();
        return false;
    }
    return true;
}

bool SessionLocks::isLocked(const std::string& session) {
    if (!connect())
        return true;
    char* path = nullptr;
    // Escapes the id into a valid object path: session "2" becomes ".../session/_32".
    if (sd_bus_path_encode("/org/freedesktop/login1/session", session.c_str(), &path) < 0)
        return true;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // An int, not a bool, because sd-bus writes type 'b' as an int.
    int locked = 1;
    const int r = sd_bus_get_property_trivial(
        m_bus, kLogin1, path, "org.freedesktop.login1.Session", "LockedHint", &error, 'b', &locked);
    std::free(path);
    sd_bus_error_free(&error);
    return r < 0 || locked != 0;
}

int SessionLocks::fd() const {
    return m_bus ? sd_bus_get_fd(m_bus) : -1;
}

// Without a bus fd() is -1, which poll skips, so the POLLIN fallback does no harm.
short SessionLocks::events() const {
    const int e = m_bus ? sd_bus_get_events(m_bus) : 0;
    return e > 0 ? short(e) : short(POLLIN);
}

bool SessionLocks::process() {
    if (!m_bus)
        return false;
    m_changed = false;
    int r = 0;
    // Each call handles at most one message, so it repeats until none is left.
    while ((r = sd_bus_process(m_bus, nullptr)) > 0) {
    }
    if (r < 0) { // the bus went away: every answer is in doubt until it is back
        disconnect();
        return true;
    }
    return m_changed;
}

} // namespace kelpling::inputd
