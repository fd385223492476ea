/*
 * Wraps one QSettings object, opened under a fixed organization and application name or on a given
 * INI file. The methods pass straight through to it, except boolValue(), which interprets stored
 * text itself.
 */
#include "platform/UserDefaults.h"

namespace kelpling {

UserDefaults::UserDefaults()
    : m_settings(
          std::make_unique<QSettings>(QStringLiteral("Kelpling"), QStringLiteral("Kelpling"))) {}

UserDefaults::UserDefaults(const QString& iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {}

bool UserDefaults::contains(const QString& key) const {
    return m_settings->contains(key);
}

QVariant UserDefaults::value(const QString& key, const QVariant& fallback) const {
    return m_settings->value(key, fallback);
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const {
    // Read without the fallback, so an invalid variant means the key is missing. A stored string
    // is true only as "true" in any letter case or as "1"; "yes" gives false, though QVariant's
    // own conversion would make it true.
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
