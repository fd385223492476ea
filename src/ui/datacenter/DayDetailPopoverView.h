// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityRecords.h"
#include "data/SyncDevices.h"
#include "style/Metrics.h"
#include "ui/datacenter/DataCenterContext.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

namespace kelpling {

// One line of the day detail: icon, label, ":", value and an optional unit.
struct DataRow {
    QString icon;
    QString label;
    QString value;
    QString unit;

    bool operator==(const DataRow&) const = default;
};

namespace daydetail {
// The rows of a day record: keystrokes, distance in metres, scroll laps.
QList<DataRow> dataRows(const DailyActivityData& record);
// Points as whole metres, rounded as "%.0f" rounds (a half goes to the even neighbour).
QString distanceText(double points);
// "M/d" of the day: 1 January reads 1/1.
QString headerText(const QDateTime& date);
// With all computers shown: each computer's part of the day ("name: 12 keys, 3 m, 1 laps"),
// this one first, then those with a record of the day in the order given.
QStringList shares(const QString& key, const std::optional<DailyActivityData>& own,
                   const QString& ownName, const QList<sync::DeviceActivity>& others);
} // namespace daydetail

// The stored counts of one day, shown in a popover beside a heatmap cell or the busiest-day
// figure. Sizes are fixed points; it does not follow the data center's scale. It reads the
// store at every redraw and follows its changes, so today's counts stay live.
class DayDetailPopoverView : public QWidget {
    Q_OBJECT

public:
    DayDetailPopoverView(const QDateTime& date, const DataCenterContext& context,
                         QWidget* parent = nullptr);

    const QDateTime& date() const { return m_date; }
    QSize sizeHint() const override;

    static constexpr qreal margin = style::metrics::dayDetail::margin;
    static constexpr qreal minimumWidth = style::metrics::dayDetail::minimumWidth;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout;
    Layout layout() const;
    void storeChanged();

    QDateTime m_date;
    DataCenterContext m_context;
};

} // namespace kelpling
