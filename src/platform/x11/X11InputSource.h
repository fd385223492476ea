// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/InputSourceBase.h"
#include "platform/ScreenCoordinates.h"
#include "platform/x11/X11Connection.h"

#include <QObject>
#include <QRectF>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kelpling {

// Desktop-wide input on an X11 display, through XInput 2 raw events selected on the root
// window of the backend's connection (X11Connection, read here through a QSocketNotifier on
// the main thread; the events that are not XInput's go on to the window system).
// Raw events reach every client that selects them, whichever window has the focus and
// without grabbing anything, so one source sees each key press and wheel click once.
//
// - Key presses: XI_RawKeyPress of the master keyboards; a press flagged XIKeyRepeat is
//   an auto-repeat. Which key was pressed is never read.
// - Scrolling, in one unit: a wheel click (XI_RawButtonPress of buttons 4 to 7) is one
//   unit; for devices with scroll classes, one scroll increment of valuator travel
//   (XI_RawMotion of just those devices) is one unit, and the clicks the server emulates
//   from that travel (XIPointerEmulated) are skipped, so nothing counts twice.
// - Clicks: XI_RawButtonPress of any other button is one click (touchpad taps included, as
//   the server reports them as button 1).
// - Pointer motion is offered as the start of motion only: a PointerMoved monitor selects
//   the master pointers' raw motion, and its owner removes it as soon as it has heard of
//   motion, then samples the pointer location ten times a second until it is still, and
//   installs the monitor again. Motion events themselves would cost CPU in proportion to
//   the mouse's report rate. The raw motion of scrolling devices is read at most once per
//   `motionReadInterval` (docs/measurements.md, "Input capture", has the figures). A
//   pointer moved by a program (a warp) makes no raw motion: the monitor's slow look at the
//   pointer while it rests sees it.
// - Modifier keys (those in the server's modifier map: Shift, Control, Alt, Super, Caps
//   Lock, ...) are not key presses of their own: Shift+A counts once. The raw event's key
//   code is compared with the map at the moment of the event and then dropped.
// - Trust: key presses can be observed when the server speaks XInput 2.2 or later.
//   Without it, scrolling still works down to XInput 2.0; without XInput 2 at all, no
//   monitor can be installed.
// - Pointer location: XQueryPointer, in the server's device pixels, converted once to Qt's
//   logical points (per screen, so every scale factor and mixed-DPI monitors come out in
//   points) and then to global screen coordinates (origin at the bottom-left of the main
//   screen, y upwards).
class X11InputSource final : public QObject, public InputSourceBase, public PointerLocation {
    Q_OBJECT
public:
    // While a scrolling device reports motion, the connection is read at most once per
    // interval.
    static constexpr std::chrono::milliseconds motionReadInterval{50};

    // On `connection`, which must outlive it; reads it and hands the events that are not
    // XInput's on (X11Connection::handOn).
    static std::unique_ptr<X11InputSource> open(X11Connection& connection);
    ~X11InputSource() override;

    bool isTrusted() const override;
    CountingProblem countingProblem() const override;
    bool wakesOnMotion() const override;
    std::optional<QPointF> currentLocation() const override;

    // After a round trip on the connection by someone else (the window system): events it
    // queued are read from the event loop, since the socket no longer announces them.
    void readQueuedLater();

    // The XInput version agreed with the server, major * 10 + minor; 0 without XInput 2.
    int xinputVersion() const;

private:
    struct Private;
    explicit X11InputSource(std::unique_ptr<Private> d);
    void readEvents();
    void updateSelection();
    void refreshDevices();
    void refreshModifiers();
    bool accepts(InputEventMask mask) const override;
    void monitorsChanged() override;

    std::unique_ptr<Private> d;
};

} // namespace kelpling
