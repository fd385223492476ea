// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityRecords.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kelpling {

// What the data center shows: today's live record and hours, and a history of days. Either
// this computer's store (ThisComputer) or every computer of a sync folder added up
// (AllComputersHistory), and the one of them shown (ShownHistory). changed() follows every
// change of what it answers.
class ActivityHistory : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ActivityHistory() override = default;

    virtual DailyActivityData today() const = 0;
    virtual HourlyActivityData todayHourly() const = 0;
    // A day's record: today's live one for today's key, else the history's; nullopt when the
    // day has none.
    virtual std::optional<DailyActivityData> day(const QString& key) const = 0;
    // The history's records of a year (a record whose id is no day key counts as this
    // year's), ascending by day for all computers, in history order for this one.
    virtual QList<DailyActivityData> year(int year) const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace kelpling
