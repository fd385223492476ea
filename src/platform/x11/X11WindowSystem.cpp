// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/x11/X11WindowSystem.h"

#include "platform/x11/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: X11 headers come last.
#include <X11/extensions/Xfixes.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/x11/XErrorTrap.h"
#include <X11/Xutil.h>
#include <xcb/xcb.h>

namespace kelpling {

// Sees Qt's connection's events before Qt does: the notification of a property change on the
// pet's window, after which Qt has that event's time as its own.
class X11WindowSystem::TimeFilter final : public QAbstractNativeEventFilter {
public:
    explicit TimeFilter(X11WindowSystem& owner) : m_owner(owner) {}
    unsigned long window = 0, atom = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (window == 0 || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window == window && change->atom == atom) {
            window = 0;
            // Qt reads the event's time once this returns: the show comes after.
            QMetaObject::invokeMethod(
                &m_owner, [this] { m_owner.runPendingShow(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    X11WindowSystem& m_owner;
};

X11WindowSystem::X11WindowSystem(X11Connection& connection, QObject* parent)
    : WindowSystem(parent), m_connection(connection) {
    Display* display = connection.display();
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
    m_activeAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    m_stateAtom = XInternAtom(display, "_NET_WM_STATE", False);
    m_fullScreenAtom = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    m_workAreaAtom = XInternAtom(display, "_NET_WORKAREA", False);
    // Only on this connection, which selects nothing else of the root's core events.
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask | StructureNotifyMask);
    m_connection.setEventHandler([this](XEvent& event) { handleEvent(event); });
    readCompositing();
    readActiveWindow();
}

X11WindowSystem::~X11WindowSystem() {
    m_connection.setEventHandler(nullptr);
    if (m_timeFilter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_timeFilter.get());
}

void X11WindowSystem::readCompositing() {
    const bool compositing = XGetSelectionOwner(m_connection.display(), m_selection) != 0;
    if (compositing == m_compositing)
        return;
    m_compositing = compositing;
    Q_EMIT compositingChanged(compositing);
}

void X11WindowSystem::handleEvent(const XEvent& event) {
    const XEvent* e = &event;
    if (m_fixesEventBase >= 0 && e->type == m_fixesEventBase + XFixesSelectionNotify)
        readCompositing();
    Display* display = m_connection.display();
    if (e->type == ConfigureNotify && e->xconfigure.window == DefaultRootWindow(display)) {
        Q_EMIT desktopChanged();
        return;
    }
    if (e->type != PropertyNotify)
        return;
    if (e->xproperty.window == DefaultRootWindow(display) && e->xproperty.atom == m_activeAtom)
        readActiveWindow();
    else if (e->xproperty.window == DefaultRootWindow(display) &&
             e->xproperty.atom == m_workAreaAtom)
        Q_EMIT desktopChanged();
    else if (m_active != 0 && e->xproperty.window == m_active && e->xproperty.atom == m_stateAtom)
        readFullScreen();
}

void X11WindowSystem::readActiveWindow() {
    Display* display = m_connection.display();
    Window active = 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), m_activeAtom, 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32 && count == 1)
            active = *reinterpret_cast<Window*>(data);
        XFree(data);
    }
    if (active != m_active) {
        ErrorTrap trap(display); // either window may be gone already
        if (m_active != 0)
            XSelectInput(display, m_active, NoEventMask);
        if (active != 0)
            XSelectInput(display, active, PropertyChangeMask);
        m_active = active;
    }
    readFullScreen();
}

void X11WindowSystem::readFullScreen() {
    Display* display = m_connection.display();
    bool fullScreen = false;
    if (m_active != 0) {
        ErrorTrap trap(display);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, m_active, m_stateAtom, 0, 64, False, XA_ATOM, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            const auto* states = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; type == XA_ATOM && format == 32 && i < count; ++i)
                fullScreen = fullScreen || states[i] == m_fullScreenAtom;
            XFree(data);
        }
        // Full screen on another screen leaves this one's pet alone.
        Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (fullScreen && m_pet && m_pet->screen() &&
            XGetGeometry(display, m_active, &root, &x, &y, &width, &height, &border, &depth) &&
            XTranslateCoordinates(display, m_active, root, int(width / 2), int(height / 2), &x, &y,
                                  &child)) {
            const QPoint centre = m_connection.toLogical(QPointF(x, y)).toPoint();
            fullScreen = m_pet->screen()->geometry().contains(centre);
        }
    }
    if (fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    Q_EMIT fullScreenInFrontChanged(fullScreen);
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
    m_pet = window;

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

void X11WindowSystem::whenReadyToShow(QWidget* window, std::function<void()> show) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window) {
        show();
        return;
    }
    if (!m_timeFilter) {
        m_timeFilter = std::make_unique<TimeFilter>(*this);
        QCoreApplication::instance()->installNativeEventFilter(m_timeFilter.get());
    }
    m_pendingShow = std::move(show);
    // Writes _NET_WM_DESKTOP (and the states) on Qt's connection: its notification brings the
    // time.
    prepareFloatingWindow(window);
    m_timeFilter->window = static_cast<unsigned long>(window->winId());
    m_timeFilter->atom = XInternAtom(display, "_NET_WM_DESKTOP", False);
    // Should the notification never come, the window comes back all the same; one timer, so
    // that an earlier call's cannot show this one before its notification.
    if (!m_showFallback) {
        m_showFallback = new QTimer(this);
        m_showFallback->setSingleShot(true);
        connect(m_showFallback, &QTimer::timeout, this, &X11WindowSystem::runPendingShow);
    }
    m_showFallback->start(1000);
}

void X11WindowSystem::runPendingShow() {
    if (m_showFallback)
        m_showFallback->stop();
    if (m_timeFilter)
        m_timeFilter->window = 0;
    if (std::function<void()> show = std::exchange(m_pendingShow, nullptr))
        show();
}

std::optional<QRect> X11WindowSystem::desktopBounds() const {
    Display* display = m_connection.display();
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border,
                      &depth) ||
        width == 0 || height == 0)
        return std::nullopt;
    const QPoint end = m_connection.toLogical(QPointF(width, height)).toPoint();
    return QRect(QPoint(0, 0), QSize(end.x(), end.y()));
}

std::optional<bool> X11WindowSystem::leftButtonDown() const {
    Display* display = m_connection.display();
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // False only when the pointer is on another screen of the display; the mask holds then too.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                  &mask);
    return (mask & Button1Mask) != 0;
}

void X11WindowSystem::keepAbove(QWidget* window) {
    // On Qt's own connection, after Qt's own requests for the window. A mapped window's
    // states change only through the window manager: _NET_WM_STATE messages to the root,
    // from a pager (source 2), which window managers honour where they would refuse an
    // application.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window || !window->isVisible())
        return;
    const Window id = static_cast<Window>(window->winId());
    const auto change = [&](long action, const char* state) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = id;
        e.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = action; // 0 remove, 1 add
        e.xclient.data.l[1] = long(XInternAtom(display, state, False));
        e.xclient.data.l[3] = 2;
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    };
    change(1, "_NET_WM_STATE_ABOVE");
    change(0, "_NET_WM_STATE_DEMANDS_ATTENTION");
    XFlush(display);
}

std::optional<QPoint> X11WindowSystem::windowPosition(const QWindow* window) const {
    if (!window || !window->handle())
        return std::nullopt;
    Display* display = m_connection.display();
    int x = 0;
    int y = 0;
    Window child = 0;
    ErrorTrap trap(display); // the window may be gone on the server already
    if (!XTranslateCoordinates(display, static_cast<Window>(window->winId()),
                               DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return m_connection.toLogical(QPointF(x, y)).toPoint();
}

} // namespace kelpling
