// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputd/SessionLocks.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace kelpling::inputd {
namespace {
// Asks logind over one system-bus connection whether a session is locked, and gathers the sessions
// whose properties change. isLocked() opens the connection on demand through connect(), which also
// subscribes to the change signal. process() dispatches what has arrived: onChanged() hands each
// signal to noteChanged(), which fills the sets that process() emptied at its start. Until the
// first isLocked() there is no connection, so fd() gives -1 and process() returns false.
constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr std::uint64_t kCallTimeoutUs = 1000000; // logind answers at once; never wait long

constexpr const char* kSessionPrefix = "/org/freedesktop/login1/session";

// Whether a PropertiesChanged signal (interface, changed a{sv}, invalidated as) names
// `property`, changed or invalidated. A body that does not read as one counts as naming it.
bool names(sd_bus_message* m, const char* property) {
    const char* name = nullptr;
    if (sd_bus_message_read(m, "s", &name) < 0 ||
        sd_bus_message_enter_container(m, 'a', "{sv}") < 0)
        return true;
    int r = 0;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        if (sd_bus_message_read(m, "s", &name) < 0 || sd_bus_message_skip(m, "v") < 0 ||
            sd_bus_message_exit_container(m) < 0)
            return true;
        if (std::strcmp(name, property) == 0)
            return true;
    }
    if (r < 0 || sd_bus_message_exit_container(m) < 0 ||
        sd_bus_message_enter_container(m, 'a', "s") < 0)
        return true;
    while ((r = sd_bus_message_read(m, "s", &name)) > 0)
        if (std::strcmp(name, property) == 0)
            return true;
    // Zero is the regular end of the list, with the property not found; a negative result is a
    // read error and counts as naming it.
    return r < 0;
}

int onChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    char* id = nullptr;
    const char* path = sd_bus_message_get_path(m);
    std::string session;
    // The match sets no object path, so signals from logind's other objects arrive too; their
    // paths do not decode under the prefix and leave `session` empty.
    if (path && sd_bus_path_decode(path, kSessionPrefix, &id) > 0 && id)
        session = id;
    std::free(id);
    static_cast<SessionLocks*>(self)->noteChanged(session,
                                                  !session.empty() && names(m, "LockedHint"));
    return 0;
}
} // namespace

SessionLocks::~SessionLocks() {
    disconnect();
}

void SessionLocks::disconnect() {
    // Both unrefs return null, so a second call, or one after a half-made connection, does
    // nothing.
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
    // Bus paths allow only letters, digits and underscores, so the id is escaped: session "2"
    // becomes ".../session/_32".
    if (sd_bus_path_encode(kSessionPrefix, session.c_str(), &path) < 0)
        return true;
    sd_bus_error error = SD_BUS_ERROR_NULL;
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

short SessionLocks::events() const {
    const int e = m_bus ? sd_bus_get_events(m_bus) : 0;
    // Without a connection fd() is -1, which poll ignores, so POLLIN is only a harmless filler.
    return e > 0 ? short(e) : short(POLLIN);
}

void SessionLocks::noteChanged(const std::string& session, bool lock) {
    m_changed = true;
    if (session.empty())
        return;
    m_changedSessions.insert(session);
    if (lock)
        m_lockChanged.insert(session);
}

bool SessionLocks::process() {
    m_changed = false;
    m_lost = false;
    m_changedSessions.clear();
    m_lockChanged.clear();
    if (!m_bus)
        return false;
    int r = 0;
    // Each call handles at most one message, hence the loop until nothing is left; onChanged()
    // runs inside it.
    while ((r = sd_bus_process(m_bus, nullptr)) > 0) {
    }
    if (r < 0) { // the bus went away: every answer is in doubt until it is back
        // With m_bus now null the next process() returns false, so a loss is reported once and a
        // caller looping on the result ends.
        disconnect();
        m_lost = true;
        return true;
    }
    return m_changed;
}

} // namespace kelpling::inputd
