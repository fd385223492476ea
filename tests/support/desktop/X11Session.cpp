#include "support/desktop/X11Session.h"

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace kelpling::test {
namespace {
Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

// Viewable children of the root window (without a window manager, the top-level windows).
std::vector<Window> viewableOfSize(Display* d, QSize size) {
    std::vector<Window> out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return out;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            a.width == size.width() && a.height == size.height())
            out.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return out;
}
} // namespace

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
        XSendEvent(d, w, False, NoEventMask, &e);
    }
    XFlush(d);
    return int(windows.size());
}

} // namespace kelpling::test
