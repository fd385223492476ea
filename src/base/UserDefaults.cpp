// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/UserDefaults.h"

#include "base/Log.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace kelpling {
namespace {

// The keys worth carrying over from a damaged file, read line by line as "key=value".
const char* const kCarriedKeys[] = {
    "analytics_enabled",
    "analytics_install_id",
    "analytics_last_heartbeat_day",
    "hasCompletedUnifiedMigration",
    "currentSkinId",
    "launchAtLogin",
    "updateEndpoint",
    "analyticsEndpoint",
    "feedbackAddress",
    "permissionHelpAddress",
    "inputServiceSocket",
    "syncFolder",
    "syncDeviceId",
};

} // namespace

UserDefaults::UserDefaults()
    : m_settings(
          std::make_unique<QSettings>(QStringLiteral("Kelpling"), QStringLiteral("Kelpling"))) {
    recoverFromDamage();
}

UserDefaults::UserDefaults(const QString& iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {
    recoverFromDamage();
}

void UserDefaults::recoverFromDamage() {
    // Qt parses the sections of a file only when their keys are first read, and only then
    // reports a format error: read them all now.
    (void)m_settings->allKeys();
    if (m_settings->status() != QSettings::FormatError)
        return;
    m_damaged = true;
    const QString path = m_settings->fileName();
    const QSettings::Format format = m_settings->format();
    m_settings.reset();
    QByteArray text;
    if (QFile damaged(path); damaged.open(QIODevice::ReadOnly))
        text = damaged.read(1024 * 1024);
    // Kept, as an unreadable history file is: never written over.
    const QString aside =
        path + QStringLiteral(".corrupt-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    if (!QFile::exists(aside) && QFile::rename(path, aside))
        m_keptAs = aside;
    logWarning(lcServices,
               QStringLiteral("🔴 [Settings] the settings file could not be read: ") + path +
                   (m_keptAs.isEmpty() ? QStringLiteral(" (it could not be moved aside)")
                                       : QStringLiteral(" (kept as ") + m_keptAs + u')'));
    m_settings = std::make_unique<QSettings>(path, format);
    if (m_keptAs.isEmpty())
        return; // still in place: nothing is written over it
    // What the file plainly says, key by key.
    static const QRegularExpression pair(
        QStringLiteral("^\\s*([A-Za-z0-9_.-]+)\\s*=\\s*(.*?)\\s*$"));
    for (const QString& line : QString::fromUtf8(text).split(u'\n')) {
        const QRegularExpressionMatch m = pair.match(line);
        if (!m.hasMatch())
            continue;
        QString value = m.captured(2);
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        const QString key = m.captured(1);
        const bool carried =
            std::any_of(std::begin(kCarriedKeys), std::end(kCarriedKeys),
                        [&](const char* known) { return key == QLatin1String(known); });
        if (carried)
            m_settings->setValue(key, value);
    }
    m_settings->sync();
}

bool UserDefaults::contains(const QString& key) const {
    return m_settings->contains(key);
}

QVariant UserDefaults::value(const QString& key, const QVariant& fallback) const {
    return m_settings->value(key, fallback);
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const {
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return fallback;
    // INI storage turns booleans into the strings "true"/"false".
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
               v.toString() == QLatin1String("1");
    return v.toBool();
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
}

void UserDefaults::remove(const QString& key) {
    m_settings->remove(key);
}

void UserDefaults::sync() {
    m_settings->sync();
}

QString UserDefaults::fileName() const {
    return m_settings->fileName();
}

} // namespace kelpling
