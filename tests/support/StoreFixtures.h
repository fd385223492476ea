// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Stores started on a prepared history, for tests and benchmarks that link the data layer.
#include "data/UnifiedDataManager.h"
#include "support/TestPlatform.h"

#include <memory>

namespace kelpling::test {

// A day with only key presses, scored.
inline DailyActivityData dayRecord(const QString& key, qint64 keystrokes) {
    DailyActivityData r(key);
    r.keystrokes = keystrokes;
    r.updateActivityScore();
    return r;
}

// One record for every day in [from, to), with varied counts across all levels.
inline QList<DailyActivityData> generatedHistory(const QDate& from, const QDate& to) {
    QList<DailyActivityData> days;
    for (QDate d = from; d < to; d = d.addDays(1)) {
        DailyActivityData r(dayKey(d));
        r.keystrokes = (d.dayOfYear() * 397) % 40000;
        r.mouseDistance = 12345.678 + d.day();
        r.scrollLaps = d.month();
        r.updateActivityScore();
        days.append(r);
    }
    return days;
}

// A store whose history file holds `history` before it starts, at `now`; its log is kept
// out of the output.
struct StoreOnHistory {
    LogCapture quiet;
    TestPlatform tp;
    std::unique_ptr<UnifiedDataManager> store;
    StoreOnHistory(const QDateTime& now, const QList<DailyActivityData>& history) : tp(now) {
        writeFile(tp.historyFile(), encodeHistory(history));
        store = std::make_unique<UnifiedDataManager>(tp.platform());
    }
};

// The store's own steps, which its timers and start-up run, called directly.
struct StoreSteps {
    static bool saveData(UnifiedDataManager& store) { return store.saveData(); }
    static void createBackup(UnifiedDataManager& store) { store.createBackup(); }
    static void loadHistoryData(UnifiedDataManager& store) { store.loadHistoryData(); }
};

} // namespace kelpling::test
