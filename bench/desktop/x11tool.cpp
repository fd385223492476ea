// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helper of the desktop benchmark, on $DISPLAY:
//   desktop_x11tool mapped W H -- COMMAND...  starts COMMAND and prints "<ms> <pid>" once a
//                                            window W x H of it is mapped (MapNotify)
//   desktop_x11tool close TITLE               asks the windows titled TITLE to close, as a
//                                            window manager's close button does
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int mapped(int w, int h, char** command) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The program's own output must not mix with the figures on standard output, and it
        // must not share this X connection.
        ::close(ConnectionNumber(d));
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        execvp(command[0], command);
        _exit(127);
    }
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != MapNotify)
            continue;
        XWindowAttributes a;
        if (XGetWindowAttributes(d, e.xmap.window, &a) && a.width == w && a.height == h) {
            const auto ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            std::printf("%.1f %d\n", ms, int(pid));
            return 0;
        }
    }
}

int close(const char* title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom remove = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
    int asked = 0;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name && std::strstr(name, title)) {
            XEvent e = {};
            e.xclient.type = ClientMessage;
            e.xclient.window = children[i];
            e.xclient.message_type = protocols;
            e.xclient.format = 32;
            e.xclient.data.l[0] = long(remove);
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, children[i], False, NoEventMask, &e);
            ++asked;
        }
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    XSync(d, False);
    return asked > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && !std::strcmp(argv[1], "mapped") && !std::strcmp(argv[4], "--"))
        return mapped(std::atoi(argv[2]), std::atoi(argv[3]), argv + 5);
    if (argc == 3 && !std::strcmp(argv[1], "close"))
        return close(argv[2]);
    std::fputs("usage: desktop_x11tool mapped W H -- COMMAND... | close TITLE\n", stderr);
    return 2;
}
