// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/BuildBundleInfo.h"
#include "app/CommandLine.h"
#include "app/HistoryExportDialog.h"
#include "app/TodayCounts.h"
#include "BuildInfo.h"
#include "data/ActivityFiles.h"
#include "text/Texts.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace kelpling;

// Tests what the program does from the command line, and the naming of export files, mostly with
// tables of input and expected result. Parsing comes first, then the file an export goes to and
// the build's own name and version. The rest follows today's counts: worked out from records in
// memory, printed as text or JSON, and last read from real files by the command itself. The
// helpers day and hours build the records, and sameCounts compares them.
TEST(CommandLineParsing, EachOptionAndEachMistake) {
    using Action = CommandLine::Action;
    struct Row {
        QStringList arguments; // after the program's name
        Action action;
        // The defaults let rows that do not export leave out the format and the file.
        ExportFormat format = ExportFormat::Csv;
        QString file = {};
    };
    // The option's value may follow after a space or an equals sign, and its case does not matter.
    // A lone "-" is taken as a file, not as an unknown option. --json is accepted only together
    // with --today, which in turn takes no device, no export and no stray argument.
    const Row rows[] = {
        {{}, Action::Run},
        {{"--help"}, Action::Help},
        {{"-h"}, Action::Help},
        {{"--version"}, Action::Version},
        {{"--export", "csv"}, Action::Export, ExportFormat::Csv},
        {{"--export=JSON", "out.json"}, Action::Export, ExportFormat::Json, "out.json"},
        {{"--export", "json", "-"}, Action::Export, ExportFormat::Json, "-"},
        {{"--today"}, Action::Today},
        {{"--today", "--json"}, Action::Today},
        {{"--json"}, Action::Error},
        {{"--today", "--export", "csv"}, Action::Error},
        {{"--today", "--device", "this"}, Action::Error},
        {{"--today", "stray"}, Action::Error},
        {{"--bogus"}, Action::Error},
        {{"--export"}, Action::Error},
        {{"--export", "xml"}, Action::Error},
        {{"--export", "csv", "a", "b"}, Action::Error},
        {{"stray"}, Action::Error},
    };
    for (const Row& r : rows) {
        const QString line = r.arguments.join(u' ');
        SCOPED_TRACE(line.toStdString());
        // The parser expects the program's name first, as in argv, so it is put before each row's
        // arguments.
        const CommandLine c = parseCommandLine(QStringList{"kelpling"} + r.arguments);
        EXPECT_EQ(c.action, r.action);
        // Format and file are compared for exports only; in the other rows they are just the
        // defaults of Row.
        if (r.action == Action::Export) {
            EXPECT_EQ(c.format, r.format);
            EXPECT_EQ(c.exportFile, r.file);
        }
        if (r.action == Action::Today) {
            EXPECT_EQ(c.json, r.arguments.contains("--json"));
        }
        if (r.action == Action::Error) {
            EXPECT_FALSE(c.error.isEmpty());
        }
        // The help text is filled in whatever the action, mistakes included.
        EXPECT_TRUE(c.helpText.startsWith(QStringLiteral("Usage: kelpling")));
    }
}

TEST(ExportDialog, TheFilesSuffixWinsElseTheFiltersIsAdded) {
    struct Row {
        const char* chosen;
        ExportFormat filter;
        const char* path;
        ExportFormat format;
    };
    // A known suffix decides the format over the filter, in either case, and the path stays as
    // typed. An unknown one such as .txt is kept and the filter's is added behind it, so
    // history.txt becomes history.txt.csv.
    const Row rows[] = {
        {"/d/history.csv", ExportFormat::Json, "/d/history.csv", ExportFormat::Csv},
        {"/d/history.JSON", ExportFormat::Csv, "/d/history.JSON", ExportFormat::Json},
        {"/d/history", ExportFormat::Json, "/d/history.json", ExportFormat::Json},
        {"/d/history.txt", ExportFormat::Csv, "/d/history.txt.csv", ExportFormat::Csv},
    };
    for (const Row& r : rows) {
        const ExportTarget t = exportTarget(QString::fromLatin1(r.chosen), r.filter);
        EXPECT_EQ(t.path, QString::fromLatin1(r.path));
        EXPECT_EQ(t.format, r.format) << r.chosen;
    }
}

TEST(BundleInformation, TheProgramsOwnIsTheBuilds) {
    const FixedBundleInfo own = buildBundleInfo();
    EXPECT_EQ(own.value(bundlekeys::kShortVersion).toString(),
              QString::fromUtf8(buildinfo::kVersion));
    EXPECT_EQ(text::appDisplayName(own), QString::fromUtf8(buildinfo::kDisplayName));
}

namespace {

DailyActivityData day(const char* key, qint64 keys, double travel, qint64 laps, qint64 clicks) {
    DailyActivityData d{QString::fromLatin1(key)};
    d.keystrokes = keys;
    d.mouseDistance = travel;
    d.scrollLaps = laps;
    d.mouseClicks = clicks;
    // Called once all four counters are set, so that the score is not worked out from a
    // half-filled record.
    d.updateActivityScore();
    return d;
}

HourlyActivityData hours(const char* key, std::initializer_list<HourlyActivityMetrics> each) {
    HourlyActivityData h{QString::fromLatin1(key)};
    // The entries go into consecutive hours from 8 on: two of them fill hours 8 and 9.
    int hour = 8;
    for (const HourlyActivityMetrics& m : each)
        h.hourlyMetrics.insert(hour++, m);
    return h;
}

bool sameCounts(const DailyActivityData& a, const DailyActivityData& b) {
    // Compares the distances exactly. That works because the tables use fractions such as 0.25 and
    // 0.5, which a double holds without rounding, also after adding. The activity score is left
    // out.
    return a.id == b.id && a.keystrokes == b.keystrokes && a.mouseDistance == b.mouseDistance &&
           a.scrollLaps == b.scrollLaps && a.mouseClicks == b.mouseClicks;
}

} // namespace

// Today's counts from the two files of the store (either may be missing or behind the
// other), less a copied home's baseline, and with other computers' days added.
TEST(TodayCounts, FromTheFilesTheBaselineAndOtherComputers) {
    const char* today = "2026-05-02";
    struct Row {
        const char* what;
        QList<DailyActivityData> history;
        std::optional<HourlyActivityData> hourly;
        sync::Baseline baseline;
        // Absent means not synced, while an empty Others means synced with nothing from other
        // computers. The last row shows the difference: there the total is present, though zero.
        std::optional<sync::Others> others;
        DailyActivityData own;
        std::optional<DailyActivityData> all;
        std::optional<DailyActivityData> running = {};
    };
    sync::Baseline copied;
    // The baseline is taken off each count, but never below zero: 150 keys less 100 leave 50,
    // while 40.0 of travel less 50.0 gives 0 and not -10.
    copied.days.insert(today, day(today, 100, 50.0, 1, 2));
    sync::Others others;
    others.days.insert(today, day(today, 7, 0.5, 0, 1));
    // Another day with large numbers: if it leaked into today's total, the synced rows would be
    // far off.
    others.days.insert("2026-05-01", day("2026-05-01", 999, 9.0, 9, 9));
    // Where today's record and its hours differ, the larger value wins for each count by itself.
    // With 10 keys on record and 8 + 5 in the hours, the result is 13; travel stays at the
    // record's 100, as the hours hold just 60.5. Hours of another day are ignored. The total for
    // all computers is this one's counts plus theirs, as in 40 + 7 = 47 keys.
    const Row rows[] = {
        {"nothing saved", {}, std::nullopt, {}, std::nullopt, day(today, 0, 0, 0, 0), {}},
        {"only other days",
         {day("2026-05-01", 5, 1, 1, 1)},
         std::nullopt,
         {},
         std::nullopt,
         day(today, 0, 0, 0, 0),
         {}},
        {"today's record",
         {day("2026-05-01", 5, 1, 1, 1), day(today, 40, 800.25, 3, 4)},
         std::nullopt,
         {},
         std::nullopt,
         day(today, 40, 800.25, 3, 4),
         {}},
        {"hours of today ahead of the record",
         {day(today, 10, 100, 0, 1)},
         hours(today, {{8, 60.5, 1, 0}, {5, 0, 0, 2}}),
         {},
         std::nullopt,
         day(today, 13, 100, 1, 2),
         {}},
        {"hours of another day",
         {day(today, 10, 100, 0, 1)},
         hours("2026-05-01", {{80, 60.5, 1, 0}}),
         {},
         std::nullopt,
         day(today, 10, 100, 0, 1),
         {}},
        {"a copied home's baseline",
         {day(today, 150, 40.0, 3, 2)},
         std::nullopt,
         copied,
         std::nullopt,
         day(today, 50, 0, 2, 0),
         {}},
        {"synced, others counted today",
         {day(today, 40, 800.25, 3, 4)},
         std::nullopt,
         {},
         others,
         day(today, 40, 800.25, 3, 4),
         day(today, 47, 800.75, 3, 5)},
        {"synced, nothing here today",
         {},
         std::nullopt,
         {},
         others,
         day(today, 0, 0, 0, 0),
         day(today, 7, 0.5, 0, 1)},
        {"synced, nobody today",
         {},
         std::nullopt,
         {},
         sync::Others{},
         day(today, 0, 0, 0, 0),
         day(today, 0, 0, 0, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The optional others are handed over as a pointer, null when the row has none.
        const TodayCounts c =
            todayCounts(StoredActivity{r.history, r.hourly}, QString::fromLatin1(today), r.baseline,
                        r.others ? &*r.others : nullptr, r.running ? &*r.running : nullptr);
        EXPECT_TRUE(sameCounts(c.own, r.own)) << c.own.keystrokes << " " << c.own.mouseDistance;
        // Stops here on a mismatch, as the next step reads through both optionals.
        ASSERT_EQ(c.all.has_value(), r.all.has_value());
        if (r.all) {
            EXPECT_TRUE(sameCounts(*c.all, *r.all)) << c.all->keystrokes;
        }
    }
}

TEST(TodayCounts, OneLineOfTextOrAJsonObject) {
    const TodayCounts alone{day("2026-05-02", 1200, 4800.5, 3, 35), std::nullopt};
    // The text rounds travel to whole points, so 4800.5 reads 4801 and the 0.25 further down reads
    // 0. The JSON keeps the fraction.
    EXPECT_EQ(todayText(alone),
              "2026-05-02: 1200 keystrokes, 35 clicks, 4801 points of travel, 3 scroll laps\n");
    // The output is parsed back, so the order of keys and the spacing do not matter. Comparing the
    // whole object also shows that allComputers is absent when there is no total.
    const QJsonObject one = QJsonDocument::fromJson(todayJson(alone)).object();
    EXPECT_EQ(one, (QJsonObject{{"date", "2026-05-02"},
                                {"keystrokes", 1200},
                                {"mouseDistance", 4800.5},
                                {"scrollLaps", 3},
                                {"mouseClicks", 35}}));

    const TodayCounts synced{day("2026-05-02", 1, 0.25, 0, 0), day("2026-05-02", 9, 2, 1, 1)};
    EXPECT_EQ(todayText(synced),
              "2026-05-02: 1 keystrokes, 0 clicks, 0 points of travel, 0 scroll laps; all "
              "computers: 9 keystrokes, 1 clicks, 2 points of travel, 1 scroll laps\n");
    const QJsonObject both = QJsonDocument::fromJson(todayJson(synced)).object();
    EXPECT_EQ(both.value("mouseDistance").toDouble(), 0.25);
    EXPECT_EQ(both.value("allComputers").toObject(), (QJsonObject{{"date", "2026-05-02"},
                                                                  {"keystrokes", 9},
                                                                  {"mouseDistance", 2},
                                                                  {"scrollLaps", 1},
                                                                  {"mouseClicks", 1}}));
}

// --today through the files, as the program runs it: a store folder, a sync folder with
// another computer's folder, and standard output.
TEST(TodayCounts, TheCommandReadsTheStoreAndTheSyncFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The command is not told which day to report, so the files have to hold the real current day.
    const QString key = dayKey(QDateTime::currentDateTime());
    const QString store = dir.filePath("store");
    QDir().mkpath(store);
    QFile history(store + u'/' + ActivityFiles::dataFileName);
    ASSERT_TRUE(history.open(QIODevice::WriteOnly));
    DailyActivityData mine(key);
    mine.keystrokes = 40;
    mine.mouseClicks = 2;
    history.write(encodeHistory({mine}));
    // Closing writes out what is still buffered, so the command finds the whole file.
    history.close();

    const QString syncFolder = dir.filePath("sync");
    QDir().mkpath(syncFolder);
    // Must differ from the id in the settings used below, so that the folder counts as another
    // computer's.
    const QString otherId = sync::newDeviceId();
    DailyActivityData theirs(key);
    theirs.keystrokes = 2;
    theirs.mouseDistance = 10.5;
    ASSERT_TRUE(sync::writeDevice(
        syncFolder, {{otherId, "other", QDateTime::currentDateTimeUtc(), {}}, {theirs}, {}}));

    // Runs one command as the program would, with temporary files in place of the two output
    // streams, and returns what went to standard output.
    const auto run = [&](const QStringList& arguments, const SyncSettings& settings) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = runCommandLine(parseCommandLine(QStringList{"kelpling"} + arguments),
                                          store, settings, out, err);
        // A stream that was written to has to be repositioned before it can be read, and this also
        // takes it back to the start.
        std::rewind(out);
        QByteArray bytes(4096, '\0');
        // The buffer is cut to the number of bytes read, or the comparison would see the zeros
        // behind them.
        bytes.resize(qsizetype(std::fread(bytes.data(), 1, size_t(bytes.size()), out)));
        std::fclose(out);
        std::fclose(err);
        // An ASSERT would not compile here: it returns without a value, and this lambda returns
        // bytes.
        EXPECT_EQ(status, 0);
        return bytes;
    };
    // Empty settings name no sync folder, so the line stops after this computer's counts although
    // the other's file exists.
    EXPECT_EQ(run({"--today"}, {}),
              (key + ": 40 keystrokes, 2 clicks, 0 points of travel, 0 scroll laps\n").toUtf8());
    const QJsonObject synced =
        QJsonDocument::fromJson(
            run({"--today", "--json"}, {syncFolder, sync::newDeviceId(), "here", {}}))
            .object();
    EXPECT_EQ(synced.value("keystrokes").toInteger(), 40);
    // 40 keys from the store plus 2 from the other computer. All the travel is the other's, as
    // none was saved here.
    EXPECT_EQ(synced.value("allComputers").toObject().value("keystrokes").toInteger(), 42);
    EXPECT_EQ(synced.value("allComputers").toObject().value("mouseDistance").toDouble(), 10.5);
}
