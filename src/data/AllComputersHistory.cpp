// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/AllComputersHistory.h"

#include "data/AllComputers.h"
#include "data/UnifiedDataManager.h"

#include <QSet>

#include <algorithm>

namespace kelpling {

// Builds the history of all computers by adding, on each call, this computer's records from the
// store to the other computers' sums of the same day. Nothing is cached: every query takes the own
// record, lowers it by the baseline, then looks up the same day key among the others. Both sources
// are held by reference and must outlive this object. A change in either is passed on as
// changed(), after which callers query again.
AllComputersHistory::AllComputersHistory(const UnifiedDataManager& store,
                                         const AllComputers& others, QObject* parent)
    : ActivityHistory(parent), m_store(store), m_others(others) {
    for (auto signal :
         {&UnifiedDataManager::todayDataChanged, &UnifiedDataManager::todayHourlyDataChanged,
          &UnifiedDataManager::historyDataChanged})
        connect(&store, signal, this, &ActivityHistory::changed);
    connect(&others, &AllComputers::changed, this, &ActivityHistory::changed);
}

// This computer's part of every sum is its counts less what a copied home brought along
// (which the original's folder holds).
DailyActivityData AllComputersHistory::today() const {
    const DailyActivityData own = sync::lessBaseline(m_store.todayData(), m_others.baseline());
    // Looked up by the store's own day, so another computer's counts of a different date are not
    // mixed into today.
    const auto other = m_others.others().days.constFind(own.id);
    if (other == m_others.others().days.cend())
        return sync::sum(own, DailyActivityData(own.id));
    return sync::sum(own, *other);
}

HourlyActivityData AllComputersHistory::todayHourly() const {
    const HourlyActivityData own =
        sync::lessBaseline(m_store.todayHourlyData(), m_others.baseline());
    const auto other = m_others.others().hourlyByDay.constFind(own.date);
    return other == m_others.others().hourlyByDay.cend() ? own : sync::sum(own, *other);
}

std::optional<DailyActivityData> AllComputersHistory::day(const QString& key) const {
    std::optional<DailyActivityData> own;
    // The live record goes before the history's copy of today. year() uses that copy instead, so
    // the two can differ for today.
    if (key == m_store.todayData().id)
        own = m_store.todayData();
    else if (const DailyActivityData* record = m_store.historyRecord(key))
        own = *record;
    if (own)
        own = sync::lessBaseline(*own, m_others.baseline());
    const auto other = m_others.others().days.constFind(key);
    // No value only when neither side knows the day; a day known to one side is summed with an
    // empty record.
    if (other == m_others.others().days.cend())
        return own ? std::optional(sync::sum(*own, DailyActivityData(key))) : std::nullopt;
    return sync::sum(own ? *own : DailyActivityData(key), *other);
}

QList<DailyActivityData> AllComputersHistory::year(int year) const {
    QSet<QString> keys;
    for (const DailyActivityData& d : m_store.getYearData(year))
        keys.insert(d.id);
    // Adds days on which only other computers counted; the set keeps a day known to both from
    // appearing twice.
    for (auto it = m_others.others().days.cbegin(); it != m_others.others().days.cend(); ++it)
        if (const auto d = parseDayKey(it.key()); d && d->year() == year)
            keys.insert(it.key());
    QList<QString> sorted(keys.cbegin(), keys.cend());
    std::sort(sorted.begin(), sorted.end());
    QList<DailyActivityData> out;
    out.reserve(sorted.size());
    for (const QString& key : sorted) {
        // The history's copy of today, as this computer's year holds it.
        std::optional<DailyActivityData> own;
        if (const DailyActivityData* record = m_store.historyRecord(key))
            own = sync::lessBaseline(*record, m_others.baseline());
        const auto other = m_others.others().days.constFind(key);
        out.append(
            sync::sum(own ? *own : DailyActivityData(key),
                      other == m_others.others().days.cend() ? DailyActivityData(key) : *other));
    }
    return out;
}

} // namespace kelpling
