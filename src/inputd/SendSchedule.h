// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <optional>

namespace kelpling::inputd {

// When counts go out: only at whole multiples of a fixed period on the monotonic clock, and
// only for a period in which something was counted. The input decides whether a grid point
// is used, never where it lies, so a frame tells a client how much happened in the period
// before it and nothing about when within it: no key timing crosses the socket.
//
// Driven by the service's loop (a timerfd armed at the returned grid point) and by tests
// with a clock of their own.
class SendSchedule {
public:
    using Time = std::chrono::nanoseconds; // on the monotonic clock
    static constexpr Time kPeriod = std::chrono::seconds(1);

    explicit SendSchedule(Time period = kPeriod);

    Time period() const { return m_period; }
    // The first grid point strictly after `now`.
    Time nextGridPoint(Time now) const;
    // Something was counted at `now`: the grid point to arm the timer at, or nullopt when it
    // is armed already (the counts wait for that one).
    std::optional<Time> counted(Time now);
    // The timer fired: the counts are to be sent now. Disarms.
    void fired() { m_armed.reset(); }
    std::optional<Time> armedAt() const { return m_armed; }

private:
    Time m_period;
    std::optional<Time> m_armed;
};

} // namespace kelpling::inputd
