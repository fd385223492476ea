// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Settings the user wrote by hand: every value the program reads is used as written or
// told once, with the value used and why; the sync folder is never the root or a system
// folder.
#include "app/SettingsReport.h"
#include "base/SettingsCheck.h"
#include "base/UserDefaults.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// Defaults read from an INI file holding exactly `text`.
std::unique_ptr<UserDefaults> defaultsFrom(const QTemporaryDir& dir, const QByteArray& text) {
    static int files = 0; // each its own file: a QSettings reads its file again when it changes
    const QString path = dir.filePath(QStringLiteral("Kelpling-%1.conf").arg(++files));
    // QSettings reads keys of the General section without a prefix, so the tests ask for
    // "petScale" and not "General/petScale".
    writeFile(path, "[General]\n" + text);
    // The defaults go on using the file, so the caller's directory must outlive them.
    return std::make_unique<UserDefaults>(path);
}

} // namespace

TEST(SettingsCheck, NumbersAndSwitchesAreUsedAsWrittenOrToldWithTheValueUsed) {
    QTemporaryDir dir;
    // The allowed range is 0.5 to 3 and the fallback is 1. A finite number outside the range moves
    // to the nearer end: -1 gives 0.5 and 1e308 gives 3. What is no finite number gives the
    // fallback, so "inf" becomes 1 and not 3.
    const struct {
        const char* written;
        double used;
        bool told;
    } numbers[] = {
        {"1.5", 1.5, false}, {"3", 3, false},    {"nan", 1, true}, {"inf", 1, true},
        {"-1", 0.5, true},   {"1e308", 3, true}, {"big", 1, true}, {"\"\"", 1, true},
    };
    for (const auto& n : numbers) {
        const auto defaults = defaultsFrom(dir, QByteArray("petScale=") + n.written + "\n");
        const settings::Number read =
            settings::number(*defaults, QStringLiteral("petScale"), 0.5, 3, 1);
        EXPECT_EQ(read.value, n.used) << n.written;
        EXPECT_EQ(!read.problem.isEmpty(), n.told) << n.written;
    }
    // A key that is not there gives the fallback without a problem: the user wrote nothing, so
    // there is nothing to tell.
    const auto none = defaultsFrom(dir, "");
    EXPECT_EQ(settings::number(*none, QStringLiteral("petScale"), 0.5, 3, 1).value, 1);
    EXPECT_TRUE(settings::number(*none, QStringLiteral("petScale"), 0.5, 3, 1).problem.isEmpty());

    // Only true, false, 1 and 0 count, in either case as "TRUE" shows. QSettings reads the
    // unquoted comma in "a, b" as a list of two texts, which is no switch either.
    const struct {
        const char* written;
        bool used;
        bool told;
    } flags[] = {
        {"true", true, false},   {"TRUE", true, false}, {"1", true, false},
        {"false", false, false}, {"0", false, false},   {"maybe", false, true},
        {"yes", false, true},    {"a, b", false, true},
    };
    for (const auto& f : flags) {
        const auto defaults =
            defaultsFrom(dir, QByteArray("analytics_enabled=") + f.written + "\n");
        // The fallback is true on purpose: "maybe" still gives false, which shows that an
        // unreadable switch goes off and does not take the fallback.
        const settings::Flag read =
            settings::flag(*defaults, QStringLiteral("analytics_enabled"), true);
        EXPECT_EQ(read.value, f.used) << f.written;
        EXPECT_EQ(!read.problem.isEmpty(), f.told) << f.written;
    }
    // The fallback is for a missing key alone.
    EXPECT_TRUE(settings::flag(*none, QStringLiteral("analytics_enabled"), true).value);
}

TEST(SettingsCheck, TheSyncFolderIsAnAbsoluteFolderOutsideTheSystemsFolders) {
    QTemporaryDir dir;
    // A home inside the temporary directory, so that the files and links below touch nothing of
    // the user's.
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Sync")));
    writeFile(home + QStringLiteral("/file"), "x");
    // These two links lead from paths that look like ordinary folders to the root and to /etc. A
    // check of the text alone would accept them.
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), home + QStringLiteral("/root")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), home + QStringLiteral("/etc")));
    // The rows come in near pairs that mark the borders. Under /run, removable media and a share
    // inside a numbered user's gvfs are accepted, but not gvfs itself, a folder beside it or a
    // user who is not a number. Under /var only the home is accepted. "/bin/../etc/Sync" ends in a
    // system folder whether or not /bin is a link to /usr/bin: /etc/Sync or /usr/etc/Sync.
    const struct {
        QString path;
        bool valid;
    } rows[] = {
        {home + QStringLiteral("/Sync"), true},
        {home + QStringLiteral("/Sync/"), true},
        {home + QStringLiteral("/not yet made"), true},
        {QStringLiteral("/run/media/me/stick/Sync"), true},
        {QStringLiteral("/var/home/me/Sync"), true},
        {QStringLiteral("/run/user/1000/gvfs/smb-share:server=nas,share=sync"), true},
        {QStringLiteral("/run/user/1000/gvfs/sftp:host=pc/home/me/Sync"), true},
        {QStringLiteral("/run/user/1000/gvfs"), false},
        {QStringLiteral("/run/user/1000/Sync"), false},
        {QStringLiteral("/run/user/me/gvfs/share"), false},
        {QStringLiteral("/root/Sync"), true},
        {QStringLiteral("/"), false},
        {QStringLiteral("//"), false},
        {QStringLiteral("/tmp/.."), false},
        {QStringLiteral("relative/Sync"), false},
        {QStringLiteral("~/Sync"), false},
        {QStringLiteral("/etc"), false},
        {QStringLiteral("/usr/share/Sync"), false},
        {QStringLiteral("/lib64"), false},
        {QStringLiteral("/proc/self"), false},
        {QStringLiteral("/var"), false},
        {QStringLiteral("/var/lib/Sync"), false},
        {QStringLiteral("/run"), false},
        {QStringLiteral("/bin/../etc/Sync"), false},
        {home + QStringLiteral("/file"), false},
        {home + QStringLiteral("/root"), false},         // a link to the root
        {home + QStringLiteral("/etc/Kelpling"), false}, // inside a system folder through a link
    };
    for (const auto& row : rows) {
        // Fresh for each row, so that a reason left by one path cannot pass for the next one's. A
        // reason must be given exactly when the path is refused.
        QString why;
        const auto folder = settings::validSyncFolder(row.path, &why);
        EXPECT_EQ(bool(folder), row.valid) << qPrintable(row.path) << ": " << qPrintable(why);
        EXPECT_EQ(why.isEmpty(), row.valid) << qPrintable(row.path);
    }
    QString why;
    // The one case where no folder comes back and no reason is given.
    EXPECT_FALSE(settings::validSyncFolder({}, &why));
    EXPECT_TRUE(why.isEmpty()); // not set: sync is off, nothing to tell
}

TEST(SettingsReport, OneWarningForEachKeyNotUsedAsWrittenWithTheValueUsed) {
    QTemporaryDir dir;
    // Far longer than any line of the report may be, to show that a value is not repeated there in
    // full.
    const QByteArray longValue(100000, 'v');
    // Thirteen keys, of which nine are told. The other four are usable as written:
    // hideInFullScreen, petHidden, currentSkinId and inputServiceSocket, whose value is long but
    // still one text. The same long value in syncDeviceId is told because the comma after it makes
    // it a list.
    const auto defaults = defaultsFrom(dir, "petScale=big\n"
                                            "hideInFullScreen=1\n"
                                            "launchAtLogin=sometimes\n"
                                            "analytics_enabled=maybe\n"
                                            "restReminder=often\n"
                                            "petNaps=sleepy\n"
                                            "petHidden=true\n"
                                            "restEveryMinutes=500\n"
                                            "restMinutes=2.5\n"
                                            "currentSkinId=skin_3\n"
                                            "syncDeviceId=" +
                                                longValue +
                                                ", b\n"
                                                "inputServiceSocket=" +
                                                longValue +
                                                "\n"
                                                "syncFolder=/\n");
    const QStringList lines = settingsProblems(*defaults);
    // One row for each line, in the order of the report. The first entry is the key, the others
    // are pieces that the line must contain. For example, 500 minutes lie above the range of 1 to
    // 180, so the line must say that 180 is used.
    const QStringList expected[] = {
        {"petScale", "not a number", "1 is used"},
        {"launchAtLogin", "neither true nor false", "off is used"},
        {"analytics_enabled", "\"maybe\"", "off is used"},
        {"restReminder", "\"often\"", "off is used"},
        {"petNaps", "\"sleepy\"", "off is used"},
        {"restEveryMinutes", "outside 1 to 180", "180 is used"},
        {"restMinutes", "not a whole number", "3 is used"},
        {"syncDeviceId", "not one text"},
        {"syncFolder", "file-system root", "sync stays off"},
    };
    // Stops the test on a different count, since the loop takes its index from the lines and would
    // otherwise read past the expected rows.
    ASSERT_EQ(lines.size(), std::size(expected)) << qPrintable(lines.join(u'\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The key must follow the prefix directly; the loop after this accepts the pieces anywhere
        // in the line.
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("🔴 [Settings] ") + expected[i][0]))
            << qPrintable(lines[i]);
        for (const QString& part : expected[i])
            EXPECT_TRUE(lines[i].contains(part)) << qPrintable(lines[i]);
        EXPECT_LT(lines[i].size(), 300) << qPrintable(lines[i]);
    }
}
