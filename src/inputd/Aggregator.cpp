// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputd/Aggregator.h"

#include <cmath>

namespace kelpling::inputd {
namespace {
// <linux/input-event-codes.h>: LEFTCTRL, LEFTSHIFT, RIGHTSHIFT, LEFTALT, CAPSLOCK, NUMLOCK,
// RIGHTCTRL, RIGHTALT, LEFTMETA, RIGHTMETA.
constexpr std::uint32_t kModifiers[] = {29, 42, 54, 56, 58, 69, 97, 100, 125, 126};

// Guards the totals: std::min(cap, NaN) and std::min(cap, infinity) both give the cap, so one bad
// delta would otherwise push a total straight to its limit.
bool usable(double v) {
    return std::isfinite(v);
}
} // namespace

bool Aggregator::isModifier(std::uint32_t code) {
    for (std::uint32_t m : kModifiers)
        if (m == code)
            return true;
    return false;
}

void Aggregator::keyPressed(std::uint32_t code) {
    if (!isModifier(code) && m_keys < kMaxKeys)
        ++m_keys;
}

void Aggregator::pointerMoved(double dx, double dy) {
    const double d = std::hypot(dx, dy);
    if (usable(d))
        m_travel = std::min(kMaxTravel, m_travel + d);
}

void Aggregator::pointerAt(const void* device, double x, double y) {
    // Returns before anything is stored, so the last good position stays the reference for the
    // next one.
    if (!usable(x) || !usable(y))
        return;
    const auto it = m_absolute.find(device);
    // Positions (100, 100) and then (103, 104) add 5 points of travel; a device not in the map
    // only has its position stored.
    if (it != m_absolute.end())
        pointerMoved(x - it->second.x, y - it->second.y);
    m_absolute[device] = {x, y};
}

void Aggregator::pointerLifted(const void* device) {
    m_absolute.erase(device);
}

void Aggregator::wheel(double v120Horizontal, double v120Vertical) {
    // A click of 120 with a sideways 60 gives 180 / 120 = 1.5 units; abs keeps opposite directions
    // from cancelling.
    const double units = (std::abs(v120Horizontal) + std::abs(v120Vertical)) / kV120PerUnit;
    if (usable(units))
        m_scroll = std::min(kMaxScroll, m_scroll + units);
}

void Aggregator::fingerScroll(double dx, double dy) {
    const double units = (std::abs(dx) + std::abs(dy)) / kPointsPerUnit;
    if (usable(units))
        m_scroll = std::min(kMaxScroll, m_scroll + units);
}

void Aggregator::buttonPressed() {
    m_clicks = std::min(kMaxClicks, m_clicks + 1);
}

Frame Aggregator::take() {
    // The values follow Frame's member order, in which clicks come last. m_absolute is not reset,
    // so a stroke that spans two frames goes on from its last position.
    Frame f{Type::Counts, m_keys, m_travel, m_scroll, m_clicks};
    m_keys = 0;
    m_clicks = 0;
    m_travel = 0;
    m_scroll = 0;
    return f;
}

} // namespace kelpling::inputd
