// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as "hourly_activity.json": decoding never crashes, hangs or trips a sanitizer;
// a rejection always says why, briefly; an accepted breakdown holds hours 0 to 23 only and is
// written back as a file that reads again as the same breakdown. Keeping what is valid finds
// the same fault, keeps only hours 0 to 23, and keeps everything of a whole file.
#include "data/ActivityRecords.h"
#include "FuzzCheck.h"

using namespace kelpling;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString error;
    const QByteArray bytes = fuzz::bytes(data, size);
    const auto hourly = decodeHourly(bytes, &error);
    QString fault;
    const auto kept = decodeHourlyKeepingValid(bytes, &fault);
    FUZZ_CHECK(fault == error);
    FUZZ_CHECK(fault.size() < 1000);
    if (kept)
        for (auto it = kept->hourlyMetrics.cbegin(); it != kept->hourlyMetrics.cend(); ++it)
            FUZZ_CHECK(it.key() >= 0 && it.key() <= 23);
    if (!hourly) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(kept && *kept == *hourly);
    for (auto it = hourly->hourlyMetrics.cbegin(); it != hourly->hourlyMetrics.cend(); ++it)
        FUZZ_CHECK(it.key() >= 0 && it.key() <= 23);
    (void)parseDayKey(hourly->date);

    const QByteArray written = encodeHourly(*hourly);
    const auto reread = decodeHourly(written, &error);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->hourlyMetrics == hourly->hourlyMetrics);
    FUZZ_CHECK(!fuzz::survivesWriting(hourly->date) || reread->date == hourly->date);
    FUZZ_CHECK(encodeHourly(*reread) == written);
    return 0;
}
