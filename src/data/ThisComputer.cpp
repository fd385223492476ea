// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/ThisComputer.h"

#include "data/UnifiedDataManager.h"

namespace kelpling {

// Answers the ActivityHistory queries straight from the store on each call, keeping no copy of its
// own, and passes the store's today, hourly and history signals on as one changed signal.
ThisComputer::ThisComputer(const UnifiedDataManager& store, QObject* parent)
    : ActivityHistory(parent), m_store(store) {
    for (auto signal :
         {&UnifiedDataManager::todayDataChanged, &UnifiedDataManager::todayHourlyDataChanged,
          &UnifiedDataManager::historyDataChanged})
        connect(&store, signal, this, &ActivityHistory::changed);
}

const ThisComputer& ThisComputer::of(UnifiedDataManager& store) {
    // Only direct children are searched, and a new instance is made a child of the store, which is
    // how the next call finds it.
    if (const auto* kept = store.findChild<ThisComputer*>(QString(), Qt::FindDirectChildrenOnly))
        return *kept;
    return *new ThisComputer(store, &store);
}

DailyActivityData ThisComputer::today() const {
    return m_store.todayData();
}

HourlyActivityData ThisComputer::todayHourly() const {
    return m_store.todayHourlyData();
}

std::optional<DailyActivityData> ThisComputer::day(const QString& key) const {
    // Today's key goes to the live record first, as the history's copy is only as fresh as the
    // last fold.
    if (key == m_store.todayData().id)
        return m_store.todayData();
    if (const DailyActivityData* record = m_store.historyRecord(key))
        return *record;
    return std::nullopt;
}

QList<DailyActivityData> ThisComputer::year(int year) const {
    return m_store.getYearData(year);
}

} // namespace kelpling
