// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputd/RateLimitedLog.h"

#include <cstdarg>

namespace kelpling::inputd {

bool RateLimitedLog::write(const std::string& kind, Clock::time_point now, const char* format,
                           ...) {
    // The kinds are a handful of fixed texts; the map never grows beyond them.
    auto [it, first] = m_kinds.try_emplace(kind);
    Kind& k = it->second;
    if (!first && now - k.last < kInterval) {
        ++k.held;
        return false;
    }
    std::fputs("kelpling-inputd: ", m_to);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(m_to, format, arguments);
    va_end(arguments);
    if (k.held > 0)
        std::fprintf(m_to, " (%u more like it since the last)", k.held);
    std::fputc('\n', m_to);
    std::fflush(m_to);
    k.last = now;
    k.held = 0;
    return true;
}

} // namespace kelpling::inputd
