// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/desktop/X11Session.h"

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <vector>

namespace kelpling::test {
namespace {
// Talks to one X display through Xlib: it copies the root window's pixels into a QImage, finds the
// program's windows by walking the window tree, and sends the messages that close a window or
// switch its full-screen state. The methods share the connection opened by the constructor, and do
// nothing or give an empty result when it is null. Queries for viewable windows gather their
// matches afresh through viewableOfSize, while programWindows has a walk of its own because it
// counts unmapped windows too.
Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

// Goes by the instance name in WM_CLASS, which must be exactly "kelpling"; a window without that
// property is not the program's.
bool isProgramWindow(Display* d, Window w) {
    XClassHint hint = {};
    if (!XGetClassHint(d, w, &hint))
        return false;
    const bool ours = hint.res_name && QByteArray(hint.res_name) == "kelpling";
    // XGetClassHint allocates both strings for the caller, so both are freed here, after the
    // comparison.
    XFree(hint.res_name);
    XFree(hint.res_class);
    return ours;
}

// The program's viewable windows of that size (of any size when it is not valid): top-level
// windows, or the clients inside a window manager's frames.
void collectViewable(Display* d, Window under, QSize size, int depth, std::vector<Window>& out) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        // Skipping a window that is not viewable also skips its subtree, which loses nothing: a
        // child cannot be viewable while its parent is not.
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        // A window of the program is not searched further, so its own child windows are not
        // counted as well. Others are searched while depth is below 3, which reaches four levels
        // below the root.
        if (isProgramWindow(d, children[i])) {
            if (!size.isValid() || (a.width == size.width() && a.height == size.height()))
                out.push_back(children[i]);
        } else if (depth < 3) {
            collectViewable(d, children[i], size, depth + 1, out);
        }
    }
    if (children)
        XFree(children);
}

std::vector<Window> viewableOfSize(Display* d, QSize size) {
    std::vector<Window> out;
    collectViewable(d, DefaultRootWindow(d), size, 0, out);
    return out;
}
} // namespace

// A failed open leaves m_display null. The error handler is set for the whole process and stays
// after this object is gone, so failed requests show only in what the calls return.
X11Session::X11Session(const QString& display)
    : m_display(XOpenDisplay(display.toLocal8Bit().constData())) {
    // Windows come and go between a query and the next request (the popover): such a
    // request fails with BadWindow, which must not end the test process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

X11Session::~X11Session() {
    if (m_display)
        XCloseDisplay(dpy(m_display));
}

QImage X11Session::screenshot() const {
    if (!m_display)
        return {};
    Display* d = dpy(m_display);
    XWindowAttributes a;
    XGetWindowAttributes(d, DefaultRootWindow(d), &a);
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, unsigned(a.width), unsigned(a.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage out(a.width, a.height, QImage::Format_RGB32);
    for (int y = 0; y < a.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < a.width; ++x) {
            // XGetPixel deals with the image's byte order. The shifts need a visual with red in
            // bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF9500 becomes (255, 149, 0).
            const unsigned long p = XGetPixel(image, x, y);
            line[x] = qRgb(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
        }
    }
    XDestroyImage(image);
    return out;
}

int X11Session::viewableWindows(QSize size) const {
    return m_display ? int(viewableOfSize(dpy(m_display), size).size()) : 0;
}

std::optional<QRect> X11Session::windowOnScreen(QSize size) const {
    if (!m_display)
        return std::nullopt;
    Display* d = dpy(m_display);
    const std::vector<Window> windows = viewableOfSize(d, size);
    // Two windows of the same size would make the answer ambiguous, so they give nothing, just as
    // no window does.
    if (windows.size() != 1)
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // A framed window's own position is relative to its frame, so its corner (0, 0) is translated
    // to the root's coordinates.
    if (!XTranslateCoordinates(d, windows.front(), DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return std::nullopt;
    return QRect(x, y, size.width(), size.height());
}

QList<QRect> X11Session::windowsOnScreen() const {
    QList<QRect> rects;
    if (!m_display)
        return rects;
    Display* d = dpy(m_display);
    // The invalid size lifts the size filter, so each window's size is read here. One that has
    // gone since it was listed fails a request and is left out.
    for (const Window w : viewableOfSize(d, QSize())) {
        XWindowAttributes a;
        int x = 0, y = 0;
        Window child = 0;
        if (XGetWindowAttributes(d, w, &a) &&
            XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
            rects.append(QRect(x, y, a.width, a.height));
    }
    return rects;
}

int X11Session::programWindows(QSize size) const {
    if (!m_display)
        return 0;
    // Mapped or not (a minimised window is unmapped), but not withdrawn.
    Display* d = dpy(m_display);
    int found = 0;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(Window, int)> walk = [&](Window under, int depth) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, under, &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, children[i], &a))
                continue;
            // The comparison adds 1 or 0. Unlike in collectViewable, an invalid size is no
            // wildcard here.
            if (isProgramWindow(d, children[i]))
                found += a.width == size.width() && a.height == size.height();
            else if (depth < 3)
                walk(children[i], depth + 1);
        }
        if (children)
            XFree(children);
    };
    walk(DefaultRootWindow(d), 0);
    return found;
}

bool X11Session::hasWindowManager() const {
    if (!m_display)
        return false;
    Display* d = dpy(m_display);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    // The call also succeeds when the property is missing, but then gives no items, so the item
    // count decides.
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &items, &after, &data) == Success &&
                       items == 1;
    if (data)
        XFree(data);
    return found;
}

int X11Session::closeWindows(QSize size) const {
    if (!m_display)
        return 0;
    Display* d = dpy(m_display);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    const std::vector<Window> windows = viewableOfSize(d, size);
    for (const Window w : windows) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(deleteWindow);
        e.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the message goes to the client that created the window. It is a
        // request: the window may still be there when this returns.
        XSendEvent(d, w, False, NoEventMask, &e);
    }
    // XSendEvent only queues the message; the flush hands it to the server now.
    XFlush(d);
    return int(windows.size());
}

void X11Session::setFullScreen(unsigned long window, bool fullScreen) const {
    if (!m_display)
        return;
    Display* d = dpy(m_display);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(window);
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = fullScreen ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    e.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    e.xclient.data.l[3] = 1; // from an application
    // Sent to the root window with the substructure masks, because that is where a window manager
    // listens; the window meant is named inside the message.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XFlush(d);
}

} // namespace kelpling::test
