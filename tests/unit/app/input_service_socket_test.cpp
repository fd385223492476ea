// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Which input service socket Kelpling trusts: one named in its settings only in a folder
// that nobody but root can write to.
#include "app/DesktopBackends.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kelpling;

TEST(InputServiceSocket, ASocketFromTheSettingsIsUsedOnlyInAFolderOnlyRootCanWrite) {
    EXPECT_EQ(inputServiceSocketPath({}), kDefaultInputServiceSocket);
    // Nonexistent, or world-writable (anyone can put a socket into /tmp).
    EXPECT_EQ(inputServiceSocketPath(QStringLiteral("/nonexistent/inputd.sock")),
              kDefaultInputServiceSocket);
    EXPECT_EQ(inputServiceSocketPath(QStringLiteral("/tmp/inputd.sock")),
              kDefaultInputServiceSocket);
    // Root's own folder, writable by root alone: as configured.
    EXPECT_EQ(inputServiceSocketPath(QStringLiteral("/run/elsewhere.sock")),
              QStringLiteral("/run/elsewhere.sock"));

    QTemporaryDir dir;
    const QString socket = dir.path() + QStringLiteral("/inputd.sock");
    const auto expected = ::geteuid() == 0 ? socket : kDefaultInputServiceSocket;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
    EXPECT_EQ(inputServiceSocketPath(socket), expected); // a user's own folder is never root's
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::WriteGroup | QFile::ExeGroup);
    EXPECT_EQ(inputServiceSocketPath(socket), kDefaultInputServiceSocket);
    if (::geteuid() == 0) {
        // A link is followed once, here: what it points at later does not matter.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString link = dir.path() + QStringLiteral("/run");
        ASSERT_TRUE(QFile::link(QStringLiteral("/run"), link));
        EXPECT_EQ(inputServiceSocketPath(link + QStringLiteral("/inputd.sock")),
                  QStringLiteral("/run/inputd.sock"));
        // Root's folder inside a folder another user owns (who could swap it for their own).
        const QString inner = dir.path() + QStringLiteral("/inner");
        ASSERT_TRUE(QDir().mkdir(inner));
        ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534), 0);
        EXPECT_EQ(inputServiceSocketPath(socket), kDefaultInputServiceSocket);
        EXPECT_EQ(inputServiceSocketPath(inner + QStringLiteral("/inputd.sock")),
                  kDefaultInputServiceSocket);
    }
}
