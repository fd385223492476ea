// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/UnifiedDataManager.h"
#include "style/Theme.h"
#include "support/StoreFixtures.h"
#include "ui/datacenter/YearHeatmapModel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kelpling;
using namespace kelpling::heatmap;
using namespace kelpling::test;

namespace {

using Store = StoreOnHistory;
// The one number given with a key serves as the keystrokes and as the score, so the tests below
// can check either.
constexpr auto record = dayRecord;

// Local time, as the heatmap's days begin at local midnight.
QDateTime at(int y, int m, int d, int h = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

} // namespace

// Checks the grid for years that begin on different weekdays: the empty cells in front, the length
// and the number of week columns.
TEST(YearCells, PlaceholdersDaysAndColumnsOfAYear) {
    // The history is empty, so every cell here comes from the calendar alone.
    const Store s(at(2030, 6, 1, 12), {});
    struct Case {
        // Cells are placeholders plus days, and columns are cells / 7 rounded up: 2028 has 6 + 366
        // = 372 cells, which need 54 columns where the other years need 53.
        int year, placeholders, days, cells, columns;
    };
    const Case cases[] = {
        {2023, 0, 365, 365, 53}, // 1 January a Sunday
        {2024, 1, 366, 367, 53}, // leap, a Monday
        {2025, 3, 365, 368, 53}, // a Wednesday
        {2028, 6, 366, 372, 54}, // leap, a Saturday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const QList<DayData> cells = yearCells(c.year, *s.store);
        ASSERT_EQ(cells.size(), c.cells);
        EXPECT_EQ(weekColumnCount(cells), c.columns);
        for (int k = 0; k < c.placeholders; ++k) {
            // A placeholder has no date, but it still has an id of 36 upper-case characters, the
            // length of a UUID.
            EXPECT_FALSE(cells[k].date());
            EXPECT_EQ(cells[k].id.size(), 36);
            EXPECT_EQ(cells[k].id, cells[k].id.toUpper());
        }
        // The first real day comes directly after the placeholders, with no gap.
        EXPECT_EQ(cells[c.placeholders].id, QStringLiteral("%1-01-01").arg(c.year));
        EXPECT_EQ(cells.last().id, QStringLiteral("%1-12-31").arg(c.year));
        // Row k % 7 holds one weekday, Sunday first; dates are local midnights.
        for (qsizetype k = c.placeholders; k < cells.size(); ++k) {
            const std::optional<QDateTime> date = cells[k].date();
            ASSERT_TRUE(date);
            EXPECT_EQ(*date, date->date().startOfDay());
            // Qt counts Monday as 1 and Sunday as 7, so % 7 makes Sunday 0. 1 January 2025 is a
            // Wednesday, 3, and sits at index 3.
            EXPECT_EQ(date->date().dayOfWeek() % 7, k % 7) << cells[k].id.toStdString();
        }
    }
    EXPECT_TRUE(yearCells(0, *s.store).isEmpty()); // no such year in the calendar
    EXPECT_TRUE(monthLabels(0, false).isEmpty());
}

TEST(MonthLabels, StartColumnsMatchTheGrid) {
    const Store s(at(2030, 6, 1, 12), {});
    // 2023 has no placeholders, so a month's column is the number of days before it divided by 7:
    // February 31 / 7 = 4, April 90 / 7 = 12.
    const QList<int> columns2023 = {0, 4, 8, 12, 17, 21, 25, 30, 34, 39, 43, 47};
    QList<int> got;
    for (const MonthLabel& l : monthLabels(2023, false))
        got.append(l.startColumn);
    EXPECT_EQ(got, columns2023);
    // 2024 has one placeholder, which moves December: 1 + 335 = 336 cells come before it and 336 /
    // 7 = 48, where 335 would give 47.
    const QList<MonthLabel> labels2024 = monthLabels(2024, false);
    EXPECT_EQ(labels2024[3].startColumn, 13);  // April
    EXPECT_EQ(labels2024[11].startColumn, 48); // December

    // Every month starts in the column of its first day's cell.
    for (int year : {2023, 2024, 2025, 2028}) {
        const QList<DayData> cells = yearCells(year, *s.store);
        const QList<MonthLabel> labels = monthLabels(year, false);
        ASSERT_EQ(labels.size(), 12);
        for (const MonthLabel& l : labels) {
            const QString first =
                QStringLiteral("%1-%2-01").arg(year).arg(l.month, 2, 10, QLatin1Char('0'));
            // Finds the cell by its id and so checks the labels against the grid itself, not
            // against a second calculation of the same kind.
            const auto it = std::find_if(cells.begin(), cells.end(),
                                         [&](const DayData& d) { return d.id == first; });
            ASSERT_NE(it, cells.end());
            EXPECT_EQ(l.startColumn, (it - cells.begin()) / 7) << first.toStdString();
        }
    }
}

TEST(Titles, FollowTheFirstPreferredLanguage) {
    struct Case {
        QStringList languages;
        bool chinese;
    };
    // Only the first language decides: Chinese in second place does not count, and an empty list
    // gives English.
    const Case cases[] = {
        {{QStringLiteral("zh-Hans-CN"), QStringLiteral("en-US")}, true},
        {{QStringLiteral("en-US"), QStringLiteral("zh-Hans-CN")}, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prefersChinese(c.languages), c.chinese) << c.languages.join(',').toStdString();

    EXPECT_EQ(yearTitle(at(2024, 7, 1), true), QStringLiteral("2024年"));
    EXPECT_EQ(yearTitle(at(2024, 7, 1), false), QStringLiteral("2024"));
    QStringList chinese, english;
    for (const MonthLabel& l : monthLabels(2024, true))
        chinese.append(l.name);
    for (const MonthLabel& l : monthLabels(2024, false))
        english.append(l.name);
    EXPECT_EQ(chinese.first(), QStringLiteral("1月"));
    EXPECT_EQ(chinese.last(), QStringLiteral("12月"));
    EXPECT_EQ(english, QStringList({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
                                    "Oct", "Nov", "Dec"}));
}

// 29 February has no counterpart in 2023 and becomes the 28th, while the hour is kept.
TEST(ShiftYear, KeepsTheDayWhereItCanAndClampsTwentyNinthFebruary) {
    const QDateTime leapDay = at(2024, 2, 29, 15);
    const QDateTime back = shiftYear(leapDay, -1);
    EXPECT_EQ(back, at(2023, 2, 28, 15));
    // Going forward again starts from the 28th, so the way back to the leap day is lost.
    EXPECT_EQ(shiftYear(back, +1), at(2024, 2, 28, 15));
    EXPECT_EQ(shiftYear(at(2024, 7, 1), +1), at(2025, 7, 1));
}

TEST(ActivityLevel, BoundsAreInclusive) {
    // Each bound is tested on both sides: 10000 is still level 1 and 10001 is level 2.
    const std::pair<qint64, int> cases[] = {
        {0, 0},     {1, 1},     {10000, 1}, {10001, 2}, {25000, 2},
        {25001, 3}, {35000, 3}, {35001, 4}, {-1, 0}, // a negative score is no activity
    };
    for (const auto& [score, level] : cases)
        EXPECT_EQ(activityLevel(score), level) << score;
}

TEST(CellColor, ZeroScoreLooksLikeNoRecordAndOnlyActiveDaysHover) {
    const Store s(at(2024, 5, 10, 12),
                  {record("2024-05-01", 0), record("2024-05-02", 1), record("2024-05-03", 30000)});
    const QList<DayData> cells = yearCells(2024, *s.store);
    // Uses the search result without a check, so it may be asked only for days of 2024.
    auto cell = [&](const QString& key) {
        return *std::find_if(cells.begin(), cells.end(),
                             [&](const DayData& d) { return d.id == key; });
    };
    // 2024 begins on a Monday, so its first cell is the placeholder for the Sunday before.
    const DayData zero = cell("2024-05-01"), one = cell("2024-05-02"), busy = cell("2024-05-03"),
                  none = cell("2024-05-04"), placeholder = cells.first();
    // Only level 0 depends on the theme. One key gives level 1 and 30000 give level 3, with the
    // same colour in light and dark.
    for (bool dark : {false, true}) {
        EXPECT_EQ(cellColor(zero, dark), ThemeManager::levelColor(0, dark));
        EXPECT_EQ(cellColor(none, dark), ThemeManager::levelColor(0, dark));
        EXPECT_EQ(cellColor(one, dark), hexColor("E7C8FC"));
        EXPECT_EQ(cellColor(busy, dark), hexColor("9F5CC0"));
        // A placeholder is fully transparent, unlike a day without activity, which still shows the
        // colour of level 0.
        EXPECT_EQ(cellColor(placeholder, dark).alpha(), 0);
    }
    EXPECT_EQ(cellColor(none, true), hexColor("2A3240"));
    EXPECT_EQ(cellColor(none, false), namedColor(NamedColor::Gray, false, 0.15));
    EXPECT_FALSE(hasActivity(zero));
    EXPECT_FALSE(hasActivity(none));
    EXPECT_FALSE(hasActivity(placeholder));
    EXPECT_TRUE(hasActivity(one));
}

TEST(CellData, TodaysCellIsTheLiveRecord) {
    Store s(at(2024, 5, 10, 12), {record("2024-05-10", 3)});
    s.store->recordKeystroke(); // counted, not yet saved into the history
    const QList<DayData> cells = yearCells(2024, *s.store);
    const auto today = std::find_if(cells.begin(), cells.end(),
                                    [](const DayData& d) { return d.id == "2024-05-10"; });
    ASSERT_TRUE(today->activityData);
    // 3 from the history plus the live key. Built from the history alone, the cell would lag
    // behind until the next save.
    EXPECT_EQ(today->activityData->keystrokes, 4);
    // The saved record still says 3, so the fourth key in the cell can only have come from the
    // live record.
    EXPECT_EQ(s.store->historyRecord("2024-05-10")->keystrokes, 3);
}

TEST(YearFigures, CountStreakAndBusiestDay) {
    const QDateTime now = at(2024, 6, 15, 12);
    // Keeps the order and the duplicates of the list as given, so the functions have to cope with
    // both.
    auto days = [](std::initializer_list<std::pair<const char*, qint64>> list) {
        QList<DailyActivityData> out;
        for (const auto& [key, score] : list)
            out.append(record(key, score));
        return out;
    };
    struct Case {
        const char* name;
        QList<DailyActivityData> records;
        int active, streak;
        QString busiest;
    };
    // Two records of one day count once, and between equal scores the later day wins, whatever the
    // order of the records. A key that is no date counts as now: 15 June, next to 14 June, makes a
    // run of 2.
    const Case cases[] = {
        {"empty", {}, 0, 0, "--"},
        {"only zero scores", days({{"2024-03-01", 0}, {"2024-03-02", 0}}), 0, 0, "--"},
        {"one day", days({{"2024-03-01", 7}}), 1, 1, "03.01"},
        {"gap after three",
         days({{"2024-03-05", 1},
               {"2024-03-01", 1},
               {"2024-03-02", 1},
               {"2024-03-06", 1},
               {"2024-03-03", 1}}),
         5, 3, "03.06"},
        {"duplicate day", days({{"2024-03-01", 1}, {"2024-03-01", 1}, {"2024-03-02", 1}}), 2, 2,
         "03.02"},
        {"zero breaks the run", days({{"2024-03-01", 1}, {"2024-03-02", 0}, {"2024-03-03", 1}}), 2,
         1, "03.03"},
        {"tie, earlier first", days({{"2024-05-04", 50}, {"2024-05-09", 50}, {"2024-05-06", 10}}),
         3, 1, "05.09"},
        {"tie, later first", days({{"2024-05-09", 50}, {"2024-05-04", 50}}), 2, 1, "05.09"},
        {"highest wins", days({{"2024-05-09", 40}, {"2024-05-04", 50}}), 2, 1, "05.04"},
        {"unreadable key is now", days({{"bad-key", 9}, {"2024-06-14", 1}}), 2, 2, "06.15"},
        {"across months",
         days({{"2024-01-31", 1}, {"2024-02-01", 1}, {"2024-02-29", 1}, {"2024-03-01", 1}}), 4, 2,
         "03.01"},
    };
    // All three figures come from the same records, so a case shows whether they agree on which
    // days count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(activeDayCount(c.records, now), c.active);
        EXPECT_EQ(longestStreak(c.records, now), c.streak);
        EXPECT_EQ(busiestDayText(busiestDay(c.records, now)), c.busiest);
    }
    const auto busiest = busiestDay(days({{"2024-05-04", 5}}), now);
    ASSERT_TRUE(busiest);
    EXPECT_EQ(*busiest, at(2024, 5, 4)); // the record's day, at midnight
}

TEST(YearFigures, ReadOnlyTheShownYearsRecords) {
    // The neighbouring years are chosen to show up if read: 31 December would stretch the run from
    // 2 to 3, and the 99 of 2025 would be the busiest day.
    const Store s(at(2024, 6, 15, 12), {record("2023-12-31", 9), record("2024-01-01", 3),
                                        record("2024-01-02", 4), record("2025-01-01", 99)});
    // Only the year of the given date matters: the day asked for, 29 February, has no record.
    const QList<DailyActivityData> records = yearRecords(*s.store, at(2024, 2, 29));
    EXPECT_EQ(records.size(), 2);
    EXPECT_EQ(longestStreak(records, s.tp.time.now()), 2);
    EXPECT_EQ(busiestDayText(busiestDay(records, s.tp.time.now())), QStringLiteral("01.02"));
    // A year without records gives zero active days.
    EXPECT_EQ(activeDayCount(yearRecords(*s.store, at(2030, 1, 1)), s.tp.time.now()), 0);
}

TEST(HeatmapGeometry, CellsAndMonthsOnSixteenPointSteps) {
    for (qreal scale : {1.0, 2.0}) {
        const HeatmapGeometry g{scale, 24};
        // A cell is 13 wide with a gap of 3, which makes the step of 16. All of it grows with the
        // scale.
        const qreal step = 16 * scale;
        EXPECT_EQ(g.cellRect(0), QRectF(g.gridLeft(), 20 * scale, 13 * scale, 13 * scale));
        // Index 23 is column 3, row 2, because the cells run down a week before they move one
        // column to the right.
        EXPECT_EQ(g.cellRect(7 * 3 + 2).topLeft(),
                  QPointF(g.gridLeft() + 3 * step, 20 * scale + 2 * step));
        EXPECT_EQ(g.monthLabelX(5) - g.gridLeft(), 5 * step);
        EXPECT_EQ(g.size(54).width(), g.gridLeft() + 54 * step); // 2028's month row
        // Labels start 17 below the top, three above their rows.
        EXPECT_EQ(g.weekdayLabelRect(0).top(), 17 * scale);
        // Cell 1 begins at 20 + 16 = 36 and its label at 17 + 16 = 33, both times the scale.
        EXPECT_EQ(g.cellRect(1).top() - g.weekdayLabelRect(1).top(), 3 * scale);
        // Hit testing: inside a cell, in a gap, past the last cell.
        EXPECT_EQ(g.cellAt(g.cellRect(9).center(), 10), 9);
        // One point to the right of the cell's edge lies inside the gap of three, and a gap
        // belongs to no cell.
        EXPECT_EQ(g.cellAt(g.cellRect(9).bottomRight() + QPointF(1 * scale, 0), 10), -1);
        // The position is a valid place in the grid, but with only 10 cells index 12 does not
        // exist.
        EXPECT_EQ(g.cellAt(g.cellRect(12).center(), 10), -1);
        // Left of the grid, at the height of the first row, where a column worked out without a
        // check would be negative.
        EXPECT_EQ(g.cellAt(QPointF(1, g.cellRect(0).center().y()), 10), -1);
    }
}
