// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityHistory.h"

namespace kelpling {

class AllComputers;
class UnifiedDataManager;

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
