// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/TodayInsightModel.h"

#include "style/Colors.h"

#include <algorithm>
#include <cmath>

namespace kelpling::insight {

// ScrollLaps leaves the switch and takes the last return, which also covers a value outside the
// enum. There is no default label, so a compiler can warn when a new metric has no case.
MetricStyle metricStyle(Metric metric) {
    namespace color = style::color;
    switch (metric) {
    case Metric::Keystrokes:
        return {QStringLiteral("keyboard"), color::keystrokesAccent(), text::Key::keyboard_strokes,
                false, color::keystrokesBorder()};
    case Metric::Distance:
        return {QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"),
                color::distanceAccent(), text::Key::mouse_movement, true, color::distanceBorder()};
    case Metric::Clicks:
        return {QStringLiteral("computermouse"), color::clicksAccent(), text::Key::mouse_clicks,
                false, color::clicksBorder()};
    case Metric::ScrollLaps:
        break;
    }
    return {QStringLiteral("circle.grid.cross"), color::scrollLapsAccent(), text::Key::scroll_laps,
            false, color::scrollLapsBorder()};
}

namespace {
// Truncates towards zero, so 1999 points are 1 metre. Converting a double that qint64 cannot hold
// is undefined, so infinities, NaN and anything from 9.0e18 up become 0; the limit sits a little
// below qint64's maximum of about 9.22e18.
qint64 wholeMetres(double points) {
    const double m = std::trunc(points / 1000.0);
    return std::isfinite(m) && std::fabs(m) < 9.0e18 ? static_cast<qint64>(m) : 0;
}
} // namespace

qint64 totalValue(Metric metric, const DailyActivityData& today) {
    switch (metric) {
    case Metric::Keystrokes:
        return today.keystrokes;
    case Metric::Distance:
        return wholeMetres(today.mouseDistance);
    case Metric::Clicks:
        return today.mouseClicks;
    case Metric::ScrollLaps:
        break;
    }
    return today.scrollLaps;
}

// Distance is truncated hour by hour, so the bars can add up to less than totalValue(): two hours
// of 600 points give 0 each, while a day of 1200 gives 1.
qint64 hourValue(Metric metric, const HourlyActivityMetrics& hour) {
    switch (metric) {
    case Metric::Keystrokes:
        return hour.keystrokes;
    case Metric::Distance:
        return wholeMetres(hour.mouseDistance);
    case Metric::Clicks:
        return hour.mouseClicks;
    case Metric::ScrollLaps:
        break;
    }
    return hour.scrollLaps;
}

QList<HourlyChartData> hourlyChartData(Metric metric, const HourlyActivityData& hourly,
                                       int currentHour) {
    QList<HourlyChartData> bars;
    bars.reserve(24);
    // A currentHour outside 0 to 23 matches no bar, and none is highlighted.
    for (int hour = 0; hour < 24; ++hour)
        bars.append({QUuid::createUuid(), hour, hourValue(metric, hourly.metrics(hour)),
                     hour == currentHour});
    return bars;
}

// Never below 1, which lets barLayout() divide by it even when every hour is 0.
qint64 chartMax(const QList<HourlyChartData>& data) {
    qint64 max = 0;
    for (const HourlyChartData& d : data)
        max = std::max(max, d.value);
    return data.isEmpty() || max < 2 ? 1 : max;
}

// Example: 24 hours in a chart 240 × 50 give a step of 10 and, with a gap of 1, bars 9 wide. Hour
// 3 starts at x 30; with value 5 and a maximum of 10 it is 25 high and its top is at y 25.
QList<Bar> barLayout(const QList<HourlyChartData>& data, const QSizeF& size) {
    QList<Bar> bars;
    if (data.isEmpty())
        return bars;
    const qreal step = size.width() / qreal(data.size());
    const qreal width = std::max<qreal>(0, step - barGap); // never negative in a narrow chart
    const qreal max = qreal(chartMax(data));
    bars.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        const HourlyChartData& d = data[i];
        // These values stay for an hour without activity, the current hour included: it is
        // highlighted only once it has a count.
        qreal height = minBarHeight;
        qreal opacity = 0.1;
        if (d.value > 0) {
            // A value of 1 beside a maximum of 1000 would be 0.05 high in a 50-high chart. The
            // minimum keeps it visible, and its stronger opacity tells it from an empty hour.
            height = std::max(minBarHeight, qreal(d.value) / max * size.height());
            opacity = d.isCurrentHour ? 1.0 : 0.3;
        }
        bars.append({QRectF(qreal(i) * step, size.height() - height, width, height), opacity});
    }
    return bars;
}

QString totalText(qint64 value, const QLocale& locale) {
    QLocale l = locale;
    // Grouping is switched on even if the given locale leaves it out; the change is made on a copy
    // because the locale comes in as a const reference.
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString text = l.toString(value);
    const QString separator = l.groupSeparator();
    // A German "12.345" becomes "12,345". An empty separator must be skipped, as replacing an
    // empty string would put commas between the digits.
    if (!separator.isEmpty() && separator != QLatin1String(","))
        text.replace(separator, QStringLiteral(","));
    return text;
}

QString todayDateText(const QDateTime& now, bool chinese) {
    // The day is taken in local time, so a moment given in UTC may show the day before or after
    // its UTC date.
    const QDate today = now.toLocalTime().date();
    if (chinese)
        return QLocale::system().toString(today, QStringLiteral("yyyy.MM.dd"));
    // The C locale keeps the month names English whatever the system language is.
    return QLocale::c().toString(today, QStringLiteral("MMM d, yyyy"));
}

} // namespace kelpling::insight
