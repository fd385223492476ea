// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/TodayCounts.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace kelpling {
namespace {

// The sum of a day's hours, as a day's record.
DailyActivityData dayOfHours(const HourlyActivityData& hours) {
    // Starts from zero counts, so a day without hours gives zeros. The whole-number counts stop at
    // their limit instead of wrapping round.
    DailyActivityData day(hours.date);
    for (const HourlyActivityMetrics& m : hours.hourlyMetrics) {
        day.keystrokes = saturatingAdd(day.keystrokes, m.keystrokes);
        day.mouseDistance += m.mouseDistance;
        day.scrollLaps = saturatingAdd(day.scrollLaps, m.scrollLaps);
        day.mouseClicks = saturatingAdd(day.mouseClicks, m.mouseClicks);
    }
    return day;
}

// Merges two accounts of the same day, so it takes the larger of each count and never adds: 1200
// keystrokes and 30 clicks with 1100 and 35 give 1200 and 35. The score is worked out anew, as the
// result may match neither record.
DailyActivityData mostOfEach(const DailyActivityData& a, const DailyActivityData& b) {
    DailyActivityData m(a.id);
    m.keystrokes = std::max(a.keystrokes, b.keystrokes);
    m.mouseDistance = std::max(a.mouseDistance, b.mouseDistance);
    m.scrollLaps = std::max(a.scrollLaps, b.scrollLaps);
    m.mouseClicks = std::max(a.mouseClicks, b.mouseClicks);
    m.updateActivityScore();
    return m;
}

QString line(const DailyActivityData& d) {
    // A distance that is infinite or not a number is told as 0. Format 'f' below keeps large
    // distances free of an exponent.
    const double travel = std::isfinite(d.mouseDistance) ? std::round(d.mouseDistance) : 0.0;
    return QStringLiteral("%1 keystrokes, %2 clicks, %3 points of travel, %4 scroll laps")
        .arg(d.keystrokes)
        .arg(d.mouseClicks)
        .arg(QString::number(travel, 'f', 0))
        .arg(d.scrollLaps);
}

// The distance goes out unrounded here, unlike in line().
QJsonObject object(const DailyActivityData& d) {
    return QJsonObject{{QStringLiteral("date"), d.id},
                       {QStringLiteral("keystrokes"), d.keystrokes},
                       {QStringLiteral("mouseDistance"), d.mouseDistance},
                       {QStringLiteral("scrollLaps"), d.scrollLaps},
                       {QStringLiteral("mouseClicks"), d.mouseClicks}};
}

} // namespace

TodayCounts todayCounts(const StoredActivity& stored, const QString& todayKey,
                        const sync::Baseline& baseline, const sync::Others* others,
                        const DailyActivityData* running) {
    // Each file less what a copied home brought along of it.
    DailyActivityData own(todayKey);
    for (const DailyActivityData& d : stored.history)
        if (d.id == todayKey)
            own = mostOfEach(own, sync::lessBaseline(d, baseline));
    // An hourly file left from another day is passed over.
    if (stored.hourly && stored.hourly->date == todayKey)
        own = mostOfEach(own, dayOfHours(sync::lessBaseline(*stored.hourly, baseline)));
    if (running) {
        // A copy, stamped with today's key before the baseline is taken off: the record from the
        // session bus is made without a day.
        DailyActivityData live = *running;
        live.id = todayKey;
        own = mostOfEach(own, sync::lessBaseline(live, baseline));
    }
    TodayCounts counts{own, std::nullopt};
    if (others) {
        // Set to zeros first, so that with a sync folder there is a value even if the sum has no
        // record for today.
        counts.all = DailyActivityData(todayKey);
        for (const DailyActivityData& d : sync::addUp({own}, *others))
            if (d.id == todayKey)
                counts.all = d;
    }
    return counts;
}

QByteArray todayText(const TodayCounts& counts) {
    QString text = counts.own.id + QStringLiteral(": ") + line(counts.own);
    if (counts.all)
        text += QStringLiteral("; all computers: ") + line(*counts.all);
    return (text + u'\n').toUtf8();
}

QByteArray todayJson(const TodayCounts& counts) {
    QJsonObject root = object(counts.own);
    // Without a sync folder the member is absent, not null or zero, so a script can test for it.
    if (counts.all)
        root.insert(QStringLiteral("allComputers"), object(*counts.all));
    // Indented output already ends with a newline, so none is added as in todayText().
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace kelpling
