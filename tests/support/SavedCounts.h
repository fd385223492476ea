// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What a program under test has saved, read back from its files.

#include "data/ActivityRecords.h"

#include <QFile>
#include <QString>

#include <optional>

namespace kelpling::test {

// The sums over the hours of the hourly file at `path`; nullopt when it is missing or cannot
// be decoded.
inline std::optional<HourlyActivityMetrics> savedHourlyTotals(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto hourly = decodeHourly(file.readAll());
    if (!hourly)
        return std::nullopt;
    HourlyActivityMetrics sum;
    for (const HourlyActivityMetrics& m : hourly->hourlyMetrics) {
        sum.keystrokes += m.keystrokes;
        sum.mouseDistance += m.mouseDistance;
        sum.scrollLaps += m.scrollLaps;
        sum.mouseClicks += m.mouseClicks;
    }
    return sum;
}

// The key presses of every day in the history file at `path`; -1 when it is missing or
// cannot be decoded.
inline qint64 savedHistoryKeystrokes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const auto history = decodeHistory(file.readAll());
    if (!history)
        return -1;
    qint64 keys = 0;
    for (const DailyActivityData& day : *history)
        keys += day.keystrokes;
    return keys;
}

} // namespace kelpling::test
