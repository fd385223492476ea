// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

namespace kelpling {

// The user defaults: typed key/value settings kept across runs (QSettings underneath).
class UserDefaults {
public:
    // The standard defaults: organization and application "Kelpling", native format
    // ($XDG_CONFIG_HOME/Kelpling/Kelpling.conf on Linux).
    UserDefaults();
    // Defaults kept in an INI file at the given path (tests, tools).
    explicit UserDefaults(const QString& iniFilePath);

    bool contains(const QString& key) const;
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool boolValue(const QString& key, bool fallback = false) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();
    QString fileName() const;

    // Whether the settings file could not be read at start (a format error: Qt's reader
    // then drops every key). The file was moved aside, the keys it plainly held were
    // carried over, and choices such as the heartbeat's opt-out are not to be taken as
    // given while this is true.
    bool wasDamaged() const { return m_damaged; }
    // Where the damaged file was moved; empty when none was.
    QString damagedFileKeptAs() const { return m_keptAs; }

private:
    // Checks the file just opened; on a format error keeps it aside and starts afresh.
    void recoverFromDamage();

    std::unique_ptr<QSettings> m_settings;
    bool m_damaged = false;
    QString m_keptAs;
};

} // namespace kelpling
