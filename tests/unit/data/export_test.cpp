// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/Export.h"
#include "support/StoreFixtures.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {
DailyActivityData day(const char* id, qint64 keys, double distance, qint64 laps) {
    // Clicks keep their default, seen as 0 in the rows below. The score is worked out from the
    // counts, so it is updated after they are set.
    DailyActivityData d{QString::fromLatin1(id)};
    d.keystrokes = keys;
    d.mouseDistance = distance;
    d.scrollLaps = laps;
    d.updateActivityScore();
    return d;
}
} // namespace

TEST(Export, CsvIsRfc4180WithExactNumbersSortedByDay) {
    struct Row {
        const char* name;
        QList<DailyActivityData> history;
        QByteArray expected;
    };
    const QByteArray header = "date,keystrokes,mouseDistance,scrollLaps,mouseClicks\r\n";
    DailyActivityData clicked = day("2024-05-03", 0, 1e11, 12);
    clicked.mouseClicks = 5;
    const Row rows[] = {
        {"empty", {}, header},
        {"sorted, shortest exact decimals, never an exponent",
         {day("2024-05-02", 7, 0.1 + 0.2, 1), day("2024-05-01", 3, 1e-7, 0), clicked},
         header + "2024-05-01,3,0.0000001,0,0\r\n2024-05-02,7,0.30000000000000004,1,0\r\n"
                  "2024-05-03,0,100000000000,12,5\r\n"},
        {"a day key that needs quoting",
         {day("a,\"b\"", 1, 2.5, 0)},
         header + "\"a,\"\"b\"\"\",1,2.5,0,0\r\n"},
        {"cells a spreadsheet would run are shown, never run",
         {day("=HYPERLINK(\"http://x\",\"y\")", 1, 0, 0), day("+1", 1, 0, 0), day("-1", 1, 0, 0),
          day("@SUM(A1)", 1, 0, 0), day("\tx", 1, 0, 0), day("\rx", 1, 0, 0)},
         header + "'\tx,1,0,0,0\r\n\"'\rx\",1,0,0,0\r\n'+1,1,0,0,0\r\n'-1,1,0,0,0\r\n"
                  "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",1,0,0,0\r\n'@SUM(A1),1,0,0,0\r\n"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(exportActivity(r.history, nullptr, ExportFormat::Csv), r.expected) << r.name;
}

TEST(Export, JsonHoldsEveryDayAndTodaysTwentyFourHours) {
    HourlyActivityData today(QStringLiteral("2024-05-02"));
    // Only hour 9 is filled; the export has to add the other 23 with zeros, so that an hour's
    // place in the array is the hour itself.
    today.hourlyMetrics[9] = {4, 12.5, 1};
    const QByteArray json =
        exportActivity({day("2024-05-02", 7, 0.1 + 0.2, 1), day("2024-05-01", 3, 5, 0)}, &today,
                       ExportFormat::Json);
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonArray days = root.value(QStringLiteral("days")).toArray();
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].toObject().value(QStringLiteral("date")).toString(),
              QStringLiteral("2024-05-01"));
    // Compared exactly, since the number must come back as the very same double.
    EXPECT_EQ(days[1].toObject().value(QStringLiteral("mouseDistance")).toDouble(), 0.1 + 0.2);
    const QJsonObject todayObject = root.value(QStringLiteral("today")).toObject();
    EXPECT_EQ(todayObject.value(QStringLiteral("date")).toString(), QStringLiteral("2024-05-02"));
    const QJsonArray hours = todayObject.value(QStringLiteral("hours")).toArray();
    ASSERT_EQ(hours.size(), 24);
    EXPECT_EQ(hours[9].toObject().value(QStringLiteral("keystrokes")).toInteger(), 4);
    EXPECT_EQ(hours[10].toObject().value(QStringLiteral("keystrokes")).toInteger(), 0);

    const QJsonObject noToday =
        QJsonDocument::fromJson(exportActivity({}, nullptr, ExportFormat::Json)).object();
    EXPECT_TRUE(noToday.value(QStringLiteral("days")).toArray().isEmpty());
    // Without hourly data the key is left out, not written as null.
    EXPECT_FALSE(noToday.contains(QStringLiteral("today")));
}

TEST(Export, ReadingTheStoreFolderWritesNothingAndRefusesABadHistory) {
    TestPlatform tp;
    QDir().mkpath(tp.storeDir());
    // A missing file counts as an empty history, not as a failure.
    EXPECT_TRUE(readStoredActivity(tp.storeDir(), nullptr)->history.isEmpty()); // no file

    // Two records for one day: the 5 is kept, and they are not added up to 7.
    writeFile(tp.historyFile(), encodeHistory({dayRecord(QStringLiteral("2024-05-01"), 2),
                                               dayRecord(QStringLiteral("2024-05-01"), 5)}));
    const auto stored = readStoredActivity(tp.storeDir(), nullptr);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->history.size(), 1); // one record per day, as a load makes it
    EXPECT_EQ(stored->history[0].keystrokes, 5);
    // No hourly file exists, which leaves hourly empty without failing the read.
    EXPECT_FALSE(stored->hourly);
    EXPECT_EQ(QDir(tp.storeDir()).entryList(QDir::Files), QStringList{"activity_history.json"});

    writeFile(tp.historyFile(), "[{");
    QString error;
    EXPECT_FALSE(readStoredActivity(tp.storeDir(), &error));
    EXPECT_TRUE(error.contains(tp.historyFile())) << error.toStdString();
    // The store itself moves an unreadable history aside when it loads; an export only reads, so
    // the file keeps its name and bytes.
    EXPECT_EQ(readFile(tp.historyFile()), QByteArray("[{")); // left as it was
}

TEST(Export, AFileThatCannotBeWrittenSaysWhy) {
    TestPlatform tp;
    QString error;
    // The missing parent folder is not created.
    EXPECT_FALSE(writeExportFile(tp.root() + QStringLiteral("/missing/x.csv"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    // The error text from the failure above is not cleared first, so success is judged by the
    // result alone.
    EXPECT_TRUE(writeExportFile(tp.root() + QStringLiteral("/x.csv"), "x", &error));
    EXPECT_EQ(readFile(tp.root() + QStringLiteral("/x.csv")), QByteArray("x"));
}
