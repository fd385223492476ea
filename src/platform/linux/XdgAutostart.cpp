// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/XdgAutostart.h"

#include "base/FileSystem.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

namespace kelpling {

// Writes and removes the desktop entry that starts the program at login. Registering checks the
// executable path, creates the folder, then replaces the entry file with freshly built text, in
// which the path has passed through the quoting function here. Unregistering deletes that same
// file. Both derive its location from the stored folder, so they agree on the name.
QString quoteExecArgument(const QString& argument) {
    // Inside double quotes, the characters ", `, $ and \ are escaped with a backslash;
    // in a desktop file's string value the backslash itself is then escaped again, and a
    // literal percent sign is written twice.
    QString quoted;
    for (const QChar c : argument) {
        // The two backslashes go in before the character itself, so a$b becomes a\\$b in the file.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QStringLiteral("\\\\");
        // Both percent signs are written here, so the append below must be skipped: 50% gives
        // 50%%.
        if (c == u'%') {
            quoted += QStringLiteral("%%");
            continue;
        }
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

XdgAutostart::XdgAutostart(QString autostartFolder, QString executablePath)
    : m_folder(std::move(autostartFolder)), m_executable(std::move(executablePath)) {}

XdgAutostart XdgAutostart::standard() {
    // The application object must exist by now, since applicationFilePath() is empty without one
    // and registerItem() then refuses.
    return XdgAutostart(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                            QStringLiteral("/autostart"),
                        QCoreApplication::applicationFilePath());
}

QString XdgAutostart::entryPath() const {
    return m_folder + QStringLiteral("/kelpling.desktop");
}

QByteArray XdgAutostart::entryContents() const {
    // A further arg() call chained after this one would also search the inserted path for place
    // markers.
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Kelpling\n"
                                  "Comment=A small desktop companion that counts your activity\n"
                                  "Exec=%1\n"
                                  "Icon=kelpling\n"
                                  "Terminal=false\n"
                                  "X-GNOME-Autostart-enabled=true\n")
                       .arg(quoteExecArgument(m_executable));
    return text.toUtf8();
}

bool XdgAutostart::registerItem(QString* error) {
    // Tested before the disk is touched, so an unknown path leaves an existing entry as it was.
    if (m_executable.isEmpty()) {
        if (error)
            *error = QStringLiteral("The program's own path is unknown");
        return false;
    }
    if (!fs::makePath(m_folder)) {
        if (error)
            *error = QStringLiteral("Cannot create \"%1\"").arg(m_folder);
        return false;
    }
    return fs::writeFileReplacing(entryPath(), entryContents(), fs::Durability::Durable, error);
}

bool XdgAutostart::unregisterItem(QString* error) {
    // An entry that is already gone counts as success, so this can be called repeatedly.
    if (!fs::exists(entryPath()))
        return true;
    QFile file(entryPath());
    if (file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace kelpling
