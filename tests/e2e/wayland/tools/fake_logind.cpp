// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for logind on a bus of the test's own (DBUS_SYSTEM_BUS_ADDRESS): it owns
// org.freedesktop.login1 and answers the LockedHint of any session, as the desktop's screen
// locker sets it. Lines on standard input lock and unlock sessions ("lock ID", "unlock ID"),
// each change announced with PropertiesChanged as logind does; "ready" on standard output
// once the name is owned. The session files under /run/systemd are the test's to write.
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <set>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kPrefix = "/org/freedesktop/login1/session";
constexpr const char* kInterface = "org.freedesktop.login1.Session";
std::set<std::string> g_locked;

int lockedHint(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void*,
               sd_bus_error*) {
    char* id = nullptr;
    const int locked = sd_bus_path_decode(path, kPrefix, &id) > 0 && g_locked.count(id) > 0;
    std::free(id);
    return sd_bus_message_append(reply, "b", locked);
}

const sd_bus_vtable kSession[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("LockedHint", "b", lockedHint, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END,
};

} // namespace

int main() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0 ||
        sd_bus_add_fallback_vtable(bus, nullptr, kPrefix, kInterface, kSession, nullptr, nullptr) <
            0 ||
        sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
        std::fputs("fake_logind: cannot serve org.freedesktop.login1\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    std::string input;
    for (;;) {
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        pollfd fds[2] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0},
                         {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            return 1;
        if (!(fds[1].revents & (POLLIN | POLLHUP)))
            continue;
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0)
            return 0; // the test ended
        input.append(chunk, std::size_t(n));
        for (std::size_t end; (end = input.find('\n')) != std::string::npos;
             input.erase(0, end + 1)) {
            const std::string line = input.substr(0, end);
            const bool lock = line.rfind("lock ", 0) == 0;
            if (!lock && line.rfind("unlock ", 0) != 0)
                continue;
            const std::string id = line.substr(line.find(' ') + 1);
            if (lock)
                g_locked.insert(id);
            else
                g_locked.erase(id);
            char* path = nullptr;
            if (sd_bus_path_encode(kPrefix, id.c_str(), &path) >= 0)
                sd_bus_emit_properties_changed(bus, path, kInterface, "LockedHint", nullptr);
            std::free(path);
            sd_bus_flush(bus);
        }
    }
}
