// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/ActivityRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelpling;

// Checks the activity record types and the JSON coders for daily history, hourly data and legacy
// stats. Records are built in memory, encoded and decoded again, or the decoders are given
// hand-written JSON. The strict decoders return nothing at all when one element is bad, while the
// lenient hourly decoder keeps the good hours and names a fault. The tests share no state, so
// their order does not matter.
TEST(ActivityScore, TruncatesDistanceTermTowardZero) {
    struct Case {
        qint64 keys;
        double distance;
        qint64 laps;
        qint64 score;
    };
    // The score is keys plus laps plus one point per full 800 of distance: 10 keys, 1700 and 1 lap
    // give 10 + 2 + 1 = 13. 799.9 and 1599.999 sit just under a step, where rounding to nearest
    // would give a point too many.
    for (const Case& c : {Case{0, 799.9, 0, 0}, Case{0, 800, 0, 1}, Case{5, 812.5, 2, 8},
                          Case{10, 1700, 1, 13}, Case{0, 1599.999, 0, 1}, Case{3, 0, 0, 3}}) {
        DailyActivityData d(QStringLiteral("2024-05-01"));
        d.keystrokes = c.keys;
        d.mouseDistance = c.distance;
        d.scrollLaps = c.laps;
        d.updateActivityScore();
        EXPECT_EQ(d.activityScore, c.score) << c.keys << " " << c.distance << " " << c.laps;
    }
}

TEST(DayKey, FormatsAndParsesStrictly) {
    EXPECT_EQ(dayKey(QDate(2024, 2, 9)), QStringLiteral("2024-02-09"));
    EXPECT_EQ(dayKey(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("2024-12-31"));
    EXPECT_EQ(parseDayKey(QStringLiteral("2024-02-29")), QDate(2024, 2, 29));
    // Month and day need their leading zeros and the day has to exist: 2023-02-29 has the right
    // shape, but 2023 is no leap year. The trailing space shows that the parser does not trim.
    for (const char* bad : {"2023-02-29", "2024-2-09", "2024/02/09", "20240209", "", "2024-02-09 ",
                            "abcd-ef-gh", "2024-13-01"})
        EXPECT_FALSE(parseDayKey(QString::fromLatin1(bad))) << bad;
}

// The fallback time is passed in by the caller, so the result for an unreadable id does not depend
// on the system clock.
TEST(DailyActivityData, DateIsLocalMidnightOrNowForABadId) {
    const QDateTime now(QDate(2025, 3, 4), QTime(10, 30));
    EXPECT_EQ(DailyActivityData(QStringLiteral("2024-05-01")).date(now),
              QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    EXPECT_EQ(DailyActivityData(QStringLiteral("yesterday")).date(now), now);
}

TEST(HistoryCoding, RoundTripsExactlyWithSortedMembers) {
    DailyActivityData a(QStringLiteral("2024-05-01"));
    // This is 2^53 + 1. Passed through a double it would come back as 9007199254740992, and the
    // equality below would fail.
    a.keystrokes = 9007199254740993LL; // beyond double precision
    // The sum is 0.30000000000000004 and needs 17 significant digits to come back as the same
    // double.
    a.mouseDistance = 0.1 + 0.2;
    a.scrollLaps = 3;
    a.activityScore = 42;
    a.mouseClicks = 17;
    DailyActivityData b(QStringLiteral("2024-05-02"));
    b.mouseDistance = 1234.5678901234567;
    const QByteArray json = encodeHistory({a, b});
    EXPECT_LT(json.indexOf("\"activityScore\""), json.indexOf("\"id\""));
    EXPECT_LT(json.indexOf("\"keystrokes\""), json.indexOf("\"mouseDistance\""));
    EXPECT_TRUE(json.contains('\n')); // pretty-printed
    const auto back = decodeHistory(json);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2);
    EXPECT_EQ(back->at(0), a);
    EXPECT_EQ(back->at(1), b);
    EXPECT_EQ(encodeHistory({}).trimmed(), QByteArray("[\n]"));
}

TEST(HistoryCoding, ExtraMembersAreIgnored) {
    const auto h = decodeHistory(R"([{"activityScore":1,"id":"2024-05-01","keystrokes":1,
        "mouseDistance":0,"scrollLaps":0,"mood":"happy"}])");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->at(0).keystrokes, 1);
    EXPECT_FALSE(encodeHistory(*h).contains("mood"));
}

TEST(HistoryCoding, ClicksAreZeroInOlderFilesAndOlderReadersReadNewerFiles) {
    // A file from before clicks: every day reads with 0 clicks, in both files.
    const auto old = decodeHistory(R"([{"activityScore":1,"id":"2024-05-01","keystrokes":1,
        "mouseDistance":0,"scrollLaps":0}])");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->at(0).mouseClicks, 0);
    const auto oldHourly = decodeHourly(
        R"({"date":"2024-05-01","hourlyMetrics":{"7":{"keystrokes":1,"mouseDistance":0,"scrollLaps":0}}})");
    ASSERT_TRUE(oldHourly);
    EXPECT_EQ(oldHourly->metrics(7).mouseClicks, 0);

    // Written now, clicks are one more member beside every member an older reader requires.
    DailyActivityData d(QStringLiteral("2024-05-01"));
    d.keystrokes = 2;
    d.mouseClicks = 7;
    // Parsed with Qt directly, because decodeHistory would fill in 0 for missing clicks and hide
    // that they were never written.
    const QJsonObject written = QJsonDocument::fromJson(encodeHistory({d})).array()[0].toObject();
    for (const char* member : {"activityScore", "id", "keystrokes", "mouseDistance", "scrollLaps"})
        EXPECT_TRUE(written.contains(QLatin1String(member))) << member;
    EXPECT_EQ(written.value("mouseClicks").toInteger(), 7);
    HourlyActivityData h(QStringLiteral("2024-05-01"));
    // The order is keystrokes, distance, laps, clicks. An hour with nothing but clicks still
    // counts as active; if the encoder skipped it, the seven clicks would be lost.
    h.hourlyMetrics[9] = {0, 0, 0, 7};
    EXPECT_EQ(decodeHourly(encodeHourly(h)), h);

    // Present, they are read as strictly as the other counts.
    for (const char* bad : {"-1", "1.5", "\"7\"", "null"}) {
        // The first literal is wrapped in QByteArray because two bare literals cannot be joined
        // with +. Absent clicks mean 0, but a null is an error.
        const QByteArray history =
            QByteArray(R"([{"activityScore":1,"id":"x","keystrokes":1,"mouseDistance":0,)") +
            R"("scrollLaps":0,"mouseClicks":)" + bad + "}]";
        EXPECT_FALSE(decodeHistory(history)) << bad;
        const QByteArray hourly =
            QByteArray(R"({"date":"2024-05-01","hourlyMetrics":{"7":{"keystrokes":1,)") +
            R"("mouseDistance":0,"scrollLaps":0,"mouseClicks":)" + bad + "}}}";
        EXPECT_FALSE(decodeHourly(hourly)) << bad;
    }
}

// In the first case a good record stands ahead of the bad one, and still nothing is returned. A
// shortened list would look complete to the caller, and saving it could then drop days for good.
TEST(HistoryCoding, RejectsTheWholeFileOnAnyBadElement) {
    const char* good =
        R"({"activityScore":1,"id":"2024-05-01","keystrokes":1,"mouseDistance":2.5,"scrollLaps":0})";
    // 1e30 is whole but lies beyond qint64, which ends near 9.2e18. 1.797e308 is still a finite
    // double, so distance needs an upper bound and not just a finiteness check. left(30) cuts the
    // good record inside its id string, right after "2024-".
    const struct {
        const char* name;
        QByteArray json;
    } cases[] = {
        {"missing score in one element",
         QByteArray("[") + good +
             R"(,{"id":"2024-05-02","keystrokes":1,"mouseDistance":0,"scrollLaps":0}])"},
        {"fraction in an integer",
         R"([{"activityScore":1.5,"id":"x","keystrokes":1,"mouseDistance":0,"scrollLaps":0}])"},
        {"string for a number",
         R"([{"activityScore":1,"id":"x","keystrokes":"1","mouseDistance":0,"scrollLaps":0}])"},
        {"number for the id",
         R"([{"activityScore":1,"id":7,"keystrokes":1,"mouseDistance":0,"scrollLaps":0}])"},
        {"null distance",
         R"([{"activityScore":1,"id":"x","keystrokes":1,"mouseDistance":null,"scrollLaps":0}])"},
        {"integer too large",
         R"([{"activityScore":1e30,"id":"x","keystrokes":1,"mouseDistance":0,"scrollLaps":0}])"},
        {"negative keystrokes",
         R"([{"activityScore":1,"id":"x","keystrokes":-5,"mouseDistance":0,"scrollLaps":0}])"},
        {"negative laps",
         R"([{"activityScore":1,"id":"x","keystrokes":1,"mouseDistance":0,"scrollLaps":-1}])"},
        {"negative distance",
         R"([{"activityScore":1,"id":"x","keystrokes":1,"mouseDistance":-0.5,"scrollLaps":0}])"},
        {"absurd distance",
         R"([{"activityScore":1,"id":"x","keystrokes":1,"mouseDistance":1.797e308,"scrollLaps":0}])"},
        {"object instead of array", good},
        {"element not an object", "[1]"},
        {"truncated", QByteArray("[") + QByteArray(good).left(30)},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // check for a later one.
        QString error;
        EXPECT_FALSE(decodeHistory(c.json, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(HourlyCoding, WritesOnlyHoursWithActivityAndReadsStrictly) {
    HourlyActivityData h(QStringLiteral("2024-05-01"));
    h.hourlyMetrics[7] = {3, 12.25, 1};
    const QByteArray json = encodeHourly(h);
    const QJsonObject metrics =
        QJsonDocument::fromJson(json).object().value("hourlyMetrics").toObject();
    // The hour is a plain decimal key without padding, and the idle hours get no member at all.
    EXPECT_EQ(metrics.keys(), QStringList{QStringLiteral("7")});
    EXPECT_EQ(decodeHourly(json), h);

    // An hour key must be a number from 0 to 23 in its plain form: "+7" would convert to 7 but is
    // refused.
    for (
        const char* bad :
        {R"({"date":"2024-05-01","hourlyMetrics":{"seven":{"keystrokes":1,"mouseDistance":0,"scrollLaps":0}}})",
         R"({"date":"2024-05-01","hourlyMetrics":{"24":{"keystrokes":1,"mouseDistance":0,"scrollLaps":0}}})",
         // One hour under two names: neither may silently replace the other.
         R"({"date":"2024-05-01","hourlyMetrics":{"07":{"keystrokes":1,"mouseDistance":0,"scrollLaps":0},"7":{"keystrokes":2,"mouseDistance":0,"scrollLaps":0}}})",
         R"({"date":"2024-05-01","hourlyMetrics":{"+7":{"keystrokes":1,"mouseDistance":0,"scrollLaps":0}}})",
         R"({"date":"2024-05-01","hourlyMetrics":{"7":{"keystrokes":-1,"mouseDistance":0,"scrollLaps":0}}})",
         R"({"date":"2024-05-01","hourlyMetrics":{"7":{"keystrokes":1,"scrollLaps":0}}})",
         R"({"date":"2024-05-01","hourlyMetrics":[]})", R"({"hourlyMetrics":{}})",
         R"([{"date":"2024-05-01","hourlyMetrics":{}}])"})
        EXPECT_FALSE(decodeHourly(QByteArray(bad))) << bad;
}

TEST(HistoryCoding, DuplicateDaysMergeIntoOneRecordKeepingTheMostOfEachCount) {
    auto day = [](const char* id, qint64 keys, double distance, qint64 laps) {
        DailyActivityData d{QString::fromLatin1(id)};
        d.keystrokes = keys;
        d.mouseDistance = distance;
        d.scrollLaps = laps;
        // Gives the expected records a score too, so that comparing them with the merged ones also
        // checks the merged score: 12 + 1 + 4 = 17 for the first day.
        d.updateActivityScore();
        return d;
    };
    QList<DailyActivityData> history = {day("2024-05-01", 10, 500, 1), day("2024-05-02", 3, 0, 0),
                                        day("2024-05-01", 7, 900, 4),
                                        day("2024-05-01", 12, 100, 0)};
    // The list is changed in place and the result counts the records removed: four go in, two
    // stay. The merged day takes its 12 keys from the last copy and its 900 distance and 4 laps
    // from the middle one. A sum would count input twice if the copies overlap.
    EXPECT_EQ(mergeDuplicateDays(history), 2);
    ASSERT_EQ(history.size(), 2);
    // The first place is kept; each count is the most any copy held; the score follows.
    EXPECT_EQ(history[0], day("2024-05-01", 12, 900, 4));
    EXPECT_EQ(history[1], day("2024-05-02", 3, 0, 0));

    QList<DailyActivityData> unique = {day("2024-05-01", 1, 0, 0)};
    EXPECT_EQ(mergeDuplicateDays(unique), 0);
    EXPECT_EQ(unique.size(), 1);
}

TEST(LegacyCoding, ReadsDailyStatsStrictly) {
    // The legacy format calls the day "date" instead of "id" and carries no score. A missing
    // distance or a negative count still refuses the whole file.
    const auto s = decodeLegacyStats(
        R"([{"date":"2024-05-02","keystrokes":10,"mouseDistance":1700,"scrollLaps":1,"extra":true}])");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->at(0).date, QStringLiteral("2024-05-02"));
    EXPECT_EQ(s->at(0).mouseDistance, 1700);
    EXPECT_FALSE(decodeLegacyStats(R"([{"date":"2024-05-02","keystrokes":10,"scrollLaps":1}])"));
    EXPECT_FALSE(decodeLegacyStats(
        R"([{"date":"2024-05-02","keystrokes":-10,"mouseDistance":0,"scrollLaps":1}])"));
    EXPECT_FALSE(decodeLegacyStats("not json"));
}

TEST(HourlyCoding, KeepingWhatIsValidNamesTheFirstFaultBriefly) {
    const QByteArray m = R"({"keystrokes":1,"mouseDistance":0,"scrollLaps":0})";
    // Qt's parser keeps one value for a repeated key and reports no error, so repeats have to be
    // found in the text itself. The "x{" case puts a brace inside a key: a scan that counted
    // braces without skipping strings would lose its depth there.
    const struct {
        const char* name;
        QByteArray json;
        bool decodes; // anything kept at all
        QList<int> hours;
    } cases[] = {
        {"whole", R"({"date":"d","hourlyMetrics":{"1":)" + m + "}}", true, {1}},
        {"a bad hour", R"({"date":"d","hourlyMetrics":{"1":)" + m + R"(,"a":1}})", true, {1}},
        {"a key twice at the top", R"({"date":"d","date":"e","hourlyMetrics":{}})", true, {}},
        {"a key with a brace in it twice",
         R"({"date":"d","hourlyMetrics":{"1":)" + m + R"(},"x{":1,"x{":2})",
         true,
         {1}},
        {"no hours object", R"({"date":"d"})", false, {}},
        {"not JSON", "{", false, {}},
    };
    for (const auto& c : cases) {
        QString fault;
        const auto hourly = decodeHourlyKeepingValid(c.json, &fault);
        EXPECT_EQ(bool(hourly), c.decodes) << c.name;
        if (hourly) {
            EXPECT_EQ(hourly->hourlyMetrics.keys(), c.hours) << c.name;
        }
        // QByteArray makes this compare the text and not two pointers. A fault is set even when
        // hours were kept, so getting a result does not mean the file was whole.
        EXPECT_EQ(fault.isEmpty(), QByteArray(c.name) == "whole") << c.name;
        // All or nothing: only the whole file decodes.
        EXPECT_EQ(bool(decodeHourly(c.json)), QByteArray(c.name) == "whole") << c.name;
    }
    // A key of a million characters is named by its first few.
    QString fault;
    // The key is no hour, so its entry is dropped, yet decoding succeeds with no hours. Without
    // the cut, one damaged key could put a megabyte into the fault text.
    const QByteArray key(1000000, 'z');
    ASSERT_TRUE(
        decodeHourlyKeepingValid(R"({"date":"d","hourlyMetrics":{")" + key + R"(":1}})", &fault));
    EXPECT_LT(fault.size(), 300);
    EXPECT_TRUE(fault.contains(QStringLiteral("zzzz… (")));
}
