// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace kelpling::inputd {

// The service's log lines, each kind at most once per kInterval: whatever a client does, and
// however often the process runs out of descriptors, the log grows by a line a kind every
// ten seconds at most. Lines held back are counted and their number said with the next line
// of their kind.
class RateLimitedLog {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kInterval{10};

    explicit RateLimitedLog(std::FILE* to = stderr) : m_to(to) {}

    // Writes "kelpling-inputd: " and the formatted line, unless a line of the same `kind`
    // went out less than kInterval before `now`. True when it was written.
    bool write(const std::string& kind, Clock::time_point now, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

private:
    struct Kind {
        Clock::time_point last;
        unsigned held = 0;
    };
    std::FILE* m_to;
    std::map<std::string, Kind> m_kinds;
};

} // namespace kelpling::inputd
