// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityHistory.h"

namespace kelpling {

class UnifiedDataManager;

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

} // namespace kelpling
