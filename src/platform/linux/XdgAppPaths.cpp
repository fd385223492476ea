// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/XdgAppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace kelpling {
namespace {

bool usableHome() {
    const QString fromEnvironment = qEnvironmentVariable("HOME");
    return !fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment);
}

// The user's home: $HOME when it is an absolute path, else the account's own.
QString home() {
    if (usableHome())
        return QDir::cleanPath(qEnvironmentVariable("HOME"));
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir)
        return QFile::decodeName(account->pw_dir);
    return QDir::tempPath();
}

QString fetchHelperBesideProgram() {
    // The running program's folder, also before the application object exists.
    const QString program =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    const QString beside = program + QStringLiteral("/kelpling-fetch");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QDir::cleanPath(program + QStringLiteral("/../libexec/kelpling-fetch"));
}

} // namespace

AppPaths xdgAppPaths() {
    // The XDG rules: a relative $XDG_DATA_HOME or $XDG_CACHE_HOME is invalid and ignored.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = home() + QStringLiteral("/.local/share");
    // Qt takes a missing $HOME for "/": its answer is only used when $HOME is sound.
    QString documents = usableHome()
                            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            : QString();
    if (documents.isEmpty() || !QDir::isAbsolutePath(documents))
        documents = home() + QStringLiteral("/Documents");
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = home() + QStringLiteral("/.cache");
    return {QDir::cleanPath(data), QDir::cleanPath(documents), fetchHelperBesideProgram(),
            QDir::cleanPath(cache)};
}

} // namespace kelpling
