// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/XdgAutostart.h"
#include "platform/LoginItem.h"
#include "services/LaunchAtLoginManager.h"
#include "support/FakeDesktop.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

// Checks how the launch-at-login switch, its stored value and the desktop registration depend on
// one another, then how an autostart entry is written and removed on disk. The switch tests join a
// LaunchAtLoginManager to a defaults store and a FakeLoginItem that records the requests it gets;
// a second manager on the same store plays the part of a restart. The autostart tests work on real
// files below the test platform's root.
TEST(LaunchAtLogin, FirstLaunchStoresFalseAndAStoredTrueIsTakenAsIs) {
    TestPlatform tp;
    FakeLoginItem item;
    {
        LaunchAtLoginManager m(*tp.defaults, item);
        EXPECT_FALSE(m.isEnabled());
        EXPECT_TRUE(tp.defaults->contains(QStringLiteral("launchAtLogin")));
        // The fallback is true, so false can only come from the stored value and not from a
        // missing key.
        EXPECT_FALSE(tp.defaults->boolValue(QStringLiteral("launchAtLogin"), true));
    }
    tp.defaults->setValue(QStringLiteral("launchAtLogin"), true);
    LaunchAtLoginManager m(*tp.defaults, item);
    EXPECT_TRUE(m.isEnabled());
    EXPECT_TRUE(item.calls.isEmpty()); // the desktop is not asked at start
}

TEST(LaunchAtLogin, AFailedRegistrationKeepsTheStoredValue) {
    TestPlatform tp;
    FakeLoginItem item;
    LaunchAtLoginManager m(*tp.defaults, item);
    m.setIsEnabled(true);
    m.setLaunchAtLogin(true);
    EXPECT_TRUE(tp.defaults->boolValue(QStringLiteral("launchAtLogin")));

    item.succeed = false;
    m.setIsEnabled(false);
    m.setLaunchAtLogin(false);
    EXPECT_FALSE(m.isEnabled()); // the switch shows what the user chose
    EXPECT_TRUE(tp.defaults->boolValue(QStringLiteral("launchAtLogin"))); // the store did not move
    EXPECT_EQ(item.calls, (QList<bool>{true, false}));
    // A new manager reads the store, where the refused change left true, so it starts as on
    // although the last choice was off.
    LaunchAtLoginManager restarted(*tp.defaults, item);
    EXPECT_TRUE(restarted.isEnabled());
}

TEST(XdgAutostart, WritesAQuotedEntryAndRemovesIt) {
    TestPlatform tp;
    const QString folder = tp.root() + QStringLiteral("/config/autostart");
    const QString exe = tp.root() + QStringLiteral("/odd dir/$HOME \"q\" 100%/kelpling");
    XdgAutostart autostart(folder, exe);
    ASSERT_TRUE(autostart.registerItem());
    ASSERT_TRUE(QFile::exists(autostart.entryPath()));
    const QString line = QString::fromUtf8(readFile(autostart.entryPath()))
                             .split(u'\n')
                             .filter(QStringLiteral("Exec="))
                             .value(0);
    EXPECT_TRUE(line.startsWith(QStringLiteral("Exec=\"")));
    // The path is escaped twice, once as a quoted argument and once as a desktop entry string, so
    // a dollar sign or quote ends up behind two backslashes; a percent sign is doubled because a
    // single one starts a field code.
    EXPECT_TRUE(line.contains(QStringLiteral("\\\\$HOME \\\\\"q\\\\\" 100%%/kelpling\"")))
        << line.toStdString();
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());

    ASSERT_TRUE(autostart.unregisterItem());
    EXPECT_FALSE(QFile::exists(autostart.entryPath()));
    EXPECT_TRUE(autostart.unregisterItem()); // removing what is not there succeeds
}

TEST(XdgAutostart, AnUnwritableFolderFailsWithoutAnEntry) {
    TestPlatform tp;
    const QString blocker = tp.root() + QStringLiteral("/config");
    // A regular file at this path keeps the folder from being created below it, whatever rights
    // the test runs with.
    writeFile(blocker, "a file where the folder belongs");
    XdgAutostart autostart(blocker + QStringLiteral("/autostart"),
                           QStringLiteral("/usr/bin/kelpling"));
    QString error;
    EXPECT_FALSE(autostart.registerItem(&error));
    EXPECT_FALSE(error.isEmpty());
}
