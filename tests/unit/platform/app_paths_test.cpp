// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/XdgAppPaths.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>
#include <pwd.h>
#include <unistd.h>

using namespace kelpling;

namespace {

// Sets (or, with nullopt, unsets) one environment variable for a scope.
class Environment {
public:
    // The old state is read in the initialisers, before the body changes the variable. m_had is
    // kept apart from m_old because qgetenv gives an empty result both for an unset variable and
    // for an empty one.
    Environment(const char* name, std::optional<QByteArray> value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~Environment() { m_had ? qputenv(m_name, m_old) : qunsetenv(m_name); }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Reads the account database and not HOME, so it holds while a row changes HOME. An account
// without an entry gives an empty string.
QString accountHome() {
    const passwd* account = ::getpwuid(::getuid());
    return account ? QDir::cleanPath(QString::fromLocal8Bit(account->pw_dir)) : QString();
}

} // namespace

TEST(AppPaths, TheDataFolderFollowsTheXdgRules) {
    struct Row {
        const char* name;
        std::optional<QByteArray> home;
        // An empty value and nullopt differ: the first sets the variable to nothing, the second
        // removes it. Both lead to .local/share under the home.
        std::optional<QByteArray> dataHome;
        QString expected; // empty: the account's home + "/.local/share"
    };
    const Row rows[] = {
        {"absolute XDG_DATA_HOME", "/home/u", "/data/u", QStringLiteral("/data/u")},
        {"relative XDG_DATA_HOME is ignored", "/home/u", "reldata",
         QStringLiteral("/home/u/.local/share")},
        {"empty XDG_DATA_HOME", "/home/u", "", QStringLiteral("/home/u/.local/share")},
        {"no XDG_DATA_HOME", "/home/u", std::nullopt, QStringLiteral("/home/u/.local/share")},
        {"HOME unset: the account's home", std::nullopt, std::nullopt, QString()},
        {"HOME relative: the account's home", "home", std::nullopt, QString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Both guards end with each pass of the loop, so every row starts from the environment the
        // test was run with.
        Environment home("HOME", r.home);
        Environment data("XDG_DATA_HOME", r.dataHome);
        const AppPaths paths = xdgAppPaths();
        const QString expected =
            r.expected.isEmpty() ? accountHome() + QStringLiteral("/.local/share") : r.expected;
        EXPECT_EQ(paths.applicationSupport.toStdString(), expected.toStdString());
        // Holds for every row, so a relative HOME must not reach the documents path either.
        EXPECT_TRUE(QDir::isAbsolutePath(paths.documents)) << paths.documents.toStdString();
        EXPECT_FALSE(paths.documents.startsWith(QStringLiteral("//")));
    }
}
