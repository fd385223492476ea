// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/YearHeatmapModel.h"

#include "data/ThisComputer.h"
#include "style/Colors.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "text/Texts.h"

#include <QLocale>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace kelpling::heatmap {
namespace {

// 1 = Sunday ... 7 = Saturday (QDate counts 1 = Monday ... 7 = Sunday).
int weekday(const QDate& d) {
    // Sunday is 7 % 7 + 1 = 1, Monday 1 + 1 = 2, Saturday 6 + 1 = 7.
    return d.dayOfWeek() % 7 + 1;
}

// 1 January and 31 December of a year, or nothing when the calendar cannot form them.
std::optional<std::pair<QDate, QDate>> yearBounds(int year) {
    // QDate has no year 0 and a limited range, so a year can fail here; callers then return an
    // empty list.
    const QDate start(year, 1, 1);
    if (!start.isValid())
        return std::nullopt;
    // For 2024 this goes to 1 January 2025 and one day back to 31 December 2024, so leap years
    // need no case of their own.
    const QDate end = start.addYears(1).addDays(-1);
    if (!end.isValid())
        return std::nullopt;
    return std::make_pair(start, end);
}

// A record's moment for the year figures: local midnight of its day, or `now` for a key
// that is not a day key. Kept as a day and a time of day, which orders and subtracts
// without a time-zone lookup per record.
struct Moment {
    QDate day;
    // Stays 0 for a record with a readable day key; only the fallback to `now` sets another time.
    int msecsOfDay = 0;

    // The order std::sort uses in longestStreak(): the day first, the time only within one day.
    bool operator<(const Moment& other) const {
        return day != other.day ? day < other.day : msecsOfDay < other.msecsOfDay;
    }

    // Records with unreadable keys all get the same moment for one `now`, so together they count
    // as a single day, the current one.
    static Moment of(const DailyActivityData& r, const QDateTime& now) {
        if (const auto day = parseDayKey(r.id))
            return {*day, 0};
        const QDateTime local = now.toLocalTime();
        return {local.date(), local.time().msecsSinceStartOfDay()};
    }
};

// Whole days from `from` to `to`: calendar days, less one when `to` is earlier in its day.
qint64 wholeDaysBetween(const Moment& from, const Moment& to) {
    // From day 5 at 15:00 to day 6 at midnight is one calendar day but no whole day, so the result
    // is 0. The test for days above 0 keeps two moments of one day at 0. `from` is expected not to
    // be later than `to`.
    qint64 days = from.day.daysTo(to.day);
    if (days > 0 && to.msecsOfDay < from.msecsOfDay)
        --days;
    return days;
}

} // namespace

// Only the first language decides: "zh-Hans" as the first entry gives true, "en" followed by "zh"
// gives false, and so does an empty list.
bool prefersChinese(const QStringList& preferredLanguages) {
    return !preferredLanguages.isEmpty() &&
           preferredLanguages.first().startsWith(QLatin1String("zh"));
}

bool prefersChinese() {
    return prefersChinese(QLocale::system().uiLanguages());
}

QString yearTitle(const QDateTime& selectedDate, bool chinese) {
    return QLocale::system().toString(selectedDate.toLocalTime().date(),
                                      chinese ? QStringLiteral("yyyy年") : QStringLiteral("yyyy"));
}

QString yearTitle(const QDateTime& selectedDate) {
    return yearTitle(selectedDate, prefersChinese());
}

// From 29 February 2024 one step forward gives 28 February 2025, and a step back from there gives
// 28 February 2024. A step out of the calendar's range leaves the selection as it was.
QDateTime shiftYear(const QDateTime& selectedDate, int step) {
    const QDateTime shifted = selectedDate.addYears(step);
    return shifted.isValid() ? shifted : selectedDate;
}

// The temporary history lives until the call is over, and the cells are returned by value.
QList<DayData> yearCells(int year, const UnifiedDataManager& store) {
    return yearCells(year, ThisComputer(store));
}

// Builds the grid column by column, Sunday first. Placeholders fill the first week before 1
// January, so that index % 7 is the weekday row and index / 7 the week column; cellRect() and
// cellAt() rely on this. 2025 begins on a Wednesday: 3 placeholders and 365 days make 368 cells,
// with 1 January at index 3.
QList<DayData> yearCells(int year, const ActivityHistory& history) {
    const auto bounds = yearBounds(year);
    if (!bounds)
        return {};
    const auto [start, end] = *bounds;
    const int placeholders = weekday(start) - 1;
    // The distance between the first and last day, one less than the number of days; hence the + 1
    // in reserve() and the <= in the loop.
    const qint64 n = start.daysTo(end);

    QList<DayData> cells;
    cells.reserve(placeholders + n + 1);
    // A placeholder has no day, which is how cellColor() and hasActivity() recognise it. Its
    // random id keeps it distinct from the other cells.
    for (int i = 0; i < placeholders; ++i)
        cells.append(DayData{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                             std::nullopt, std::nullopt});

    // The history's day lookup: today's live record, else the history's.
    for (qint64 i = 0; i <= n; ++i) {
        const QDate day = start.addDays(i);
        if (!day.isValid())
            continue;
        // A day gets its cell whether or not the history has a record for it, because its position
        // in the list is its position in the grid.
        DayData cell;
        cell.id = dayKey(day);
        cell.day = day;
        cell.activityData = history.day(cell.id);
        cells.append(std::move(cell));
    }
    return cells;
}

// Rounds up, so a partly filled last week has its own column: 368 cells give (368 + 6) / 7 = 53,
// and no cells give 0.
int weekColumnCount(const QList<DayData>& cells) {
    return int((cells.size() + rowsPerWeek - 1) / rowsPerWeek);
}

// Walks the same days as yearCells() and counts columns the same way, so a label stands over the
// week that holds the first of its month. In 2025 four Sundays pass before 1 February, which puts
// that label at column 4, matching cell index 34 / 7.
QList<MonthLabel> monthLabels(int year, bool chinese) {
    const auto bounds = yearBounds(year);
    if (!bounds)
        return {};
    const auto [start, end] = *bounds;
    const QLocale locale = chinese ? QLocale(QLocale::Chinese, QLocale::China) : QLocale::c();
    const QString pattern = chinese ? QStringLiteral("M月") : QStringLiteral("MMM");

    QList<MonthLabel> labels;
    int column = 0;
    int previousMonth = 0;
    const qint64 n = start.daysTo(end);
    for (qint64 i = 0; i <= n; ++i) {
        const QDate d = start.addDays(i);
        if (!d.isValid())
            continue;
        // A Sunday opens a new column, except on the first day: a year starting on a Sunday, such
        // as 2023, has no placeholders and already begins in column 0. This must come before the
        // label is made, so that a month starting on a Sunday gets the new column.
        if (weekday(d) == 1 && i > 0)
            ++column;
        // previousMonth starts at 0, which is no month, so January is labelled too.
        if (d.month() != previousMonth) {
            labels.append(MonthLabel{d.month(), locale.toString(d, pattern), column});
            previousMonth = d.month();
        }
    }
    return labels;
}

QList<MonthLabel> monthLabels(int year) {
    return monthLabels(year, prefersChinese());
}

// One entry for each grid row, Sunday first. The empty ones keep the others on their rows and must
// not be dropped.
QStringList weekdayLabels() {
    return {
        QString(), text::get(text::Key::weekday_mon), QString(), text::get(text::Key::weekday_wed),
        QString(), text::get(text::Key::weekday_fri), QString()};
}

// The upper limits are inclusive and tested in rising order: a score equal to level1Max is still
// level 1, one more is level 2. Zero and negative scores are level 0.
int activityLevel(qint64 activityScore) {
    if (activityScore <= 0)
        return 0;
    if (activityScore <= level1Max)
        return 1;
    if (activityScore <= level2Max)
        return 2;
    if (activityScore <= level3Max)
        return 3;
    return 4;
}

QColor levelColor(qint64 level, bool isDark) {
    return ThemeManager::levelColor(level, isDark);
}

// A placeholder is transparent, while a real day without a record looks the same as one with a
// score of 0.
QColor cellColor(const DayData& cell, bool isDark) {
    if (!cell.day)
        return namedColor(NamedColor::Clear, isDark);
    if (cell.activityData)
        return levelColor(activityLevel(cell.activityData->activityScore), isDark);
    return levelColor(0, isDark);
}

bool hasActivity(const DayData& cell) {
    return cell.day && cell.activityData && cell.activityData->activityScore > 0;
}

// The year is taken in local time, as in yearTitle(), so title and records agree around New Year.
QList<DailyActivityData> yearRecords(const ActivityHistory& history,
                                     const QDateTime& selectedDate) {
    return history.year(selectedDate.toLocalTime().date().year());
}

QList<DailyActivityData> yearRecords(const UnifiedDataManager& store,
                                     const QDateTime& selectedDate) {
    return yearRecords(ThisComputer(store), selectedDate);
}

int activeDayCount(const QList<DailyActivityData>& records, const QDateTime& now) {
    // Distinct days: a history that holds a day twice must not count it twice.
    QSet<QDate> days;
    for (const DailyActivityData& r : records)
        if (r.activityScore > 0)
            days.insert(Moment::of(r, now).day);
    return int(days.size());
}

// Sorts the active days and walks over neighbouring gaps. Days 1, 2, 2, 3, 5 have gaps 1, 0, 1, 2;
// the run goes 2, 2, 3, then back to 1, and the result is 3.
int longestStreak(const QList<DailyActivityData>& records, const QDateTime& now) {
    QList<Moment> dates;
    for (const DailyActivityData& r : records)
        if (r.activityScore > 0)
            dates.append(Moment::of(r, now));
    // Without a pair there is no gap to measure: no active day gives 0, a single one gives 1.
    if (dates.size() <= 1)
        return int(dates.size());
    // Records may come in any order, and the loop compares neighbours only.
    std::sort(dates.begin(), dates.end());
    int current = 1;
    int best = 1;
    for (qsizetype i = 1; i < dates.size(); ++i) {
        const qint64 gap = wholeDaysBetween(dates[i - 1], dates[i]);
        if (gap == 1)
            ++current;
        else if (gap > 1)
            current = 1;
        // 0: the same day twice, which neither extends nor breaks the run.
        best = std::max(best, current);
    }
    return best;
}

// Finds the highest score in one pass; `best` points into `records` and is used only within this
// call. Without an active day there is no result, which busiestDayText() shows as "--".
std::optional<QDateTime> busiestDay(const QList<DailyActivityData>& records, const QDateTime& now) {
    const DailyActivityData* best = nullptr;
    Moment bestDate;
    for (const DailyActivityData& r : records) {
        if (r.activityScore <= 0)
            continue;
        const Moment date = Moment::of(r, now);
        // With equal scores the later day wins: 50 on 3 March and 50 on 9 March give 9 March,
        // whatever the order of the records.
        if (!best || r.activityScore > best->activityScore ||
            (r.activityScore == best->activityScore && bestDate < date)) {
            best = &r;
            bestDate = date;
        }
    }
    if (!best)
        return std::nullopt;
    return best->date(now);
}

QString busiestDayText(const std::optional<QDateTime>& day) {
    if (!day)
        return QStringLiteral("--");
    return QLocale::system().toString(day->toLocalTime().date(), QStringLiteral("MM.dd"));
}

// The length of yearCells() without building it: the weekday modulo 7 is the number of
// placeholders, so 2025 gives 3 + 365 = 368.
qsizetype cellCount(int year) {
    const QDate start(year, 1, 1);
    if (!start.isValid())
        return 0;
    return start.dayOfWeek() % 7 + start.daysInYear();
}

QColor labelColor(bool isDark) {
    return style::color::subtleLabel(isDark);
}

} // namespace kelpling::heatmap

namespace kelpling {

// Cells run down a week before moving to the next column: index 34 is column 4, row 6. With cells
// of 10 and gaps of 2 it lies 48 right of the grid's left edge and 72 below its top.
QRectF HeatmapGeometry::cellRect(qsizetype index) const {
    const qreal step = cell() + gap();
    const qsizetype column = index / heatmap::rowsPerWeek;
    const qsizetype row = index % heatmap::rowsPerWeek;
    return {gridLeft() + qreal(column) * step, gridTop() + qreal(row) * step, cell(), cell()};
}

qreal HeatmapGeometry::monthLabelX(int startColumn) const {
    return gridLeft() + qreal(startColumn) * (cell() + gap());
}

QRectF HeatmapGeometry::weekdayLabelRect(int row) const {
    // A blank head 14 high, then the labels, each one cell high, all a gap apart.
    return {0, style::metrics::heatmap::monthRow * scale + gap() + qreal(row) * (cell() + gap()),
            weekdayWidth, cell()};
}

QSizeF HeatmapGeometry::size(int weeks) const {
    // Gaps lie only between the rows, so there is one fewer than there are rows.
    const qreal gridHeight =
        heatmap::rowsPerWeek * cell() + (heatmap::rowsPerWeek - 1) * gap() + gridTop();
    // The month row is a full step per week wide, one gap more than the cells.
    return {gridLeft() + qreal(weeks) * (cell() + gap()), gridHeight};
}

// The reverse of cellRect(); -1 means no cell. With cells of 10 and gaps of 2, x 25 is column 2
// with 1 left over and hits, while x 23 is column 1 with 11 left over and falls in the gap.
qsizetype HeatmapGeometry::cellAt(const QPointF& point, qsizetype cellCount) const {
    const qreal step = cell() + gap();
    const qreal x = point.x() - gridLeft();
    const qreal y = point.y() - gridTop();
    // Tested before the division, since the conversion truncates towards zero and would turn a
    // point just left of or above the grid into column or row 0.
    if (x < 0 || y < 0)
        return -1;
    const qsizetype column = qsizetype(x / step);
    const qsizetype row = qsizetype(y / step);
    if (row >= heatmap::rowsPerWeek || x - qreal(column) * step >= cell() ||
        y - qreal(row) * step >= cell())
        return -1;
    const qsizetype index = column * heatmap::rowsPerWeek + row;
    // The count also rejects points right of the last week or below its last day. Leading
    // placeholders do have an index, so a caller must still check that the cell has a day.
    return index < cellCount ? index : -1;
}

// Each swatch has a spacing before it. With "Less" 20 wide, edges of 10 and spacings of 4, level 2
// starts at 20 + 4 + 2 × 14 = 52.
QRectF LegendGeometry::swatchRect(int level, qreal height) const {
    const qreal edge = swatchEdge();
    return {lessWidth + spacing + qreal(level) * (edge + spacing), (height - edge) / 2, edge, edge};
}

// The height moves a swatch only vertically, so 0 serves here where just the right edge counts.
qreal LegendGeometry::moreX() const {
    return swatchRect(heatmap::levelCount - 1, 0).right() + spacing;
}

QSizeF LegendGeometry::size() const {
    // The taller of text line and swatch sets the height, so neither is cut off.
    return {moreX() + moreWidth, std::max(lineHeight, swatchEdge())};
}

} // namespace kelpling
