// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/LoginItem.h"

namespace kelpling {

// An XDG autostart entry ($XDG_CONFIG_HOME/autostart/kelpling.desktop) that starts the
// given executable at login. Written through a temporary file and renamed into place.
class XdgAutostart final : public LoginItem {
public:
    XdgAutostart(QString autostartFolder, QString executablePath);
    // The standard folder and this process's executable.
    static XdgAutostart standard();

    bool registerItem(QString* error = nullptr) override;
    bool unregisterItem(QString* error = nullptr) override;

    QString entryPath() const;
    // The entry's text; the path is quoted as the desktop-entry format requires.
    QByteArray entryContents() const;

private:
    QString m_folder;
    QString m_executable;
};

// Quotes an argument for the Exec key of a desktop entry.
QString quoteExecArgument(const QString& argument);

} // namespace kelpling
