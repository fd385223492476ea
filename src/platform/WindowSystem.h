// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;
class QWindow;

namespace kelpling {

// What the window system knows of the program's windows where that differs from what Qt
// offers on its own. The base class is the stand-in where there is nothing to add: Qt's own
// answers stand. Views get the backend's through their constructors.
class WindowSystem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The flags the pet's window is created with: frameless, above other windows, never
    // taking the focus.
    virtual Qt::WindowFlags floatingWindowFlags() const;
    // Touches on the pet's window before it is first shown: on every virtual desktop, out
    // of task bars and pagers, and never minimised together with another window.
    virtual void prepareFloatingWindow(QWidget* window);
    // Runs `show`, which shows the hidden pet's window again: at once here. A backend may
    // first make sure the window manager takes the window's return for a wanted one (see
    // X11WindowSystem).
    virtual void whenReadyToShow(QWidget* window, std::function<void()> show);
    // Asks the window manager to keep a shown window above the others, and not to mark it as
    // asking for attention: for a notice that never takes the focus, which a window manager
    // would otherwise put under the focused window. Does nothing where the window system
    // does not tell.
    virtual void keepAbove(QWidget* window) { (void)window; }
    // Whether a compositing manager runs. Only then do the transparent parts of a window show
    // what lies behind them; without one, a window with transparent parts is shaped.
    virtual bool isCompositing() const;
    // The window's top-left corner as the window system has it now, in Qt's global logical
    // coordinates; nullopt when Qt's own idea is all there is.
    virtual std::optional<QPoint> windowPosition(const QWindow* window) const;
    // Whether the active window on the pet's screen is full screen (a game, a video, a
    // presentation). False where the window system does not tell.
    virtual bool fullScreenInFront() const { return false; }
    // The part of the desktop that is really there (the X screen's size), in Qt's global
    // logical coordinates; nullopt where the screens Qt reports are all there is. A screen that
    // shrank can leave monitors that Qt still reports lying outside it.
    virtual std::optional<QRect> desktopBounds() const { return std::nullopt; }
    // Whether the pointer's left button is down now, asked of the window system itself: while
    // the window manager carries out a drag it keeps the release to itself, and Qt's idea of
    // the buttons can stay as it was at the press. nullopt where the window system does not
    // tell.
    virtual std::optional<bool> leftButtonDown() const { return std::nullopt; }

    // `local` (in `widget`'s coordinates) on the screen, in Qt's global logical coordinates,
    // from where the window system has the widget's window.
    QPoint mapToScreen(const QWidget* widget, QPoint local) const;

Q_SIGNALS:
    void compositingChanged(bool compositing);
    void fullScreenInFrontChanged(bool inFront);
    // The desktop's size or its work area (the part panels and docks leave free) changed; Qt's
    // screen signals may or may not follow.
    void desktopChanged();
};

} // namespace kelpling
