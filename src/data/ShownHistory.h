// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityHistory.h"

#include <QMetaObject>

namespace kelpling {

// One of the histories, as the user chose it ("All computers" or "This computer"): forwards to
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

} // namespace kelpling
