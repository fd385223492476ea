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

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace kelpling
