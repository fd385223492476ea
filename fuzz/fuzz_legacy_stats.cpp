// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the older user-defaults blob "historyStats": decoding never crashes, hangs
// or trips a sanitizer; a rejection always says why; and the migration's conversion of
// accepted records (day key, score) is safe for every value they can hold.
#include "data/ActivityRecords.h"
#include "FuzzCheck.h"

using namespace kelpling;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString error;
    const auto stats = decodeLegacyStats(fuzz::bytes(data, size), &error);
    if (!stats) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    QList<DailyActivityData> converted;
    for (const DailyStats& s : *stats) {
        const DailyActivityData d = fromLegacyStats(s);
        // Saturates, never wraps: counts that are not negative never score below zero.
        FUZZ_CHECK(d.keystrokes < 0 || d.scrollLaps < 0 || d.mouseDistance < 0 ||
                   d.activityScore >= 0);
        (void)parseDayKey(d.id);
        converted.append(d);
    }
    // The migration writes them as the history file, which must read back.
    const auto reread = decodeHistory(encodeHistory(converted), &error);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->size() == converted.size());
    return 0;
}
