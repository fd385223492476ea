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
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

constexpr int kWait = 30000;   // ms, for a program to count; never a measured time
constexpr int kCarry = 120000; // ms, for Syncthing to carry a change

// One computer: a display, a Kelpling on it, its Syncthing's folder as the sync folder.
struct Computer {
    XvfbDisplay display;
    ProgramUnderTest kelpling;
    QString syncFolder;

    Computer(const QString& folder)
        : kelpling(QStringLiteral(KELPLING_BINARY), display), syncFolder(folder) {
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

    QString deviceId() const {
        return QSettings(kelpling.settingsFile(), QSettings::IniFormat)
            .value(QStringLiteral("syncDeviceId"))
            .toString();
    }

    // Today's key presses in `id`'s folder of this computer's sync folder; -1 without one.
    qint64 keysInFolderOf(const QString& id) const {
        return savedHistoryKeystrokes(syncFolder + QStringLiteral("/Kelpling/devices/") + id +
                                      QStringLiteral("/activity_history.json"));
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
    ASSERT_TRUE(waitUntil([&] { return laptop.keysInFolderOf(desktopId) == 5; }, kCarry))
        << desktopSync.log().constData();
    ASSERT_TRUE(waitUntil([&] { return desktop.keysInFolderOf(laptopId) == 7; }, kCarry))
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
    ASSERT_TRUE(waitUntil([&] { return desktop.keysInFolderOf(laptopId) == 10; }, kCarry))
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
