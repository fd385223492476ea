// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace kelpling::test {

// A connection of the test's own to an X display, for what xdotool cannot do: read the
// screen, and close a window the way a window manager's close button does. Kept apart so
// that Xlib's macros never meet Qt's or GoogleTest's headers.
class X11Session {
public:
    explicit X11Session(const QString& display);
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // The whole screen; a null image when it cannot be read.
    QImage screenshot() const;
    // The program's windows on screen with exactly this size (top-level, or inside a window
    // manager's frame).
    int viewableWindows(QSize size) const;
    // The program's windows of this size, shown or minimised.
    int programWindows(QSize size) const;
    // Where the server has each viewable program window, whatever its size.
    QList<QRect> windowsOnScreen() const;
    // Where the server has the one viewable program window of this size.
    std::optional<QRect> windowOnScreen(QSize size) const;
    // Whether a window manager runs (_NET_SUPPORTING_WM_CHECK on the root window).
    bool hasWindowManager() const;
    // Sends WM_DELETE_WINDOW to each of them; answers how many were asked.
    int closeWindows(QSize size) const;
    // Asks the window manager to put the window in or out of full screen (_NET_WM_STATE),
    // as a program's own full-screen key does.
    void setFullScreen(unsigned long window, bool fullScreen) const;

private:
    void* m_display = nullptr; // Display*
};

} // namespace kelpling::test
