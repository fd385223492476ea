// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "inputd/Protocol.h"

#include <cstdint>
#include <map>

namespace kelpling::inputd {

// Turns input events into the three quantities Kelpling counts, and nothing else:
//
// - key presses: presses only (libinput reports no auto-repeat); a modifier key (Shift,
//   Control, Alt, Super, Caps Lock, Num Lock) is no key press of its own, as on X11. The key
//   code is compared at the moment of the event and dropped, never kept.
// - pointer travel in points: the length of the accelerated relative motion (libinput's
//   deltas, which compositors move the pointer by); absolute devices by the distance
//   between their positions scaled to the screen, the first position of a stroke adding
//   nothing.
// - scroll units, the same unit as the X11 backend's: one wheel click (120 in libinput's
//   hi-res "v120" scale) is one unit, a hi-res wheel counts its fraction; finger and
//   continuous scrolling count 15 points of travel as one unit (the scroll distance the X
//   server's libinput driver gives one increment of valuator travel, so the same motion
//   counts the same on X11). Horizontal and vertical add up, as |dx| + |dy|.
// - clicks: pointer button presses (touchpad taps, which libinput reports as buttons,
//   included); which button is not kept.
class Aggregator {
public:
    static constexpr double kV120PerUnit = 120;
    static constexpr double kPointsPerUnit = 15;

    // Whether an evdev key code is a modifier key.
    static bool isModifier(std::uint32_t code);

    void keyPressed(std::uint32_t code);
    void pointerMoved(double dx, double dy);
    // An absolute device (identified by `device`) at (x, y) in points on the screen.
    void pointerAt(const void* device, double x, double y);
    // The stroke of an absolute device ended (lifted, removed): its next position is a new
    // start.
    void pointerLifted(const void* device);
    void wheel(double v120Horizontal, double v120Vertical);
    void fingerScroll(double dx, double dy);
    void buttonPressed();

    bool hasPending() const { return m_keys > 0 || m_travel > 0 || m_scroll > 0 || m_clicks > 0; }
    // The counts since the last call, as a Counts frame; starts over.
    Frame take();

private:
    std::uint32_t m_keys = 0;
    double m_travel = 0;
    double m_scroll = 0;
    std::uint32_t m_clicks = 0;
    struct Point {
        double x, y;
    };
    std::map<const void*, Point> m_absolute;
};

} // namespace kelpling::inputd
