// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as "activity_history.json": decoding never crashes, hangs or trips a sanitizer;
// a rejection always says why; and whatever is accepted is written back as a file that
// reads again as the same records, so a history the program loads can always be saved
// and loaded again.
#include "data/ActivityRecords.h"
#include "FuzzCheck.h"

using namespace kelpling;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString error;
    const auto history = decodeHistory(fuzz::bytes(data, size), &error);
    if (!history) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    // What the store does with loaded records: day keys, dates and scores.
    for (const DailyActivityData& d : *history) {
        (void)parseDayKey(d.id);
        const qint64 score = activityScore(d.keystrokes, d.mouseDistance, d.scrollLaps);
        FUZZ_CHECK(d.keystrokes < 0 || d.scrollLaps < 0 || d.mouseDistance < 0 || score >= 0);
    }

    const QByteArray written = encodeHistory(*history);
    const auto reread = decodeHistory(written, &error);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->size() == history->size());
    for (qsizetype i = 0; i < history->size(); ++i) {
        const DailyActivityData& a = history->at(i);
        const DailyActivityData& b = reread->at(i);
        FUZZ_CHECK(a.keystrokes == b.keystrokes);
        FUZZ_CHECK(a.mouseDistance == b.mouseDistance);
        FUZZ_CHECK(a.scrollLaps == b.scrollLaps);
        FUZZ_CHECK(a.activityScore == b.activityScore);
        FUZZ_CHECK(!fuzz::survivesWriting(a.id) || a.id == b.id);
    }
    FUZZ_CHECK(encodeHistory(*reread) == written);
    return 0;
}
