// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Two computers, one history, through a real sync engine: two Syncthing daemons on
// loopback, each with a home of its own, paired by their device ids through their REST API
// and sharing one folder; two Kelplings under two Xvfb displays, each with its daemon's
// copy of that folder as its sync folder. What each counts reaches the other's export, once;
// a daemon that was away while the other counted catches up with nothing lost or counted
// twice.
#include "Syncthing.h"

#include "data/ActivityRecords.h"
#include "support/SavedCounts.h"
#include "support/XvfbDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

constexpr int kWait = 30000;   // ms, for a program to count; never a measured time
constexpr int kCarry = 120000; // ms, for Syncthing to carry a change

// The program under a host name of its own (a UTS namespace, root only): a script that
// becomes the program, so the process id stays the program's.
QString underHostName(const QString& folder, const QString& hostName) {
    if (hostName.isEmpty())
        return QStringLiteral(KELPLING_BINARY);
    const QString script = folder + u'/' + hostName + QStringLiteral(".sh");
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("#!/bin/sh\nexec unshare --uts /bin/sh -c 'hostname \"$0\" && exec "
                           "\"$@\"' '%1' '%2' \"$@\"\n")
                .arg(hostName, QStringLiteral(KELPLING_BINARY))
                .toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// One computer: a display, a Kelpling on it, its Syncthing's folder as the sync folder.
struct Computer {
    XvfbDisplay display;
    ProgramUnderTest kelpling;
    QString syncFolder;

    Computer(const QString& folder, const QString& binary = QStringLiteral(KELPLING_BINARY))
        : kelpling(binary, display), syncFolder(folder) {
        QDir().mkpath(QFileInfo(kelpling.settingsFile()).path());
        QFile settings(kelpling.settingsFile());
        settings.open(QIODevice::WriteOnly);
        settings.write("[General]\nanalytics_enabled=false\n"
                       "updateEndpoint=http://127.0.0.1:9/app-version.json\nsyncFolder=" +
                       folder.toUtf8() + "\n");
    }

    HourlyActivityMetrics today() const {
        return savedHourlyTotals(kelpling.hourlyFile()).value_or(HourlyActivityMetrics{});
    }

    // Starts Kelpling and waits until it counts (the pointer is nudged until travel grows).
    bool start() {
        const double before = today().mouseDistance;
        QString error;
        if (!kelpling.start(&error)) {
            ADD_FAILURE() << qPrintable(error);
            return false;
        }
        return nudgePointerUntil(
            display, [this, before] { return today().mouseDistance > before; }, kWait);
    }

    bool type(const QString& keys) {
        const qint64 before = today().keystrokes;
        if (display.run(QStringLiteral("xdotool"),
                        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                         keys}) != 0)
            return false;
        return waitUntil([&] { return today().keystrokes >= before + keys.size(); }, kWait);
    }

    // Takes `other`'s home as it is (settings, counts and all), with this computer's sync
    // folder: a home copied to another computer.
    void copyHomeOf(const Computer& other) {
        for (const auto& [from, to] :
             {std::pair{other.kelpling.dataHome(), kelpling.dataHome()},
              std::pair{other.kelpling.configHome(), kelpling.configHome()}}) {
            QDir(to).removeRecursively();
            ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}), 0);
        }
        QSettings settings(kelpling.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("syncFolder"), syncFolder);
    }

    QStringList deviceFolders() const {
        return QDir(syncFolder + QStringLiteral("/Kelpling/devices"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QString deviceId() const {
        return QSettings(kelpling.settingsFile(), QSettings::IniFormat)
            .value(QStringLiteral("syncDeviceId"))
            .toString();
    }

    // Today's key presses in `id`'s folder of this computer's sync folder; -1 without one,
    // or while its device.json has not arrived yet (Syncthing carries a folder's files one
    // by one, in no set order).
    qint64 keysInFolderOf(const QString& id) const {
        const QString folder = syncFolder + QStringLiteral("/Kelpling/devices/") + id;
        if (!QFileInfo::exists(folder + QStringLiteral("/device.json")))
            return -1;
        return savedHistoryKeystrokes(folder + QStringLiteral("/activity_history.json"));
    }

    // The same, once every file of `id`'s folder here is as `writer` wrote it (not a mix of
    // the files before and after its last write); -1 until then.
    qint64 keysCarriedFrom(const Computer& writer, const QString& id) const {
        const QString here = syncFolder + QStringLiteral("/Kelpling/devices/") + id;
        const QString there = writer.syncFolder + QStringLiteral("/Kelpling/devices/") + id;
        const auto bytes = [](const QString& path) -> std::optional<QByteArray> {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return std::nullopt;
            return f.readAll();
        };
        for (const char* name : {"device.json", "activity_history.json", "hourly_activity.json"}) {
            const QString file = u'/' + QString::fromLatin1(name);
            if (bytes(here + file) != bytes(there + file))
                return -1;
        }
        return keysInFolderOf(id);
    }

    // `kelpling --export json` with the given extra arguments: today's keys, and how many
    // computers the export lists; -1 when it failed.
    std::pair<qint64, int> exportedToday(const QStringList& extra = {}) {
        const QString file = kelpling.home() + QStringLiteral("/export.json");
        QFile::remove(file);
        QByteArray output;
        const int code = kelpling.runAnotherCopy(
            &output, 30000,
            QStringList{QStringLiteral("--export"), QStringLiteral("json")} + extra +
                QStringList{file});
        QFile f(file);
        if (code != 0 || !f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << output.constData();
            return {-1, -1};
        }
        const QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
        const QString key = dayKey(QDateTime::currentDateTime());
        qint64 keys = 0;
        for (const QJsonValue& d : doc.value(QStringLiteral("days")).toArray())
            if (d.toObject().value(QStringLiteral("date")).toString() == key)
                keys = d.toObject().value(QStringLiteral("keystrokes")).toInteger();
        return {keys, int(doc.value(QStringLiteral("devices")).toArray().size())};
    }
};

} // namespace

TEST(SyncEndToEnd, TwoComputersCountIntoOneHistoryThroughSyncthing) {
    for (const char* tool : {"Xvfb", "xdotool", "syncthing"})
        if (findProgram(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    SyncthingNode laptopSync(QStringLiteral("laptop")), desktopSync(QStringLiteral("desktop"));
    for (const SyncthingNode* node : {&laptopSync, &desktopSync})
        if (!node->skipReason().isEmpty())
            GTEST_SKIP() << qPrintable(node->skipReason());
    ASSERT_TRUE(laptopSync.start()) << laptopSync.log().constData();
    ASSERT_TRUE(desktopSync.start()) << desktopSync.log().constData();
    ASSERT_TRUE(laptopSync.pairWith(desktopSync, QStringLiteral("kelpling")));
    ASSERT_TRUE(desktopSync.pairWith(laptopSync, QStringLiteral("kelpling")));
    ASSERT_TRUE(waitUntil([&] { return laptopSync.connectedTo(desktopSync); }, kCarry))
        << laptopSync.log().constData();

    Computer laptop(laptopSync.folder()), desktop(desktopSync.folder());
    for (Computer* c : {&laptop, &desktop})
        ASSERT_TRUE(c->display.isRunning()) << qPrintable(c->display.error());
    ASSERT_TRUE(laptop.start()) << laptop.kelpling.output().constData();
    ASSERT_TRUE(desktop.start()) << desktop.kelpling.output().constData();
    ASSERT_TRUE(laptop.type(QStringLiteral("abcdefg")));
    ASSERT_TRUE(desktop.type(QStringLiteral("hijkl")));
    // Quitting writes each computer's own folder; Syncthing carries it to the other.
    ASSERT_TRUE(laptop.kelpling.stop());
    ASSERT_TRUE(desktop.kelpling.stop());
    const QString laptopId = laptop.deviceId(), desktopId = desktop.deviceId();
    ASSERT_FALSE(laptopId.isEmpty());
    ASSERT_NE(laptopId, desktopId);
    ASSERT_TRUE(waitUntil([&] { return laptop.keysCarriedFrom(desktop, desktopId) == 5; }, kCarry))
        << desktopSync.log().constData();
    ASSERT_TRUE(waitUntil([&] { return desktop.keysCarriedFrom(laptop, laptopId) == 7; }, kCarry))
        << laptopSync.log().constData();
    EXPECT_EQ(laptop.exportedToday(), std::make_pair(qint64(12), 2));
    EXPECT_EQ(desktop.exportedToday(), std::make_pair(qint64(12), 2));
    EXPECT_EQ(laptop.exportedToday({QStringLiteral("--device"), QStringLiteral("this")}).first, 7);

    // The desktop's Syncthing is away while the laptop counts on; then back.
    desktopSync.stop();
    ASSERT_TRUE(laptop.start()) << laptop.kelpling.output().constData();
    ASSERT_TRUE(laptop.type(QStringLiteral("mno")));
    ASSERT_TRUE(laptop.kelpling.stop());
    EXPECT_EQ(desktop.keysInFolderOf(laptopId), 7);
    ASSERT_TRUE(desktopSync.start()) << desktopSync.log().constData();
    ASSERT_TRUE(waitUntil([&] { return desktop.keysCarriedFrom(laptop, laptopId) == 10; }, kCarry))
        << desktopSync.log().constData();
    EXPECT_EQ(desktop.exportedToday(), std::make_pair(qint64(15), 2));
    EXPECT_EQ(laptop.exportedToday(), std::make_pair(qint64(15), 2));
    // Neither folder holds a conflict copy or a temporary file of Kelpling's.
    for (const QString& folder : {laptopSync.folder(), desktopSync.folder()})
        for (const QString& id : {laptopId, desktopId})
            EXPECT_EQ(
                QDir(folder + QStringLiteral("/Kelpling/devices/") + id)
                    .entryList(QDir::Files | QDir::Hidden),
                (QStringList{QStringLiteral("activity_history.json"), QStringLiteral("device.json"),
                             QStringLiteral("hourly_activity.json")}))
                << qPrintable(folder) << " " << qPrintable(id);
}

// A computer renamed between two starts keeps its folder; a home copied to another computer,
// under the same host name and under another, counts every key once: the copy keeps the
// folder it found its own, the original takes a new one and counts from where they split.
TEST(SyncEndToEnd, ARenamedComputerAndCopiedHomesCountEveryKeyOnce) {
    for (const char* tool : {"Xvfb", "xdotool", "syncthing", "unshare", "hostname"})
        if (findProgram(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    if (::geteuid() != 0)
        GTEST_SKIP() << "host names of their own need root";
    SyncthingNode laptopSync(QStringLiteral("laptop")), desktopSync(QStringLiteral("desktop"));
    for (const SyncthingNode* node : {&laptopSync, &desktopSync})
        if (!node->skipReason().isEmpty())
            GTEST_SKIP() << qPrintable(node->skipReason());
    ASSERT_TRUE(laptopSync.start()) << laptopSync.log().constData();
    ASSERT_TRUE(desktopSync.start()) << desktopSync.log().constData();
    ASSERT_TRUE(laptopSync.pairWith(desktopSync, QStringLiteral("kelpling")));
    ASSERT_TRUE(desktopSync.pairWith(laptopSync, QStringLiteral("kelpling")));
    ASSERT_TRUE(waitUntil([&] { return laptopSync.connectedTo(desktopSync); }, kCarry));
    QTemporaryDir scripts;

    // The laptop counts 7, is renamed, counts 3: one folder, 10 keys, the rename told.
    Computer laptop(laptopSync.folder(), underHostName(scripts.path(), QStringLiteral("laptop")));
    ASSERT_TRUE(laptop.start()) << laptop.kelpling.output().constData();
    ASSERT_TRUE(laptop.type(QStringLiteral("abcdefg")));
    ASSERT_TRUE(laptop.kelpling.stop());
    const QString firstId = laptop.deviceId();
    Computer renamed(laptopSync.folder(),
                     underHostName(scripts.path(), QStringLiteral("laptop-renamed")));
    renamed.copyHomeOf(laptop); // the same computer, the same home: only its name changed
    ASSERT_TRUE(renamed.start()) << renamed.kelpling.output().constData();
    ASSERT_TRUE(renamed.type(QStringLiteral("hij")));
    ASSERT_TRUE(renamed.kelpling.stop());
    EXPECT_TRUE(renamed.kelpling.output().contains("this computer was \"laptop\" and is "
                                                   "\"laptop-renamed\" now"));
    EXPECT_EQ(renamed.deviceId(), firstId);
    EXPECT_EQ(renamed.deviceFolders(), QStringList{firstId});
    EXPECT_EQ(renamed.exportedToday(), std::make_pair(qint64(10), 1));
    ASSERT_TRUE(waitUntil(
        [&] {
            return QFile::exists(desktopSync.folder() + QStringLiteral("/Kelpling/devices/") +
                                 firstId + QStringLiteral("/device.json")) &&
                   savedHistoryKeystrokes(desktopSync.folder() +
                                          QStringLiteral("/Kelpling/devices/") + firstId +
                                          QStringLiteral("/activity_history.json")) == 10;
        },
        kCarry))
        << desktopSync.log().constData();

    // Its home copied to the desktop under the same host name: the copy counts 5 there.
    Computer copy(desktopSync.folder(),
                  underHostName(scripts.path(), QStringLiteral("laptop-renamed")));
    copy.copyHomeOf(renamed);
    ASSERT_TRUE(copy.start()) << copy.kelpling.output().constData();
    ASSERT_TRUE(copy.type(QStringLiteral("klmno")));
    ASSERT_TRUE(copy.kelpling.stop());
    EXPECT_EQ(copy.deviceId(), firstId);
    // Written at quit; how long Syncthing takes to carry it is printed (a figure, not a test).
    QElapsedTimer carry;
    carry.start();
    ASSERT_TRUE(waitUntil([&] { return renamed.keysCarriedFrom(copy, firstId) == 15; }, kCarry))
        << desktopSync.log().constData();
    std::printf("Syncthing carried a computer's folder in %lld ms\n",
                static_cast<long long>(carry.elapsed()));
    // The laptop starts again and finds its folder written by another: it goes on under a
    // new id, counting 2 more there.
    ASSERT_TRUE(renamed.start()) << renamed.kelpling.output().constData();
    ASSERT_TRUE(renamed.type(QStringLiteral("pq")));
    ASSERT_TRUE(renamed.kelpling.stop());
    const QString secondId = renamed.deviceId();
    ASSERT_NE(secondId, firstId);
    EXPECT_TRUE(renamed.kelpling.output().contains("is written by another computer too"));
    ASSERT_TRUE(waitUntil([&] { return copy.keysCarriedFrom(renamed, secondId) == 2; }, kCarry))
        << laptopSync.log().constData();
    EXPECT_EQ(renamed.exportedToday(), std::make_pair(qint64(7 + 3 + 5 + 2), 2));
    EXPECT_EQ(copy.exportedToday(), std::make_pair(qint64(7 + 3 + 5 + 2), 2));

    // Copied once more, to a computer with another host name, which counts 4.
    Computer other(desktopSync.folder(),
                   underHostName(scripts.path(), QStringLiteral("another-name")));
    other.copyHomeOf(renamed);
    ASSERT_TRUE(other.start()) << other.kelpling.output().constData();
    ASSERT_TRUE(other.type(QStringLiteral("rstu")));
    ASSERT_TRUE(other.kelpling.stop());
    ASSERT_TRUE(waitUntil([&] { return renamed.keysCarriedFrom(other, secondId) == 6; }, kCarry))
        << desktopSync.log().constData();
    ASSERT_TRUE(renamed.start()) << renamed.kelpling.output().constData();
    ASSERT_TRUE(renamed.type(QStringLiteral("v")));
    ASSERT_TRUE(renamed.kelpling.stop());
    const QString thirdId = renamed.deviceId();
    ASSERT_NE(thirdId, secondId);
    ASSERT_TRUE(waitUntil([&] { return copy.keysCarriedFrom(renamed, thirdId) == 1; }, kCarry))
        << laptopSync.log().constData();
    const qint64 typed = 7 + 3 + 5 + 2 + 4 + 1;
    EXPECT_EQ(renamed.exportedToday(), std::make_pair(typed, 3));
    EXPECT_EQ(copy.exportedToday(), std::make_pair(typed, 3));
    EXPECT_EQ(other.exportedToday(), std::make_pair(typed, 3));
}
