// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/wayland/WaylandBackend.h"

#include "platform/wayland/InputdSource.h"

namespace kelpling {

WaylandBackend::WaylandBackend(std::unique_ptr<DesktopBackend> windows,
                               std::unique_ptr<InputdSource> input)
    : m_windows(std::move(windows)), m_input(std::move(input)),
      m_pointer(*m_windows->pointer(), *m_input) {}

WaylandBackend::~WaylandBackend() = default;

InputSource* WaylandBackend::inputSource() {
    return m_input.get();
}

std::optional<QPointF> WaylandBackend::Pointer::currentLocation() const {
    const std::optional<QPointF> seen = m_xwayland.currentLocation();
    if (!seen)
        return std::nullopt;
    if (seen != m_last) { // Xwayland saw it move: over an X window, known
        m_last = seen;
        m_serialSeen = m_input.motionSerial();
        return seen;
    }
    // Still in Xwayland's eyes; unknown if the service saw it travel meanwhile.
    return m_input.motionSerial() == m_serialSeen ? seen : std::nullopt;
}

} // namespace kelpling
