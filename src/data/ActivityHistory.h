// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityRecords.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kelpling {

class AllComputers;
class UnifiedDataManager;

// What the data center shows: today's live record and hours, and a history of days. Either
// this computer's store (ThisComputer) or every computer of a sync folder added up
// (AllComputersHistory). changed() follows every change of what it answers.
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

// This computer's store as it is.
class ThisComputer final : public ActivityHistory {
    Q_OBJECT
public:
    explicit ThisComputer(const UnifiedDataManager& store, QObject* parent = nullptr);
    // The one kept with the store (made at the first call, gone with the store).
    static const ThisComputer& of(UnifiedDataManager& store);
    DailyActivityData today() const override;
    HourlyActivityData todayHourly() const override;
    std::optional<DailyActivityData> day(const QString& key) const override;
    QList<DailyActivityData> year(int year) const override;

private:
    const UnifiedDataManager& m_store;
};

// One of the others, as the user chose it ("All computers" or "This computer"): forwards to
// its source and says changed() when the source changes or is switched.
class ShownHistory final : public ActivityHistory {
    Q_OBJECT
public:
    explicit ShownHistory(const ActivityHistory* source, QObject* parent = nullptr);
    void setSource(const ActivityHistory* source);
    const ActivityHistory* source() const { return m_source; }
    DailyActivityData today() const override { return m_source->today(); }
    HourlyActivityData todayHourly() const override { return m_source->todayHourly(); }
    std::optional<DailyActivityData> day(const QString& key) const override {
        return m_source->day(key);
    }
    QList<DailyActivityData> year(int year) const override { return m_source->year(year); }

private:
    const ActivityHistory* m_source;
    QMetaObject::Connection m_forward;
};

// This computer's store plus every other computer's folder: each day the sum of each
// computer's own counts.
class AllComputersHistory final : public ActivityHistory {
    Q_OBJECT
public:
    AllComputersHistory(const UnifiedDataManager& store, const AllComputers& others,
                        QObject* parent = nullptr);
    DailyActivityData today() const override;
    HourlyActivityData todayHourly() const override;
    std::optional<DailyActivityData> day(const QString& key) const override;
    QList<DailyActivityData> year(int year) const override;
    const AllComputers& computers() const { return m_others; }

private:
    const UnifiedDataManager& m_store;
    const AllComputers& m_others;
};

} // namespace kelpling
