// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputd/SendSchedule.h"

#include <algorithm>

namespace kelpling::inputd {

// A period shorter than kPeriod is raised to it, so tests and callers can only slow the grid down.
SendSchedule::SendSchedule(Time period) : m_period(std::max<Time>(period, kPeriod)) {}

SendSchedule::Time SendSchedule::nextGridPoint(Time now) const {
    // Integer division drops the begun period: with 1 s, both 2.0 s and 2.3 s give 3 s.
    return (now / m_period + 1) * m_period;
}

std::optional<SendSchedule::Time> SendSchedule::counted(Time now) {
    if (m_armed)
        return std::nullopt;
    m_armed = nextGridPoint(now);
    return m_armed;
}

} // namespace kelpling::inputd
