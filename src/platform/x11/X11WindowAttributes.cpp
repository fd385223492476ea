#include "platform/x11/X11WindowAttributes.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kelpling {

void makeFloatingOnAllDesktops(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window)
        return;
    const Window id = static_cast<Window>(window->winId());

    // Every desktop: _NET_WM_DESKTOP 0xFFFFFFFF; the window manager reads it at map time.
    const unsigned long allDesktops = 0xFFFFFFFFUL;
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&allDesktops), 1);

    // States Qt does not manage itself; it keeps them when it adds its own at map time.
    Atom states[] = {XInternAtom(display, "_NET_WM_STATE_STICKY", False),
                     XInternAtom(display, "_NET_WM_STATE_ABOVE", False),
                     XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                     XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(states),
                    int(sizeof states / sizeof states[0]));
    XFlush(display);
}

} // namespace kelpling
