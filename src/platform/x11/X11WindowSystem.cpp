#include "platform/x11/X11WindowSystem.h"

#include "platform/x11/X11InputSource.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: X11 headers come last.
#include <X11/extensions/Xfixes.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/x11/XErrorTrap.h"
#include <X11/Xutil.h>

namespace kelpling {
namespace {
Display* displayOf(const X11InputSource& source) {
    return static_cast<Display*>(source.display());
}
} // namespace

X11WindowSystem::X11WindowSystem(X11InputSource& source, QObject* parent)
    : WindowSystem(parent), m_source(source) {
    Display* display = displayOf(source);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    m_selection = XInternAtom(display, name.constData(), False);
    int errorBase = 0;
    if (XFixesQueryExtension(display, &m_fixesEventBase, &errorBase)) {
        int major = 0;
        int minor = 0;
        XFixesQueryVersion(display, &major, &minor);
        XFixesSelectSelectionInput(display, DefaultRootWindow(display), m_selection,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    } else {
        m_fixesEventBase = -1;
    }
    m_source.setEventHook([this](void* event) { handleEvent(event); });
    readCompositing();
}

X11WindowSystem::~X11WindowSystem() {
    m_source.setEventHook(nullptr);
}

void X11WindowSystem::readCompositing() {
    const bool compositing = XGetSelectionOwner(displayOf(m_source), m_selection) != 0;
    if (compositing == m_compositing)
        return;
    m_compositing = compositing;
    Q_EMIT compositingChanged(compositing);
}

void X11WindowSystem::handleEvent(void* event) {
    const auto* e = static_cast<const XEvent*>(event);
    if (m_fixesEventBase >= 0 && e->type == m_fixesEventBase + XFixesSelectionNotify)
        readCompositing();
}

Qt::WindowFlags X11WindowSystem::floatingWindowFlags() const {
    // Not Qt::Tool: Qt makes tool windows transient for its group leader, and window
    // managers minimise transient windows together with the group's other windows.
    return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
           Qt::WindowDoesNotAcceptFocus;
}

void X11WindowSystem::prepareFloatingWindow(QWidget* window) {
    // On Qt's own connection, so the properties are in place before Qt maps the window.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window)
        return;
    const Window id = static_cast<Window>(window->winId());

    // A utility window, as a tool window would be, without being transient for anyone.
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False);
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);

    // In no window group: some window managers (xfwm4) minimise a group's utility windows
    // together with its other windows.
    if (XWMHints* hints = XGetWMHints(display, id)) {
        hints->flags &= ~WindowGroupHint;
        hints->window_group = 0;
        XSetWMHints(display, id, hints);
        XFree(hints);
    }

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

std::optional<QPoint> X11WindowSystem::windowPosition(const QWindow* window) const {
    if (!window || !window->handle())
        return std::nullopt;
    Display* display = displayOf(m_source);
    int x = 0;
    int y = 0;
    Window child = 0;
    ErrorTrap trap(display); // the window may be gone on the server already
    if (!XTranslateCoordinates(display, static_cast<Window>(window->winId()),
                               DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return m_source.toLogical(QPointF(x, y)).toPoint();
}

} // namespace kelpling
