// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityRecords.h"
#include "data/Export.h"
#include "data/SyncDevices.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelpling {

// Today's counts as `kelpling --today` tells them, for panels and scripts: this computer's,
// and with a sync folder every computer's added up.
struct TodayCounts {
    DailyActivityData own;                // this computer's, less a copied home's baseline
    std::optional<DailyActivityData> all; // every computer's, with a sync folder
};

// Today's counts from what the store's folder holds: today's record of the history and the
// hourly file's hours of today, whichever holds more of each count (the two are saved
// together, but either may be missing or older). `others` (with a sync folder) adds every
// other computer's day. `running` (when the program runs and answers on the session bus) is
// what it has counted today, saved or not; the most of each count is taken again.
TodayCounts todayCounts(const StoredActivity& stored, const QString& todayKey,
                        const sync::Baseline& baseline, const sync::Others* others,
                        const DailyActivityData* running = nullptr);

// One line: "2026-05-01: 1200 keystrokes, 35 clicks, 4800 points of travel, 3 scroll laps"
// and, with every computer's, "; all computers: …" the same. Numbers in the C locale, travel
// rounded to whole points.
QByteArray todayText(const TodayCounts& counts);
// A JSON object: date, keystrokes, mouseDistance (points), scrollLaps, mouseClicks and, with
// every computer's, "allComputers" with the same members.
QByteArray todayJson(const TodayCounts& counts);

} // namespace kelpling
