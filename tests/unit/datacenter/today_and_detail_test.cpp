// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/DayDetailPopoverView.h"
#include "ui/datacenter/TodayInsightModel.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::insight;

namespace {
// Checks the numbers and texts shown for a day: the hourly bars, the card totals and the rows of
// the day detail. The helper here turns plain values into chart data, numbering the hours from 0
// and marking the one equal to current; the default -1 marks none. The bar tests pass such data,
// or data taken from an hourly record, to barLayout and compare the geometry. The text tests fill
// a daily record and compare the strings, with the locale or language flag passed in where the
// format depends on it.
QList<HourlyChartData> bars(std::initializer_list<qint64> values, int current = -1) {
    QList<HourlyChartData> out;
    int hour = 0;
    for (qint64 v : values) {
        out.append({QUuid::createUuid(), hour, v, hour == current});
        ++hour;
    }
    return out;
}
} // namespace

TEST(BarChart, HeightsFollowTheLargestValue) {
    const qreal H = 48;
    struct Case {
        const char* name;
        QList<HourlyChartData> data;
        QList<qreal> heights;
        // Opacity depends on the value and the hour together: 0.1 for an empty hour, 0.3 for one
        // with a count, and 1.0 for the current hour once it has a count.
        QList<qreal> opacities;
    };
    // A height is value / largest * H with a floor of 2. With 1 and 1000 the first bar would be 48
    // / 1000 = 0.048 high and is raised to 2. When all values are 0 there is no largest value to
    // divide by, and each bar gets the floor.
    const Case cases[] = {
        {"0, 1, 2 with max 2", bars({0, 1, 2}, 2), {2, H / 2, H}, {0.1, 0.3, 1.0}},
        {"a lone 1 is full height", bars({0, 1, 0}), {2, H, 2}, {0.1, 0.3, 0.1}},
        {"tiny bars stay 2 high", bars({1, 1000}), {2, H}, {0.3, 0.3}},
        {"an empty current hour is faint", bars({0, 5}, 0), {2, H}, {0.1, 0.3}},
        {"nothing at all", bars({0, 0}), {2, 2}, {0.1, 0.1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Bar> layout = barLayout(c.data, QSizeF(100, H));
        ASSERT_EQ(layout.size(), c.heights.size());
        for (qsizetype i = 0; i < layout.size(); ++i) {
            EXPECT_DOUBLE_EQ(layout[i].rect.height(), c.heights[i]) << i;
            // Bars stand on the bottom edge, so a shorter bar starts lower instead of hanging from
            // the top.
            EXPECT_DOUBLE_EQ(layout[i].rect.bottom(), H) << i;
            EXPECT_DOUBLE_EQ(layout[i].opacity, c.opacities[i]) << i;
        }
    }
    EXPECT_TRUE(barLayout({}, QSizeF(100, H)).isEmpty());
}

TEST(BarChart, TwentyFourBarsFillTheCardWidth) {
    HourlyActivityData hourly(QStringLiteral("2024-05-01"));
    // One filled hour is enough to tell the three metrics apart: 7 keystrokes, a distance of 2999
    // and 1 scroll lap. The distance is cut to 2, not rounded to 3.
    hourly.hourlyMetrics[9] = {7, 2999, 1};
    const QList<HourlyChartData> keys = hourlyChartData(Metric::Keystrokes, hourly, 9);
    ASSERT_EQ(keys.size(), 24);
    QSet<QUuid> ids;
    for (const HourlyChartData& d : keys) {
        EXPECT_EQ(d.value, d.hour == 9 ? 7 : 0);
        EXPECT_EQ(d.isCurrentHour, d.hour == 9);
        ids.insert(d.id);
    }
    // A repeated id would collapse in the set and leave fewer than 24.
    EXPECT_EQ(ids.size(), 24);
    EXPECT_EQ(hourlyChartData(Metric::Distance, hourly, 9)[9].value, 2); // whole metres
    EXPECT_EQ(hourlyChartData(Metric::ScrollLaps, hourly, 9)[9].value, 1);

    // 214 wide at scale 1: bars 214 / 24 - 1 wide, the last one ending at 213.
    const QList<Bar> layout = barLayout(keys, QSizeF(214, 48));
    // Each hour owns a slot of 214 / 24, about 8.917, and its bar leaves 1 of that free on the
    // right. The last bar has this gap too, which is why it ends at 213.
    EXPECT_NEAR(layout[0].rect.width(), 214.0 / 24 - 1, 1e-9);
    EXPECT_NEAR(layout[1].rect.left() - layout[0].rect.right(), 1, 1e-9);
    EXPECT_NEAR(layout.last().rect.right(), 213, 1e-9);
    // Far too narrow a chart gives empty bars, not negative ones.
    EXPECT_EQ(barLayout(keys, QSizeF(10, 48))[0].rect.width(), 0);
}

TEST(CardTexts, TotalsAndTheirUnits) {
    struct Case {
        Metric metric;
        double distance;
        qint64 keystrokes;
        QString text;
    };
    const Case cases[] = {
        {Metric::Distance, 999, 0, "0"},         {Metric::Distance, 1500, 0, "1"},
        {Metric::Distance, 1234567, 0, "1,234"}, {Metric::Keystrokes, 0, 1234567, "1,234,567"},
        {Metric::Keystrokes, 0, 999, "999"},
    };
    for (const Case& c : cases) {
        DailyActivityData today(QStringLiteral("2024-05-01"));
        today.mouseDistance = c.distance;
        today.keystrokes = c.keystrokes;
        // The card drops the fraction, so 1500 gives "1" and 1234567 gives "1,234". The detail
        // rows below round instead.
        EXPECT_EQ(totalText(totalValue(c.metric, today),
                            QLocale(QLocale::English, QLocale::UnitedStates)),
                  c.text);
    }
    // Grouped as the locale groups, but always with commas.
    EXPECT_EQ(totalText(1234567, QLocale(QLocale::German, QLocale::Germany)), "1,234,567");
    // French groups with a space and German with a dot, so both would fail if the locale's own
    // separator came through.
    EXPECT_EQ(totalText(1234567, QLocale(QLocale::French, QLocale::France)), "1,234,567");
    EXPECT_TRUE(metricStyle(Metric::Distance).hasUnit);
    EXPECT_FALSE(metricStyle(Metric::Keystrokes).hasUnit);
    EXPECT_FALSE(metricStyle(Metric::ScrollLaps).hasUnit);
}

TEST(CardTexts, TodaysDate) {
    const QDateTime day(QDate(2025, 3, 7), QTime(23, 59));
    EXPECT_EQ(todayDateText(day, false), QStringLiteral("Mar 7, 2025"));
    EXPECT_EQ(todayDateText(day, true), QStringLiteral("2025.03.07"));
}

// Distances are divided by 1000 and rounded to the nearest whole, with exact halves going to the
// even neighbour: 2500 is 2.5 and gives "2", while 3500 is 3.5 and gives "4".
TEST(DayDetail, RowsRoundTheDistanceLikePrintf) {
    const std::pair<double, const char*> distances[] = {
        {400, "0"}, {1400, "1"}, {1600, "2"}, {2499, "2"}, {2500, "2"}, {3500, "4"}, {0, "0"},
    };
    for (const auto& [points, text] : distances)
        EXPECT_EQ(daydetail::distanceText(points), QString::fromLatin1(text)) << points;

    DailyActivityData r(QStringLiteral("2024-05-01"));
    r.keystrokes = 12;
    r.mouseDistance = 2499;
    r.scrollLaps = 3;
    r.mouseClicks = 9;
    const QList<DataRow> rows = daydetail::dataRows(r);
    ASSERT_EQ(rows.size(), 4);
    // The order of the rows is part of the check. The last field is the unit, which is empty
    // except for the distance.
    EXPECT_EQ(rows[0], (DataRow{"keyboard", text::get(text::Key::keystrokes_count), "12", ""}));
    EXPECT_EQ(rows[1], (DataRow{"arrow.up.and.down.and.arrow.left.and.right",
                                text::get(text::Key::movement_distance), "2",
                                text::get(text::Key::unit_meters)}));
    EXPECT_EQ(rows[2], (DataRow{"circle.grid.cross", text::get(text::Key::scroll_count), "3", ""}));
    EXPECT_EQ(rows[3], (DataRow{"computermouse", text::get(text::Key::mouse_clicks), "9", ""}));

    EXPECT_EQ(daydetail::headerText(QDate(2024, 1, 1).startOfDay()), QStringLiteral("1/1"));
    EXPECT_EQ(daydetail::headerText(QDate(2024, 3, 7).startOfDay()), QStringLiteral("3/7"));
}
