// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kelpling {

// Whether this user's session is in use: active (not switched away from) and not locked, as
// logind tells it (the session's Active and LockedHint properties on the system bus, followed
// through PropertiesChanged). Without logind, or outside a session, it is always in use.
class LogindSessionWatcher : public QObject {
    Q_OBJECT
public:
    explicit LogindSessionWatcher(QDBusConnection bus = QDBusConnection::systemBus(),
                                  QObject* parent = nullptr);
    bool inUse() const { return m_active && !m_locked; }
    bool isConnected() const { return !m_path.isEmpty(); }

Q_SIGNALS:
    void inUseChanged(bool inUse);

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    void readAll();
    void take(const QVariantMap& properties);

    QDBusConnection m_bus;
    QString m_path;
    bool m_active = true;
    bool m_locked = false;
};

} // namespace kelpling
