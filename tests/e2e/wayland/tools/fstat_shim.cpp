// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a program that reads devices of the device bed. umockdev 0.17 (Debian 12)
// backs mocked evdev nodes with pseudo-terminals and fakes stat() on their paths, but not
// fstat() on an open descriptor, which then reports the terminal's device number. libinput
// looks an opened device up by that number and would fail ("failed to create input
// device"); this maps the terminal back to the mocked major:minor, which umockdev keeps as a
// link in $UMOCKDEV_DIR/dev/.ptymap/.
//
// It also answers statfs() on /sys/fs/cgroup from the real file systems: umockdev's mocked
// /sys would call them sysfs, and sd-login looks there to tell how the cgroup of a process
// (and so its login session) is found.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void mapBack(int fd, struct stat* st) {
    const char* root = std::getenv("UMOCKDEV_DIR");
    if (!root || !S_ISCHR(st->st_mode) || major(st->st_rdev) < 136 || major(st->st_rdev) > 143)
        return;
    char link[64], target[256], map[4096], number[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = syscall(SYS_readlink, link, target, sizeof target - 1);
    if (n <= 0)
        return;
    target[n] = 0;
    for (char* c = target; *c; ++c)
        if (*c == '/')
            *c = '_';
    std::snprintf(map, sizeof map, "%s/dev/.ptymap/%s", root, target);
    n = syscall(SYS_readlink, map, number, sizeof number - 1);
    if (n <= 0)
        return;
    number[n] = 0;
    unsigned majorNumber = 0, minorNumber = 0;
    if (std::sscanf(number, "%u:%u", &majorNumber, &minorNumber) == 2)
        st->st_rdev = makedev(majorNumber, minorNumber);
}

} // namespace

extern "C" int fstat(int fd, struct stat* st) {
    using Fn = int (*)(int, struct stat*);
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fstat"));
    const int result = real(fd, st);
    if (result == 0)
        mapBack(fd, st);
    return result;
}

extern "C" int fstat64(int fd, struct stat64* st) {
    using Fn = int (*)(int, struct stat64*);
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fstat64"));
    const int result = real(fd, st);
    if (result == 0)
        mapBack(fd, reinterpret_cast<struct stat*>(st)); // the same layout on 64-bit Linux
    return result;
}

namespace {
bool isCgroupPath(const char* path) {
    return path && std::strncmp(path, "/sys/fs/cgroup", 14) == 0;
}
} // namespace

extern "C" int statfs(const char* path, struct statfs* buf) {
    using Fn = int (*)(const char*, struct statfs*);
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "statfs"));
    return isCgroupPath(path) ? int(syscall(SYS_statfs, path, buf)) : real(path, buf);
}

extern "C" int statfs64(const char* path, struct statfs64* buf) {
    using Fn = int (*)(const char*, struct statfs64*);
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "statfs64"));
    return isCgroupPath(path) ? int(syscall(SYS_statfs, path, buf)) : real(path, buf);
}
