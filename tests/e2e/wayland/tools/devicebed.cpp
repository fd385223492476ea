// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The device bed: input devices made of recordings, for the input service's tests. Runs a
// command among mocked evdev devices (umockdev) whose recorded events are played in real
// time, and plugs devices in and out while it runs.
//
//   kelpling_devicebed FIXTURES ACTION... -- COMMAND [ARGUMENT...]
//     KIND:NUM:EVENTS            a device from the start (FIXTURES/KIND.umockdev and .ioctl,
//                                /dev/input/eventNUM), playing FIXTURES/EVENTS.events
//     add@SECONDS:KIND:NUM:EVENTS   plugged in after SECONDS
//     remove@SECONDS:KIND:NUM       unplugged after SECONDS
//     run-systemd=DIR            DIR seen as /run/systemd (logind's session files, made
//                                by the test)
//     wait-for-go                the devices are there from the start, but their recordings
//                                and the plugging in and out wait for SIGUSR1 (sent once
//                                the command is ready), from which their times count
//
// Without wait-for-go the times count from the bed's start: whatever the command does
// before it is ready (starting up, opening the devices) races the recordings.
//
// Needs root: it makes a mount namespace of its own with an empty /run/udev, where it writes
// the udev database entries that tell libudev the devices are initialised. Exits with the
// command's exit code; 77 when it cannot make its devices (no root, no umockdev).
// Run it with LD_PRELOAD=libumockdev-preload.so.0 (hotplug events resolve devices through
// the mocked /sys); the command gets that library and KELPLING_FSTAT_SHIM preloaded.
#include <umockdev.h>

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kSkip = 77;

UMockdevTestbed* g_bed = nullptr;
std::string g_fixtures;
GMainLoop* g_loop = nullptr;
int g_status = -1;

struct Action {
    char op = 0; // 0: present from the start, 'a': add, 'r': remove
    double at = 0;
    std::string kind;
    int number = 0;
    std::string events;
};

std::string readFile(const std::string& path) {
    gchar* text = nullptr;
    g_file_get_contents(path.c_str(), &text, nullptr, nullptr);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

std::string sysPath(const Action& a) {
    const std::string text = readFile(g_fixtures + "/" + a.kind + ".umockdev");
    const auto at = text.find("P: ");
    return "/sys" + text.substr(at + 3, text.find('\n', at) - at - 3);
}

// libudev takes a device as initialised only when its database entry exists.
void databaseEntry(int number, bool present) {
    const std::string path = "/run/udev/data/c13:" + std::to_string(64 + number);
    if (present)
        g_file_set_contents(path.c_str(), "I:1000000\nG:seat\nQ:seat\n", -1, nullptr);
    else
        unlink(path.c_str());
}

// The recording with its times moved to now on the monotonic clock, as the kernel stamps
// events (libinput's timers compare against it).
std::string rebasedEvents(const std::string& path) {
    gchar** lines = g_strsplit(readFile(path).c_str(), "\n", -1);
    GString* out = g_string_new(nullptr);
    const gint64 now = g_get_monotonic_time();
    for (gchar** line = lines; *line; ++line) {
        long long seconds = 0, micros = 0;
        unsigned type = 0, code = 0;
        int value = 0;
        if (std::sscanf(*line, "E: %lld.%lld %x %x %d", &seconds, &micros, &type, &code, &value) !=
            5)
            continue;
        micros = std::strtoll(std::strchr(*line, '.') + 1, nullptr, 10); // decimal, always
        const gint64 t = now + seconds * 1000000 + micros;
        g_string_append_printf(out, "E: %lld.%lld %04x %04x %d\n",
                               static_cast<long long>(t / 1000000),
                               static_cast<long long>(t % 1000000), type, code, value);
    }
    gchar* file = g_strdup_printf("%s/devicebed-%d-%p.events", g_get_tmp_dir(), getpid(),
                                  static_cast<void*>(out));
    g_file_set_contents(file, out->str, -1, nullptr);
    const std::string name = file;
    g_free(file);
    g_string_free(out, TRUE);
    g_strfreev(lines);
    return name;
}

// The recording of a device added already starts playing now (umockdev plays it from when
// it is loaded, whether or not the device is open).
bool playEvents(const Action& a) {
    if (a.events.empty())
        return true;
    GError* error = nullptr;
    const std::string node = "/dev/input/event" + std::to_string(a.number);
    const std::string events = rebasedEvents(g_fixtures + "/" + a.events + ".events");
    const bool loaded =
        umockdev_testbed_load_evemu_events(g_bed, node.c_str(), events.c_str(), &error);
    unlink(events.c_str());
    if (!loaded)
        std::fprintf(stderr, "devicebed: %s\n", error ? error->message : "cannot play");
    return loaded;
}

bool addDevice(const Action& a, bool hotplug, bool play = true) {
    GError* error = nullptr;
    const std::string node = "/dev/input/event" + std::to_string(a.number);
    databaseEntry(a.number, true);
    if (!umockdev_testbed_add_from_file(g_bed, (g_fixtures + "/" + a.kind + ".umockdev").c_str(),
                                        &error) ||
        !umockdev_testbed_load_ioctl(g_bed, node.c_str(),
                                     (g_fixtures + "/" + a.kind + ".ioctl").c_str(), &error)) {
        std::fprintf(stderr, "devicebed: %s\n", error ? error->message : "cannot add");
        return false;
    }
    if (play && !playEvents(a))
        return false;
    if (hotplug)
        umockdev_testbed_uevent(g_bed, sysPath(a).c_str(), "add");
    std::fprintf(stderr, "devicebed: %s %s (%s)\n", hotplug ? "plugged in" : "added", node.c_str(),
                 a.kind.c_str());
    return true;
}

gboolean fire(gpointer data) {
    const Action& a = *static_cast<Action*>(data);
    if (a.op == 'a') {
        addDevice(a, true);
    } else {
        const std::string path = sysPath(a);
        umockdev_testbed_uevent(g_bed, path.c_str(), "remove");
        umockdev_testbed_remove_device(g_bed, path.c_str());
        databaseEntry(a.number, false);
        std::fprintf(stderr, "devicebed: unplugged /dev/input/event%d (%s)\n", a.number,
                     a.kind.c_str());
    }
    return G_SOURCE_REMOVE;
}

GPid g_child = 0;
std::vector<Action*> g_timeline; // devices there from the start, and what is plugged when
bool g_started = false;

// The recordings of the devices there from the start play, and the timers of plugging in
// and out run, from now.
void startTimeline() {
    if (std::exchange(g_started, true))
        return;
    for (Action* a : g_timeline) {
        if (a->op == 0)
            playEvents(*a);
        else
            g_timeout_add(guint(a->at * 1000), fire, a);
    }
}

gboolean go(gpointer) {
    std::fputs("devicebed: go\n", stderr);
    startTimeline();
    return G_SOURCE_CONTINUE;
}

// The command ends with the bed, however the bed ends.
void childSetup(gpointer) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// Told to stop: the command first, then the bed's own files go.
gboolean stopChild(gpointer) {
    if (g_child > 0)
        kill(g_child, SIGTERM);
    return G_SOURCE_CONTINUE;
}

void childEnded(GPid, gint status, gpointer) {
    g_status = status;
    g_main_loop_quit(g_loop);
}

bool parse(const char* text, Action& a) {
    std::string s = text;
    if (s.rfind("add@", 0) == 0 || s.rfind("remove@", 0) == 0) {
        a.op = s[0];
        s = s.substr(s.find('@') + 1);
        a.at = std::atof(s.c_str());
        s = s.substr(s.find(':') + 1);
    }
    gchar** parts = g_strsplit(s.c_str(), ":", 3);
    const bool ok = parts[0] && parts[1];
    if (ok) {
        a.kind = parts[0];
        a.number = std::atoi(parts[1]);
        a.events = parts[2] ? parts[2] : "";
    }
    g_strfreev(parts);
    return ok;
}

// An empty /run/udev of this process's own.
bool privateUdevDatabase() {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    mkdir("/run/udev", 0755);
    if (mount("none", "/run/udev", "tmpfs", 0, "mode=0755") != 0)
        return false;
    return mkdir("/run/udev/data", 0755) == 0;
}

// DIR in place of /run/systemd, inside the bed's own mount namespace.
bool fakeRunSystemd(const char* dir) {
    mkdir("/run/systemd", 0755);
    return mount(dir, "/run/systemd", nullptr, MS_BIND, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: kelpling_devicebed FIXTURES ACTION... -- COMMAND [ARGUMENT...]\n",
                   stderr);
        return 2;
    }
    if (!privateUdevDatabase()) {
        std::fprintf(stderr, "devicebed: cannot make a udev database of its own: %s\n",
                     std::strerror(errno));
        return kSkip;
    }
    g_fixtures = argv[1];
    g_bed = umockdev_testbed_new(); // sets UMOCKDEV_DIR for this process and its children
    int i = 2;
    bool waitForGo = false;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "wait-for-go") == 0) {
            waitForGo = true;
            continue;
        }
        if (std::strncmp(argv[i], "run-systemd=", 12) == 0) {
            if (!fakeRunSystemd(argv[i] + 12)) {
                std::fprintf(stderr, "devicebed: cannot mount %s on /run/systemd: %s\n",
                             argv[i] + 12, std::strerror(errno));
                return kSkip;
            }
            continue;
        }
        auto* a = new Action;
        if (!parse(argv[i], *a))
            return 2;
        if (a->op == 0 && !addDevice(*a, false, false))
            return kSkip;
        g_timeline.push_back(a);
    }
    if (i + 1 >= argc)
        return 2;
    // Taken before the command starts: it may be ready at once.
    g_unix_signal_add(SIGUSR1, go, nullptr);
    if (!waitForGo)
        startTimeline();

    const char* shim = g_getenv("KELPLING_FSTAT_SHIM");
    const std::string preload =
        std::string(shim ? shim : "") + (shim ? ":" : "") + "libumockdev-preload.so.0";
    gchar** environment = g_environ_setenv(g_get_environ(), "LD_PRELOAD", preload.c_str(), TRUE);
    GPid child = 0;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv + i + 1, environment,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), childSetup,
                       nullptr, &child, &error)) {
        std::fprintf(stderr, "devicebed: %s\n", error->message);
        return 2;
    }
    g_strfreev(environment);
    g_loop = g_main_loop_new(nullptr, FALSE);
    g_child = child;
    g_child_watch_add(child, childEnded, nullptr);
    g_unix_signal_add(SIGTERM, stopChild, nullptr);
    g_unix_signal_add(SIGINT, stopChild, nullptr);
    g_main_loop_run(g_loop);
    g_object_unref(g_bed); // removes the testbed's folder
    return WIFEXITED(g_status) ? WEXITSTATUS(g_status) : 1;
}
