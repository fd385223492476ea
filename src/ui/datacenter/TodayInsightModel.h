// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityRecords.h"
#include "style/Metrics.h"
#include "text/Texts.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QRectF>
#include <QUuid>

// What the today cards show, computed without drawing: the four metrics, their totals and
// hourly bars, the bar geometry and the texts.
namespace kelpling {

// One bar of a card's 24-hour chart.
struct HourlyChartData {
    QUuid id; // fresh for every build of the bars
    int hour = 0;
    qint64 value = 0;
    bool isCurrentHour = false;
};

namespace insight {

enum class Metric { Keystrokes, Distance, ScrollLaps, Clicks };
inline constexpr Metric metrics[] = {Metric::Keystrokes, Metric::Distance, Metric::ScrollLaps,
                                     Metric::Clicks};

struct MetricStyle {
    QString icon;     // symbol name
    QColor iconColor; // also the bars' colour
    text::Key title;
    bool hasUnit;       // the distance card shows the metres unit
    QColor strokeColor; // the card's border, at its opacity
};
MetricStyle metricStyle(Metric metric);

// Today's total of a metric; distance in whole metres (points / 1000, truncated).
qint64 totalValue(Metric metric, const DailyActivityData& today);
qint64 hourValue(Metric metric, const HourlyActivityMetrics& hour);

// 24 bars, hour 0 first; hours without an entry count 0.
QList<HourlyChartData> hourlyChartData(Metric metric, const HourlyActivityData& hourly,
                                       int currentHour);

// The value a full-height bar stands for: the largest value when it is at least 2, else 1.
qint64 chartMax(const QList<HourlyChartData>& data);

struct Bar {
    QRectF rect;   // in the chart's coordinates, bottom-aligned
    qreal opacity; // of the bar colour
};
inline constexpr qreal barGap = style::metrics::card::barGap;
inline constexpr qreal barRadius = style::metrics::card::barRadius;
inline constexpr qreal minBarHeight = style::metrics::card::minBarHeight;
// The bars of a chart `size` big: each (width / count - 1) wide with 1 between them; an
// empty hour is 2 high and faint, the current hour full colour, the others at 0.3.
QList<Bar> barLayout(const QList<HourlyChartData>& data, const QSizeF& size);

// "12,345": grouped as the locale groups, always with "," between groups.
QString totalText(qint64 value, const QLocale& locale = QLocale::system());

// "2025.03.07" for Chinese, otherwise "Mar 7, 2025".
QString todayDateText(const QDateTime& now, bool chinese);

} // namespace insight
} // namespace kelpling
