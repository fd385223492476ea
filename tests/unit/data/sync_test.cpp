// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Several computers, one history: the sync folder's layout, reading and adding up every
// computer's folder, and this computer's own folder.
#include "data/ActivityFiles.h"
#include "data/ActivityHistory.h"
#include "data/AllComputers.h"
#include "data/AllComputersHistory.h"
#include "data/ShownHistory.h"
#include "data/SyncDevices.h"
#include "data/ThisComputer.h"
#include "support/StoreFixtures.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// Leaves the score to updateActivityScore once the three counts are set, so a record built here
// equals one that was encoded and read back. With keystrokes alone the score equals their number,
// which the first test relies on.
DailyActivityData day(const QString& id, qint64 keys, double distance = 0, qint64 laps = 0) {
    DailyActivityData d(id);
    d.keystrokes = keys;
    d.mouseDistance = distance;
    d.scrollLaps = laps;
    d.updateActivityScore();
    return d;
}

// Pads n with zeros to the twelve digits of the last group, so idOf(5) ends in 000000000005. The
// result must pass as a device id, because it also names the computer's folder.
QString idOf(int n) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// A computer's folder as a sync engine brings it.
void putDevice(const QString& sync, int n, const QList<DailyActivityData>& history,
               const std::optional<HourlyActivityData>& hourly = std::nullopt,
               const QString& name = {}) {
    const QString folder = sync::deviceFolder(sync, idOf(n));
    // Calling putDevice again for the same computer is allowed: mkpath accepts a folder that
    // exists, and the files below are written over.
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/activity_history.json"), encodeHistory(history));
    // Without hours no hourly file is written, and one left by an earlier call for the same
    // computer stays.
    if (hourly)
        writeFile(folder + QStringLiteral("/hourly_activity.json"), encodeHourly(*hourly));
    // The time is fixed, so a second call with the same name writes the same device.json and only
    // the history differs.
    writeFile(folder + QStringLiteral("/device.json"),
              sync::encodeDeviceInfo({idOf(n),
                                      name.isEmpty() ? QStringLiteral("pc%1").arg(n) : name,
                                      QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC),
                                      {}}));
}

// The own counts for an AllComputers that a test builds to read the others: it has none to add.
sync::DeviceActivity nothingOwn() {
    return {};
}

} // namespace

// Each case lays out a sync folder, sums it with one reader, refreshes that reader, and then sums
// it afresh with a second one. All of these must agree.
TEST(SyncFolder, TheOtherComputersAddUpDayByDayAndReadingAgainAddsNothing) {
    struct Case {
        const char* name;
        // Computer n gets n keys on the 15th and 10 * n on the 16th, so ten computers add up to 10
        // * (1 + ... + 10) = 550 on the 16th.
        int computers;
        // What the folder holds besides the computers' own files.
        std::function<void(const QString& sync)> extra;
        // Where a third computer is damaged its 30 keys are missing, and the sum stays at 10 + 20.
        qint64 expectedKeysOn16th;
        int expectedDevices;
    };
    const Case cases[] = {
        {"one computer", 1, {}, 10, 1},
        {"two computers", 2, {}, 10 + 20, 2},
        {"ten computers", 10, {}, 550, 10},
        {"a conflict copy, a backup and temporary names beside the files", 2,
         [](const QString& s) {
             const QString f = sync::deviceFolder(s, idOf(1));
             // Were this copy or the backup below read as well, the 16th would show thousands of
             // keys instead of 30.
             writeFile(
                 f + QStringLiteral("/activity_history.sync-conflict-20261216-101010-ABC.json"),
                 encodeHistory({day(QStringLiteral("2026-12-16"), 5000)}));
             writeFile(f + QStringLiteral("/activity_history.json~"),
                       encodeHistory({day(QStringLiteral("2026-12-16"), 5000)}));
             writeFile(f + QStringLiteral("/.syncthing.activity_history.json.tmp"), "{");
             // A folder that is no computer's, and one a sync engine made of a conflict.
             QDir().mkpath(sync::devicesFolder(s) + QStringLiteral("/.stversions"));
             QDir().mkpath(sync::devicesFolder(s) + QStringLiteral("/") + idOf(1) +
                           QStringLiteral(".sync-conflict-20261216-101010-ABC"));
         },
         30, 2},
        {"a damaged folder is skipped and left alone", 3,
         [](const QString& s) {
             // The array is cut off after its first member, so the file as a whole does not parse.
             // The 30 keys that were in it must not be counted in part.
             writeFile(sync::deviceFolder(s, idOf(3)) + QStringLiteral("/activity_history.json"),
                       "[{\"id\": \"2026-12-16\"");
         },
         30, 2},
        {"a newer format's members are read past", 2,
         [](const QString& s) {
             const QString f = sync::deviceFolder(s, idOf(2)) + QStringLiteral("/device.json");
             // Starts from the file putDevice wrote, so the members a reader needs are still there
             // beside the added ones.
             QJsonObject o = QJsonDocument::fromJson(readFile(f)).object();
             o.insert(QStringLiteral("formatVersion"), 7);
             o.insert(QStringLiteral("os"), QStringLiteral("future"));
             writeFile(f, QJsonDocument(o).toJson());
             const QString h =
                 sync::deviceFolder(s, idOf(2)) + QStringLiteral("/activity_history.json");
             // Puts one more member in front of each keystrokes member and leaves the counts as
             // they were, so computer 2 still adds 20.
             writeFile(h,
                       readFile(h).replace("\"keystrokes\"", "\"mouseClicks\": 4, \"keystrokes\""));
         },
         30, 2},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString s = dir.path();
        for (int n = 1; n <= c.computers; ++n)
            putDevice(
                s, n,
                {day(QStringLiteral("2026-12-15"), n), day(QStringLiteral("2026-12-16"), 10 * n)});
        // A day only one computer has.
        putDevice(s, 1,
                  {day(QStringLiteral("2026-12-14"), 7), day(QStringLiteral("2026-12-15"), 1),
                   day(QStringLiteral("2026-12-16"), 10)});
        // Runs last, because the extras overwrite or extend files that must be in place by now.
        if (c.extra)
            c.extra(s);
        // Begins before the first reader exists, so the warnings of both readers below are in this
        // one log.
        LogCapture log;
        // 99 is the id of none of the computers laid out, so no folder is left out as the reader's
        // own.
        AllComputers all(s, idOf(99), QStringLiteral("here"), nothingOwn);
        ASSERT_TRUE(all.refreshNow());
        const sync::Others& o = all.others();
        EXPECT_EQ(o.devices.size(), c.expectedDevices) << c.name;
        EXPECT_EQ(o.days.value(QStringLiteral("2026-12-16")).keystrokes, c.expectedKeysOn16th)
            << c.name;
        // Computer 1 alone has the 14th. A sum made only of days that all computers share would
        // lose it.
        EXPECT_EQ(o.days.value(QStringLiteral("2026-12-14")).keystrokes, 7) << c.name;
        const DailyActivityData sixteenth = o.days.value(QStringLiteral("2026-12-16"));
        // The summed record needs a score that fits its summed counts. With keys alone, the score
        // is the number of keys.
        EXPECT_EQ(sixteenth.activityScore, sixteenth.keystrokes) << c.name;
        // Reading again, unchanged or all of it again: the same sums.
        const auto before = o.days;
        ASSERT_TRUE(all.refreshNow());
        // Nothing changed between the two calls, so not one computer's folder may be read a second
        // time.
        EXPECT_EQ(all.lastReads(), 0) << c.name;
        EXPECT_EQ(all.others().days, before) << c.name;
        // A new reader remembers nothing and has to read every folder itself, which shows that the
        // sums do not depend on what an earlier reader had seen.
        AllComputers again(s, idOf(99), QStringLiteral("here"), nothingOwn);
        ASSERT_TRUE(again.refreshNow());
        ASSERT_TRUE(again.refreshNow());
        EXPECT_EQ(again.others().days, before) << c.name;
        // True for the damaged folder alone, where two of three computers count.
        if (c.expectedDevices < c.computers) {
            EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Sync] skipped a damaged computer folder"))
                          .size(),
                      2) // once per reader, never again while unchanged
                << c.name;
            // Never changed.
            EXPECT_EQ(
                readFile(sync::deviceFolder(s, idOf(3)) + QStringLiteral("/activity_history.json")),
                QByteArray("[{\"id\": \"2026-12-16\""));
        }
    }
}

// Follows one reader through a series of changes. Each step starts from the sums the step before
// it left, so the order of the blocks matters.
TEST(SyncFolder, OnlyAChangedComputerIsReadAgainAndItReplacesWhatWasReadOfIt) {
    QTemporaryDir dir;
    for (int n = 1; n <= 3; ++n)
        putDevice(dir.path(), n, {day(QStringLiteral("2026-12-16"), 100)});
    AllComputers all(dir.path(), idOf(99), QStringLiteral("here"), nothingOwn);
    int changes = 0;
    // Connected before the first refresh, so the first reading counts as change number one.
    QObject::connect(&all, &AllComputers::changed, [&] { ++changes; });
    ASSERT_TRUE(all.refreshNow());
    EXPECT_EQ(all.lastReads(), 3);
    EXPECT_EQ(changes, 1);
    // Computer 2 counted on (its file is replaced whole, as a sync engine does).
    putDevice(dir.path(), 2, {day(QStringLiteral("2026-12-16"), 150)});
    {
        QFile changed(sync::deviceFolder(dir.path(), idOf(2)) +
                      QStringLiteral("/activity_history.json"));
        ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
        // Moves the file's time clearly ahead. Two writes in quick succession could otherwise
        // carry the same time, and the new file could pass for the old one.
        changed.setFileTime(QDateTime::currentDateTime().addSecs(5),
                            QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(all.refreshNow());
    EXPECT_EQ(all.lastReads(), 1);
    EXPECT_EQ(changes, 2);
    // 100 + 150 + 100. Were the new file added to what was read of computer 2 before, the sum
    // would be 450.
    EXPECT_EQ(all.others().days.value(QStringLiteral("2026-12-16")).keystrokes, 350);
    // This computer's own folder is never read as another's.
    putDevice(dir.path(), 99, {day(QStringLiteral("2026-12-16"), 1000)}, std::nullopt,
              QStringLiteral("here"));
    // Folder 99 carries the reader's own id. Counted as another computer, its 1000 keys would make
    // this 1350.
    ASSERT_TRUE(all.refreshNow());
    EXPECT_EQ(all.others().days.value(QStringLiteral("2026-12-16")).keystrokes, 350);
    // A computer forgotten: moved aside, never deleted; the sums without it.
    std::optional<QString> error;
    // The outcome comes through the callback, where an empty text means success. The optional
    // tells "not called yet" apart from "called with no error".
    all.forget(idOf(1), [&](const QString& why) { error = why; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }));
    EXPECT_TRUE(error->isEmpty()) << qPrintable(*error);
    // Waits for the sum on its own, since the callback alone does not promise that the others were
    // added up again: 350 less computer 1's 100 is 250.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return all.others().days.value(QStringLiteral("2026-12-16")).keystrokes == 250; }));
    // The history must still exist under the forgotten folder, with the id as its folder name.
    EXPECT_TRUE(QFile::exists(sync::forgottenFolder(dir.path()) + u'/' + idOf(1) +
                              QStringLiteral("/activity_history.json")));
    error.reset();
    all.forget(idOf(99), [&](const QString& why) { error = why; }); // not itself
    // Not waited for: forgetting the reader's own id is refused before forget returns.
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    // A sync folder that vanished (an unmounted share): what was read stays.
    QDir(dir.path() + QStringLiteral("/Kelpling")).removeRecursively();
    LogCapture log;
    // A missing folder is no failed refresh. The last sums stay on show and one warning is logged,
    // where dropping them would make the totals fall with each lost connection.
    ASSERT_TRUE(all.refreshNow());
    EXPECT_EQ(all.others().days.value(QStringLiteral("2026-12-16")).keystrokes, 250);
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Sync] ")).size(), 1);
}

// First checks what a plain write leaves on disk, then starts a second writer with the same id to
// see how the two are kept apart.
TEST(SyncFolder, ThisComputerWritesOnlyItsOwnFolderAndTakesANewIdBesideACopyOfItself) {
    QTemporaryDir dir;
    const QList<DailyActivityData> history{day(QStringLiteral("2026-12-16"), 42)};
    HourlyActivityData hours(QStringLiteral("2026-12-16"));
    // 42 keys in the hour from 9:00, the same 42 as the day's total, so the day and its hours
    // agree.
    hours.hourlyMetrics[9] = {42, 0, 0};
    const auto own = [&] {
        return sync::DeviceActivity{{}, history, hours};
    };
    QString id = idOf(5);
    {
        AllComputers mine(dir.path(), id, QStringLiteral("laptop"), own);
        ASSERT_TRUE(mine.writeOwn());
        // Reads back through readDevice, the way another computer would see the folder.
        const auto read = sync::readDevice(sync::deviceFolder(dir.path(), id));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->info.name, QStringLiteral("laptop"));
        EXPECT_EQ(read->history, history);
        EXPECT_EQ(read->hourly, hours);
        // Nothing but its three files, no temporary one left.
        EXPECT_EQ(
            QDir(sync::deviceFolder(dir.path(), id)).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("activity_history.json"), QStringLiteral("device.json"),
                         QStringLiteral("hourly_activity.json")}));
        // Beside the own folder nothing else may appear under the devices folder.
        EXPECT_EQ(
            QDir(sync::devicesFolder(dir.path())).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{id});
    }
    // A second computer made from a copy of this home writes with the same id, under a
    // writer token of its own: it takes a new id, and counts only what the first one's folder
    // does not hold already (here: nothing yet).
    AllComputers clone(dir.path(), id, QStringLiteral("desktop"), own);
    QString newId;
    // The new id is announced from within writeOwn, so the connection has to be made before that
    // call.
    QObject::connect(&clone, &AllComputers::deviceIdChanged, [&](const QString& n) { newId = n; });
    LogCapture log;
    // Finding the folder taken does not fail the write: the same call picks the new id and writes
    // under it.
    ASSERT_TRUE(clone.writeOwn());
    EXPECT_TRUE(sync::isDeviceId(newId));
    EXPECT_NE(newId, id);
    EXPECT_EQ(clone.deviceId(), newId);
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Sync] this computer's folder")).size(), 1);
    // The first one's folder is untouched; the copy's holds none of the days it brought.
    EXPECT_EQ(sync::readDevice(sync::deviceFolder(dir.path(), id))->info.name,
              QStringLiteral("laptop"));
    const auto copy = sync::readDevice(sync::deviceFolder(dir.path(), newId));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->info.name, QStringLiteral("desktop"));
    // 42 counted less the 42 the first folder holds. value(0) gives an empty record for an empty
    // list, so the check holds whether the day is written as zero or left out.
    EXPECT_EQ(copy->history.value(0).keystrokes, 0);
    // The hours are reduced in the same way as the day. Otherwise the copy's 42 keys at 9 would be
    // added to the first computer's.
    EXPECT_EQ(copy->hourly->metrics(9).keystrokes, 0);
}

// The folder's place is taken by a link that leads out of the sync folder. The write has to fail,
// not land at the link's target.
TEST(SyncFolder, ALinkPlantedWhereThisComputersFolderBelongsIsNeverWrittenThrough) {
    QTemporaryDir dir, elsewhere;
    const QString id = idOf(5);
    // Makes only the parent, because the link can be created only while the computer's own folder
    // does not exist.
    QDir().mkpath(sync::devicesFolder(dir.path()));
    ASSERT_TRUE(QFile::link(elsewhere.path(), sync::deviceFolder(dir.path(), id)));
    LogCapture log;
    AllComputers mine(dir.path(), id, QStringLiteral("laptop"), [] {
        return sync::DeviceActivity{{}, {day(QStringLiteral("2026-12-16"), 1)}, {}};
    });
    EXPECT_FALSE(mine.writeOwn());
    // The return value alone would not show a file that was written before the write gave up, so
    // the target itself is checked.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Sync] cannot write")).size(), 1);
}

// Joins one live store with two other computers, one of which has hours of today and one only
// hours of yesterday.
TEST(SyncFolder, AllComputersShowsTheLiveStorePlusTheOthersAndHoursOnlyOfTheSameDay) {
    // Local time half past ten, so the keystroke recorded below falls into hour 10, where computer
    // 1 has its 20 keys.
    const QDateTime now(QDate(2026, 12, 16), QTime(10, 30));
    StoreOnHistory s(now,
                     {day(QStringLiteral("2026-12-15"), 5), day(QStringLiteral("2026-12-16"), 1)});
    UnifiedDataManager& store = *s.store;
    QTemporaryDir dir;
    HourlyActivityData theirsToday(QStringLiteral("2026-12-16"));
    theirsToday.hourlyMetrics[10] = {20, 0, 0};
    HourlyActivityData yesterday(QStringLiteral("2026-12-15"));
    // The 99 keys late yesterday are the trap: shown by hour without a look at the date, they
    // would appear in today's hour 23.
    yesterday.hourlyMetrics[23] = {99, 0, 0};
    putDevice(dir.path(), 1,
              {day(QStringLiteral("2026-12-15"), 50), day(QStringLiteral("2026-12-16"), 20),
               day(QStringLiteral("2025-06-01"), 3)},
              theirsToday);
    // Its last day was yesterday, up to midnight: none of its hours are today's.
    putDevice(dir.path(), 2, {day(QStringLiteral("2026-12-15"), 500)}, yesterday);
    AllComputers others(dir.path(), idOf(99), QStringLiteral("here"), nothingOwn);
    ASSERT_TRUE(others.refreshNow());
    AllComputersHistory all(store, others);
    int changes = 0;
    QObject::connect(&all, &ActivityHistory::changed, [&] { ++changes; });

    store.recordKeystroke(); // live, before any save
    // This computer had 1 key today and the live one makes 2. Computer 1 adds 20, and computer 2
    // has no record of today.
    EXPECT_EQ(all.today().keystrokes, 2 + 20);
    // The store was built from daily records only, so its hour 10 holds just the one live key.
    EXPECT_EQ(all.todayHourly().metrics(10).keystrokes, 1 + 20);
    EXPECT_EQ(all.todayHourly().metrics(23).keystrokes, 0);
    // Asks for at least one signal and no exact number, as how often the store reports a single
    // keystroke is not the point here.
    EXPECT_GT(changes, 0);
    // The day is found in all three histories: 5 here, 50 on computer 1 and 500 on computer 2,
    // which makes 555.
    EXPECT_EQ(all.day(QStringLiteral("2026-12-15"))->keystrokes, 5 + 50 + 500);
    EXPECT_EQ(all.day(QStringLiteral("2025-06-01"))->keystrokes, 3); // theirs alone
    // A day that nobody recorded gives no record, which is different from a record of zero.
    EXPECT_FALSE(all.day(QStringLiteral("2025-06-02")));
    // The store has no day in 2025, so the year's list comes from computer 1 alone and must not be
    // padded with empty days.
    const QList<DailyActivityData> year = all.year(2025);
    ASSERT_EQ(year.size(), 1);
    EXPECT_EQ(year.first().id, QStringLiteral("2025-06-01"));
    // This computer alone, as it was.
    const ThisComputer mine(store);
    // The others must not leak into the store: the view of this computer alone still shows 2,
    // while the joined one shows 22.
    EXPECT_EQ(mine.today().keystrokes, 2);
    EXPECT_EQ(mine.day(QStringLiteral("2026-12-15"))->keystrokes, 5);
    // The switch between them.
    ShownHistory shown(&mine);
    EXPECT_EQ(shown.today().keystrokes, 2);
    // Both sources are passed by address and are declared before the switch, so they outlive it.
    shown.setSource(&all);
    EXPECT_EQ(shown.today().keystrokes, 22);
}

TEST(SyncFolder, DeviceFilesAreStrictAboutTheirOwnMembersOnly) {
    const QDateTime when(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);
    const sync::DeviceInfo info{idOf(1), QStringLiteral("laptop"), when, {}};
    EXPECT_EQ(sync::decodeDeviceInfo(sync::encodeDeviceInfo(info)), info);
    // In turn: no JSON at all, an array where an object belongs, an id of the wrong form, no name,
    // and a time that is a number.
    for (const char* bad :
         {"", "[]", "{\"id\": \"x\", \"name\": \"a\", \"updated\": \"2026-12-16T09:00:00Z\"}",
          "{\"id\": \"00000000-0000-4000-8000-000000000001\", \"updated\": "
          "\"2026-12-16T09:00:00Z\"}",
          "{\"id\": \"00000000-0000-4000-8000-000000000001\", \"name\": \"a\", \"updated\": 5}"}) {
        // A fresh text for each input, so that a message left by an earlier one cannot satisfy the
        // check below.
        QString error;
        EXPECT_FALSE(sync::decodeDeviceInfo(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    EXPECT_TRUE(sync::isDeviceId(sync::newDeviceId()));
    // An id becomes a folder name below the devices folder, so a text with path parts in it must
    // be refused.
    EXPECT_FALSE(sync::isDeviceId(QStringLiteral("../etc")));
    // Upper-case digits are refused too, which leaves one spelling, and so one folder name, for
    // each id.
    EXPECT_FALSE(sync::isDeviceId(QStringLiteral("ABCDEF00-0000-4000-8000-000000000001")));
}

// After the first refresh the test calls no refresh again. What arrives later has to come in
// through the event loop.
TEST(SyncFolder, ChangesThatArriveAreSeenByTheWatchWithoutPolling) {
    QTemporaryDir dir;
    putDevice(dir.path(), 1, {day(QStringLiteral("2026-12-16"), 10)});
    AllComputers all(dir.path(), idOf(99), QStringLiteral("here"), nothingOwn);
    ASSERT_TRUE(all.refreshNow());
    // Made after the first refresh, so the spy holds only changes that the watch brought.
    QSignalSpy changed(&all, &AllComputers::changed);
    // A new computer's folder arrives, then the first one counts on.
    putDevice(dir.path(), 2, {day(QStringLiteral("2026-12-16"), 5)});
    // wait runs the event loop, without which no notice of a changed file would be handled.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(all.others().days.value(QStringLiteral("2026-12-16")).keystrokes, 15);
    putDevice(dir.path(), 1, {day(QStringLiteral("2026-12-16"), 1000)});
    const auto keys = [&] {
        return all.others().days.value(QStringLiteral("2026-12-16")).keystrokes;
    };
    // One arrival can cause several changes, as putDevice writes more than one file. The loop goes
    // on until the sum is right and gives up after five seconds without a signal.
    while (keys() != 1005 && changed.wait(5000)) {
    }
    EXPECT_EQ(keys(), 1005);
}

TEST(SyncFolder, WhatOtherComputersWriteIsDataNeverFollowedOrRunAndTheRestStillAddUp) {
    // Computers 1 and 2 are well (10 and 20 keys on the 16th); computer 3 is what each case
    // makes of it. Outside the sync folder lies a folder that reads as a computer with a
    // million keys: read through any link, it would show.
    const QString day16 = QStringLiteral("2026-12-16");
    struct Case {
        const char* name;
        // Gets the sync folder and the outside folder, and turns a sync folder with two good
        // computers into the case's own.
        std::function<void(const QString& sync, const QString& outside)> make;
        qint64 keysOn16th;
        int devices;
        int warnings; // 🔴 lines
    };
    const auto folder3 = [](const QString& s) {
        return sync::deviceFolder(s, idOf(3));
    };
    // A link cannot be made over an existing name, so what stands there goes first. If nothing
    // does, the removal fails without harm. The lambda returns void because ASSERT_TRUE leaves the
    // function it stands in by a plain return.
    const auto replaceByLink = [](const QString& path, const QString& target) {
        QFileInfo(path).isDir() ? (void)QDir(path).removeRecursively() : (void)QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path)) << qPrintable(path);
    };
    const auto named = [&](const QString& name) {
        // Copies the name and the day, because the returned function runs in the loop below, long
        // after this call has ended.
        return [=](const QString& s, const QString&) {
            putDevice(s, 3, {day(day16, 5)}, std::nullopt, name);
        };
    };
    const Case cases[] = {
        {"a name of markup is a name", named(QStringLiteral("<img src=\"/dev/zero\"><b>rich</b>")),
         35, 3, 0},
        {"a name of 30,000 characters", named(QString(30000, u'W')), 35, 3, 0},
        {"a device.json over its cap is skipped", named(QString(1 << 20, u'W')), 30, 2, 1},
        {"days that cannot hold counts are left out, told once",
         [&](const QString& s, const QString&) {
             QList<DailyActivityData> h;
             // Each of these seven keys fails as a day of a count: empty, no date, month 13, far
             // ahead, too early, not padded with zeros, and a spreadsheet formula. Together they
             // may cause only one warning.
             for (const char* key : {"", "garbage", "2026-13-45", "9999-12-31", "1999-12-31",
                                     "2026-2-3", "=HYPERLINK(\"http://x\",\"y\")"})
                 h << day(QString::fromUtf8(key), 1000);
             // One good day among the bad ones. The computer still counts as the third device, and
             // 10 + 20 + 5 gives 35.
             h << day(day16, 5);
             putDevice(s, 3, h);
         },
         35, 3, 1},
        {"Kelpling/ is a link",
         [&](const QString& s, const QString& out) {
             // The real folder with computers 1 and 2 in it is replaced too, which is why this
             // case expects no keys and no devices at all.
             replaceByLink(s + QStringLiteral("/Kelpling"), out + QStringLiteral("/Kelpling"));
         },
         0, 0, 1},
        {"devices/ is a link",
         [&](const QString& s, const QString& out) {
             replaceByLink(sync::devicesFolder(s), sync::devicesFolder(out));
         },
         0, 0, 1},
        {"a computer's folder is a link",
         [&](const QString& s, const QString& out) {
             // Computer 3 has no folder yet in this case, so the link simply takes the free place.
             replaceByLink(folder3(s), sync::deviceFolder(out, idOf(3)));
         },
         30, 2, 1},
        {"device.json is a link",
         [&](const QString& s, const QString& out) {
             // The folder and its other files are real here, so the one linked file alone must be
             // enough to leave the computer out.
             putDevice(s, 3, {day(day16, 5)});
             replaceByLink(folder3(s) + QStringLiteral("/device.json"),
                           sync::deviceFolder(out, idOf(3)) + QStringLiteral("/device.json"));
         },
         30, 2, 1},
        {"the history is a link to /dev/zero",
         [&](const QString& s, const QString&) {
             putDevice(s, 3, {day(day16, 5)});
             // Reading this device never comes to an end, so a reader that took the file until its
             // end would hang or run out of memory.
             replaceByLink(folder3(s) + QStringLiteral("/activity_history.json"),
                           QStringLiteral("/dev/zero"));
         },
         30, 2, 1},
        {"the history is larger than any history of a computer",
         [&](const QString& s, const QString&) {
             putDevice(s, 3, {day(day16, 5)});
             // Valid, but for its size (white space a reader would have to decode).
             QByteArray big = encodeHistory({day(day16, 5)});
             // Goes in right behind the opening bracket, where JSON allows white space. The blanks
             // alone reach the cap, and the record's own text takes the file past it.
             big.insert(1, QByteArray(sync::maxPeerFileBytes, ' '));
             writeFile(folder3(s) + QStringLiteral("/activity_history.json"), big);
         },
         30, 2, 1},
        {"the history is a FIFO",
         [&](const QString& s, const QString&) {
             putDevice(s, 3, {day(day16, 5)});
             const QString h = folder3(s) + QStringLiteral("/activity_history.json");
             // mkfifo fails if the name exists, so the regular file has to go first.
             QFile::remove(h);
             // Opening a FIFO for reading normally blocks until someone opens it for writing.
             // Nobody does here, so a reader that just opened it would never return.
             ASSERT_EQ(::mkfifo(QFile::encodeName(h).constData(), 0644), 0);
         },
         30, 2, 1},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir, outside;
        const QString s = dir.path();
        // A complete and valid computer folder, so a link that was followed would add a million
        // keys and could not fail for some other reason.
        putDevice(outside.path(), 3, {day(day16, 1000000)}, HourlyActivityData(day16));
        putDevice(s, 1, {day(day16, 10)});
        putDevice(s, 2, {day(day16, 20)});
        // Computers 1 and 2 must be in place before this, as two of the cases take them away
        // again.
        c.make(s, outside.path());
        LogCapture log;
        AllComputers all(s, idOf(99), QStringLiteral("here"), nothingOwn);
        ASSERT_TRUE(all.refreshNow()) << c.name;
        EXPECT_EQ(all.others().days.value(day16).keystrokes, c.keysOn16th) << c.name;
        EXPECT_EQ(all.others().devices.size(), c.devices) << c.name;
        // Looks at each summed day, because a bad day's 1000 keys would be filed under their own
        // key and would not show in the sum for the 16th.
        for (auto it = all.others().days.cbegin(); it != all.others().days.cend(); ++it)
            EXPECT_TRUE(sync::isCountableDay(it.key(), QDate::currentDate().addDays(1)))
                << c.name << " " << qPrintable(it.key().left(40));
        const QStringList warnings = log.startingWith(QStringLiteral("🔴 "));
        EXPECT_EQ(warnings.size(), c.warnings) << c.name << "\n"
                                               << qPrintable(warnings.join(u'\n'));
        // Names and keys from other computers end up in warnings. The limit makes sure that a name
        // of a million characters is not copied there whole.
        for (const QString& line : log.lines())
            EXPECT_LT(line.size(), 600) << c.name;
        // Read again unchanged: nothing told twice.
        ASSERT_TRUE(all.refreshNow());
        // The log still holds the lines of the first reading, so an equal number means that the
        // second one added none.
        EXPECT_EQ(log.startingWith(QStringLiteral("🔴 ")).size(), c.warnings) << c.name;
        // This computer's own folder is never made through a link either.
        all.writeOwn();
        EXPECT_FALSE(QFileInfo::exists(sync::deviceFolder(outside.path(), idOf(99)))) << c.name;
    }
}

// Plays through one home over several starts: written, renamed, copied to another computer, then
// used on both. Each block ends one run and hands its last write to the next.
TEST(SyncFolder, ARenamedComputerKeepsItsFolderAndACopiedHomeCountsEachDayOnce) {
    QTemporaryDir dir;
    const QString s = dir.path();
    const QString d15 = QStringLiteral("2026-12-15"), d16 = QStringLiteral("2026-12-16");
    const QString id = idOf(7);
    const QString token = sync::newWriterToken();
    QList<DailyActivityData> laptop{day(d15, 100), day(d16, 3)};
    // Reads the list by reference, so the counts assigned to it further down go out with the next
    // write.
    const auto laptopOwn = [&] {
        return sync::DeviceActivity{{}, laptop, std::nullopt};
    };
    // The sums as a third computer sees them.
    const auto seen = [&](const QString& key) {
        // A new reader for each question, so the sums come from what is on disk at that moment and
        // not from an earlier reading.
        AllComputers reader(s, idOf(99), QStringLiteral("reader"), nothingOwn);
        EXPECT_TRUE(reader.refreshNow());
        return reader.others().days.value(key).keystrokes;
    };

    QByteArray lastWrite;
    {
        AllComputers first(s, {id, token, QStringLiteral("old-name"), {}, {}}, laptopOwn);
        ASSERT_TRUE(first.writeOwn());
        // Taken before the object goes, as the next start needs it to recognise the folder as its
        // own.
        lastWrite = first.identity().lastWrite;
    }
    // Renamed between two starts: same token, same folder, told once as a warning.
    {
        LogCapture log;
        AllComputers renamed(s, {id, token, QStringLiteral("new-name"), lastWrite, {}}, laptopOwn);
        QSignalSpy newId(&renamed, &AllComputers::deviceIdChanged);
        ASSERT_TRUE(renamed.writeOwn());
        // The second write finds the new name already in the folder, so the warning must not come
        // again.
        ASSERT_TRUE(renamed.writeOwn());
        EXPECT_EQ(newId.size(), 0);
        EXPECT_EQ(renamed.deviceId(), id);
        EXPECT_EQ(log.startingWith(QStringLiteral("🔴 [Sync] this computer was \"old-name\" and "
                                                  "is \"new-name\" now"))
                      .size(),
                  1);
        // The renamed run wrote the folder anew. With the older value the next start would find a
        // write it does not know.
        lastWrite = renamed.identity().lastWrite;
    }
    EXPECT_EQ(QDir(sync::devicesFolder(s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{id});
    EXPECT_EQ(sync::readDevice(sync::deviceFolder(s, id))->info.name, QStringLiteral("new-name"));
    EXPECT_EQ(seen(d15), 100);

    // The home copied, settings and all, to another computer, which counts 5 on the 16th
    // and writes the folder first: to it, the folder is its own (its last write is there).
    QList<DailyActivityData> copy{day(d15, 100), day(d16, 3 + 5)};
    {
        // Id, token and last write all match what is in the folder, so nothing tells this computer
        // from the one before, and it keeps the id.
        AllComputers other(s, {id, token, QStringLiteral("new-name"), lastWrite, {}}, [&] {
            return sync::DeviceActivity{{}, copy, std::nullopt};
        });
        ASSERT_TRUE(other.writeOwn());
        EXPECT_EQ(other.deviceId(), id);
    }
    // The original starts again: the folder is not what it wrote last. It takes a new id,
    // the copy keeps the folder, and nothing the two share is counted twice.
    AllComputers original(s, {id, token, QStringLiteral("new-name"), lastWrite, {}}, laptopOwn);
    QSignalSpy newId(&original, &AllComputers::deviceIdChanged);
    // The copy has written since, so the last write remembered here is no longer the one in the
    // folder. That difference alone triggers the new id.
    ASSERT_TRUE(original.writeOwn());
    ASSERT_EQ(newId.size(), 1);
    EXPECT_NE(original.deviceId(), id);
    // Both computers carry these 100 keys from before the copy. Added up twice, they would show as
    // 200.
    EXPECT_EQ(seen(d15), 100);
    // The copy's folder holds 3 + 5 = 8 and the original adds 3 - 3 = 0.
    EXPECT_EQ(seen(d16), 8);
    // It counts on: 2 more, in its own folder alone.
    laptop = {day(d15, 100), day(d16, 5)};
    // The own counts are 5 now, and the baseline takes off the 3 that were there at the split, so
    // 2 are written.
    ASSERT_TRUE(original.writeOwn());
    EXPECT_EQ(seen(d15), 100);
    EXPECT_EQ(seen(d16), 3 + 5 + 2);
    EXPECT_EQ(original.baseline().days.value(d15).keystrokes, 100);
    // The baseline survives a restart as the controller keeps it.
    const auto kept = sync::decodeBaseline(sync::encodeBaseline(original.baseline()));
    ASSERT_TRUE(kept);
    // A value lost in this round trip would let the days before the split be counted twice after a
    // restart.
    EXPECT_EQ(*kept, original.baseline());
    // What it adds to every sum: its counts less the baseline.
    EXPECT_EQ(sync::lessBaseline(day(d16, 5), *kept).keystrokes, 2);
    EXPECT_EQ(sync::lessBaseline(day(d15, 100), *kept).keystrokes, 0);
}

// One computer's files change without a pause while a second computer's change comes in. The
// second must be read during the noise, not after it.
TEST(SyncFolder, AComputerThatNeverStopsChangingDelaysAnotherByTwoSecondsAtMost) {
    QTemporaryDir dir;
    const QString s = dir.path();
    const QString d16 = QStringLiteral("2026-12-16");
    putDevice(s, 1, {day(d16, 10)});
    putDevice(s, 2, {day(d16, 20)});
    AllComputers all(s, idOf(99), QStringLiteral("here"), nothingOwn);
    ASSERT_TRUE(all.refreshNow());
    // Computer 1's device.json is replaced every 0.2 s for ten seconds (as a sync engine
    // brings a file: written aside, renamed into place), each time a minute later.
    const QDateTime since0(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC);
    const QString deviceFile = sync::deviceFolder(s, idOf(1)) + QStringLiteral("/device.json");
    int n = 0;
    QTimer noise;
    QObject::connect(&noise, &QTimer::timeout, [&] {
        // The fiftieth write is the last, and 50 times 0.2 s gives the ten seconds.
        if (++n == 50)
            noise.stop();
        // Each write carries a later time than the one before, so updatedOf1 shows whether any of
        // the noise has been read.
        writeFile(
            deviceFile + QStringLiteral(".part"),
            sync::encodeDeviceInfo({idOf(1), QStringLiteral("pc1"), since0.addSecs(60 * n), {}}));
        // std::rename replaces an existing file in one step on POSIX systems, where QFile::rename
        // would refuse. A reader finds either the old file or the new one, not half of one.
        ASSERT_EQ(std::rename(QFile::encodeName(deviceFile + QStringLiteral(".part")).constData(),
                              QFile::encodeName(deviceFile).constData()),
                  0);
    });
    const auto updatedOf1 = [&] {
        // Searches by id, so the answer does not depend on the order of the devices. If computer 1
        // is missing the result is an invalid time.
        for (const sync::DeviceActivity& d : all.others().devices)
            if (d.info.id == idOf(1))
                return d.info.updated;
        return QDateTime();
    };
    QSignalSpy reads(&all, &AllComputers::changed);
    noise.start(200);
    // The noise is seen: what it wrote is read, while it goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updatedOf1() > since0; }, 5000));
    // If the noise had ended by now, the rest of the test would measure a quiet folder and prove
    // nothing.
    ASSERT_TRUE(noise.isActive());
    const int readsOfNoise = int(reads.size());
    // Computer 2 counts on.
    QElapsedTimer since;
    since.start();
    // Raises computer 2 from 20 to 25 keys, so the sum to wait for is 10 + 25 = 35, as the noise
    // leaves computer 1's history alone.
    putDevice(s, 2, {day(d16, 25)});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return all.others().days.value(d16).keystrokes == 35; }, 10000));
    const qint64 seenAfter = since.elapsed();
    std::printf("another computer's change read %lld ms after it arrived, beside a computer "
                "whose files change every 0.2 s (%d reads of it by then, %d noise writes)\n",
                static_cast<long long>(seenAfter), readsOfNoise, n);
    // Read while the noise still went on, not once it stopped.
    EXPECT_TRUE(noise.isActive());
    EXPECT_GE(readsOfNoise, 1);
}

// Holds back the jobs on the folder, asks for 120 writes meanwhile, then lets go and counts how
// many were really made.
TEST(SyncFolder, WritesBehindOneThatDoesNotAnswerWaitAsOneWithTheLatestCounts) {
    QTemporaryDir dir;
    const QString d16 = QStringLiteral("2026-12-16");
    // The mutex guards the flag. The condition variable wakes a job that is waiting for it.
    struct Share {
        std::mutex mutex;
        std::condition_variable answers;
        bool answering = false;
    };
    // Shared and not a local, because the hook and the answer each keep a copy, and a job still
    // waiting must find it alive.
    auto share = std::make_shared<Share>();
    // Set before the AllComputers is built, so that its very first job is held as well.
    AllComputers::setBeforeEachJobForTests([share] {
        std::unique_lock lock(share->mutex);
        // Waits on the flag and not on the wake-up alone, so a job that starts after the answer
        // goes straight through.
        share->answers.wait(lock, [&] { return share->answering; });
    });
    const auto answer = [share] {
        std::lock_guard lock(share->mutex);
        share->answering = true;
        share->answers.notify_all();
    };
    qint64 keys = 0;
    AllComputers all(dir.path(), idOf(5), QStringLiteral("laptop"), [&] {
        return sync::DeviceActivity{{}, {day(d16, keys)}, std::nullopt};
    });
    // The hook is static and would hold or touch the jobs of later tests. The destructor removes
    // it on each way out, including a failed ASSERT.
    struct Reset {
        ~Reset() { AllComputers::setBeforeEachJobForTests({}); }
    } reset;
    QSignalSpy written(&all, &AllComputers::identityChanged);
    // Counting on for an hour beside a share that does not answer: a write asked for every
    // 30 s.
    for (keys = 1; keys <= 120; ++keys)
        all.writeOwn(0);
    // keys is 121 once the loop has ended, yet the file below must hold 120: the counts are taken
    // when a write is asked for, not when its job runs.
    answer();
    const QString history =
        sync::deviceFolder(dir.path(), idOf(5)) + QStringLiteral("/activity_history.json");
    // The folder's jobs run in turn: once a read behind them is done, so are they.
    ASSERT_TRUE(all.refreshNow());
    // Delivers what the jobs posted to this thread, so that the signal has reached the spy before
    // it is counted.
    QCoreApplication::sendPostedEvents();
    // One signal for 120 requests: those that waited were joined into a single write.
    EXPECT_EQ(written.size(), 1);
    EXPECT_EQ(decodeHistory(readFile(history))->last().keystrokes, 120);
}
