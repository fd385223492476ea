// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/WindowSystem.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QTimer;

union _XEvent;

namespace kelpling {

class X11Connection;

// The program's windows on an X11 display.
//
// - The pet's window is an ordinary (not transient) window of type "utility", so a window
//   manager never minimises it together with the profile center; it is asked onto every
//   desktop, above the others and out of task bars and pagers.
// - Compositing: whether the screen's compositing-manager selection (_NET_WM_CM_S<n>) has
//   an owner, watched through XFixes on the backend's own connection, so a change is
//   noticed at once and costs nothing while nothing changes.
// - Full screen in front: the root window's _NET_ACTIVE_WINDOW and that window's
//   _NET_WM_STATE, both followed by PropertyNotify (nothing is polled): full screen when the
//   state holds _NET_WM_STATE_FULLSCREEN and the window's centre lies on the pet's screen.
// - Showing the pet again (after a full-screen window): Qt gives the window manager the time of
//   the last event it read as the window's user time (_NET_WM_USER_TIME, or on the window its
//   _NET_WM_USER_TIME_WINDOW names), and after a while of nothing for the pet that time is older
//   than the active window's last use. KWin then takes the pet's return for one nobody asked
//   for and marks it as asking for attention. So the pet's desktop and states are written
//   first, through Qt's connection, and the window is shown once Qt has read the property
//   change's notification, whose time is the server's current one: no user time of 0 and none
//   from the past.
// - Window positions: what the server reports (XTranslateCoordinates), in Qt's logical
//   coordinates. Under a reparenting window manager Qt's own idea of a frameless window's
//   position can be its place inside the frame, (0, 0).
// - The desktop: the root window's size (a screen made smaller with RandR can leave monitors
//   Qt still reports outside it) and its _NET_WORKAREA, both followed through the root
//   window's ConfigureNotify and PropertyNotify.
// - The left button: XQueryPointer's button mask, which holds while another client (the window
//   manager moving the pet) has the pointer grabbed.
class X11WindowSystem final : public WindowSystem {
    Q_OBJECT
public:
    // On the backend's connection, which must outlive this object.
    explicit X11WindowSystem(X11Connection& connection, QObject* parent = nullptr);
    ~X11WindowSystem() override;

    Qt::WindowFlags floatingWindowFlags() const override;
    void prepareFloatingWindow(QWidget* window) override;
    void whenReadyToShow(QWidget* window, std::function<void()> show) override;
    void keepAbove(QWidget* window) override;
    bool isCompositing() const override { return m_compositing; }
    std::optional<QPoint> windowPosition(const QWindow* window) const override;
    bool fullScreenInFront() const override { return m_fullScreen; }
    std::optional<QRect> desktopBounds() const override;
    std::optional<bool> leftButtonDown() const override;

private:
    void handleEvent(const _XEvent& event);
    void readCompositing();
    // Follows the active window: watches its state from now on.
    void readActiveWindow();
    void readFullScreen();
    // Runs the pending show, once.
    void runPendingShow();

    class TimeFilter;

    X11Connection& m_connection;
    unsigned long m_selection = 0; // the _NET_WM_CM_S<n> atom
    int m_fixesEventBase = -1;
    bool m_compositing = false;
    unsigned long m_activeAtom = 0, m_stateAtom = 0, m_fullScreenAtom = 0, m_workAreaAtom = 0;
    unsigned long m_active = 0; // the active window, watched for its state
    bool m_fullScreen = false;
    QPointer<QWidget> m_pet;
    // A show waiting for Qt's connection to learn the server's time.
    std::function<void()> m_pendingShow;
    QTimer* m_showFallback = nullptr;
    std::unique_ptr<TimeFilter> m_timeFilter;
};

} // namespace kelpling
