// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityRecords.h"
#include "style/Metrics.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelpling {
class ActivityHistory;
class UnifiedDataManager;
} // namespace kelpling

// Everything behind the year heatmap that needs no drawing: the shown year and its
// navigation, the grid cells, the month and weekday labels, activity levels and colours,
// and the year's figures. Nothing is kept: every call reads the store as it is now.
//
// Weekday numbers follow 1 = Sunday ... 7 = Saturday whatever the locale's first day.
namespace kelpling::heatmap {

inline constexpr int rowsPerWeek = 7;
inline constexpr int levelCount = 5;
inline constexpr qint64 level1Max = 10000;
inline constexpr qint64 level2Max = 25000;
inline constexpr qint64 level3Max = 35000;

// One position of the year grid: a day, or a placeholder before 1 January.
struct DayData {
    // The day key, or for a placeholder a fresh upper-case UUID.
    QString id;
    // The calendar day; absent for a placeholder.
    std::optional<QDate> day;
    // The day's record as the store's getData returns it (today's live record for today).
    std::optional<DailyActivityData> activityData;

    // Local midnight of the day; absent for a placeholder. Worked out on demand: a local
    // time conversion costs a time-zone lookup, and a redraw needs only the colours.
    std::optional<QDateTime> date() const {
        return day ? std::optional<QDateTime>(day->startOfDay()) : std::nullopt;
    }
};

struct MonthLabel {
    int month = 0; // 1 to 12
    QString name;
    int startColumn = 0; // the week column holding the month's first day

    bool operator==(const MonthLabel&) const = default;
};

// Whether the first of the user's preferred languages is Chinese ("zh...").
bool prefersChinese(const QStringList& preferredLanguages);
// The same for the user's languages as the system reports them now.
bool prefersChinese();

// "2024年" for Chinese, otherwise "2024".
QString yearTitle(const QDateTime& selectedDate, bool chinese);
QString yearTitle(const QDateTime& selectedDate);

// The selected date moved by `step` calendar years (29 February becomes 28 February in a
// common year); unchanged when the calendar cannot form the result.
QDateTime shiftYear(const QDateTime& selectedDate, int step);

// The grid of `year` in placement order: cell k sits in week column k / 7, row k % 7
// (row 0 = Sunday). Placeholders fill the first column up to 1 January; nothing follows
// 31 December. Empty when the calendar cannot form the year.
QList<DayData> yearCells(int year, const ActivityHistory& history);
QList<DayData> yearCells(int year, const UnifiedDataManager& store);
int weekColumnCount(const QList<DayData>& cells);

// Twelve labels in calendar order: "1月" ... with Chinese, otherwise "Jan" ....
QList<MonthLabel> monthLabels(int year, bool chinese);
QList<MonthLabel> monthLabels(int year);

// Seven row labels, Sunday first: only Monday, Wednesday and Friday are named.
QStringList weekdayLabels();

// 0 for no activity (and for a nonsensical negative score), then 1 to 4 by the bounds above.
int activityLevel(qint64 activityScore);
QColor levelColor(qint64 level, bool isDark);
QColor cellColor(const DayData& cell, bool isDark);
// Whether the cell is a day with a record whose score is above 0: such a day shows its
// details on hover.
bool hasActivity(const DayData& cell);

// The year's figures, from the store's records of the shown year (getYearData, history
// order). `now` dates a record whose key is not a day key.
QList<DailyActivityData> yearRecords(const ActivityHistory& history, const QDateTime& selectedDate);
QList<DailyActivityData> yearRecords(const UnifiedDataManager& store,
                                     const QDateTime& selectedDate);
// Days with a score above 0; a day recorded twice counts once.
int activeDayCount(const QList<DailyActivityData>& records, const QDateTime& now);
// The longest run of consecutive active days.
int longestStreak(const QList<DailyActivityData>& records, const QDateTime& now);
// The day of the highest score; among equal scores the latest day.
std::optional<QDateTime> busiestDay(const QList<DailyActivityData>& records, const QDateTime& now);
// "MM.dd", or "--" without a busiest day.
QString busiestDayText(const std::optional<QDateTime>& day);

// Positions in a year's grid: placeholders up to 1 January, then every day of the year.
qsizetype cellCount(int year);

// The colour of the month, weekday and legend labels.
QColor labelColor(bool isDark);

} // namespace kelpling::heatmap

namespace kelpling {

// Where things go in the heatmap at a scale: the weekday column on the left, then the
// month row (14 high, 6 below it) over the grid of 13-wide cells with gaps of 3.
struct HeatmapGeometry {
    qreal scale = 1;
    qreal weekdayWidth = 0; // the widest weekday label

    qreal cell() const { return style::metrics::heatmap::cell * scale; }
    qreal gap() const { return style::metrics::heatmap::cellGap * scale; }
    qreal gridLeft() const { return weekdayWidth + style::metrics::heatmap::weekdayGap * scale; }
    qreal gridTop() const {
        return (style::metrics::heatmap::monthRow + style::metrics::heatmap::monthRowGap) * scale;
    }
    // Cell k sits in column k / 7, row k % 7.
    QRectF cellRect(qsizetype index) const;
    qreal monthLabelX(int startColumn) const;
    // The label of a row: right-aligned in the weekday column, 3 higher than the row (the
    // column's blank head is one gap shorter than the month row and its space).
    QRectF weekdayLabelRect(int row) const;
    QSizeF size(int weeks) const;
    // The index of the cell under `point`, or -1 (gaps and empty positions included).
    qsizetype cellAt(const QPointF& point, qsizetype cellCount) const;
};

// The legend's layout at a scale: "Less", the five level swatches (10 high and wide), "More",
// 4 apart (fixed), given the widths of the two words and the height of a line.
struct LegendGeometry {
    static constexpr qreal spacing = style::metrics::heatmap::legendSpacing;
    static constexpr qreal swatchRadius = style::metrics::heatmap::legendSwatchRadius;

    qreal scale = 1;
    qreal lessWidth = 0;
    qreal moreWidth = 0;
    qreal lineHeight = 0;

    qreal swatchEdge() const { return style::metrics::heatmap::legendSwatch * scale; }
    // The swatch of a level (0 to 4) in a legend `height` high.
    QRectF swatchRect(int level, qreal height) const;
    qreal moreX() const;
    QSizeF size() const;
};

} // namespace kelpling
