// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/LogindSessionWatcher.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace kelpling {
namespace {

// Finds the session's object path with two blocking calls, subscribes to its property changes and
// then reads the current state. Both the full read and the later signals end in take(), which
// updates the two flags and emits only when the combined answer flips. If a step of the lookup
// fails, the constructor returns with m_path empty and the flags at their defaults, so the session
// counts as in use.
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// logind answers at once; a hung one must not hold up the start.
constexpr int kTimeoutMs = 1000;

} // namespace

LogindSessionWatcher::LogindSessionWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {
    if (!m_bus.isConnected())
        return;
    // "auto" is the caller's session, or the user's graphical one; its changes are signalled on
    // the session's own path.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/login1/session/auto"), kProperties,
        QStringLiteral("Get"));
    get << kSession << QStringLiteral("Id");
    const QDBusMessage id = m_bus.call(get, QDBus::Block, kTimeoutMs);
    if (id.type() != QDBusMessage::ReplyMessage || id.arguments().isEmpty())
        return;
    QDBusMessage find = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSession"));
    // Properties.Get wraps its result in a variant, which is unwrapped here to give GetSession a
    // plain string.
    find << id.arguments().constFirst().value<QDBusVariant>().variant().toString();
    const QDBusMessage path = m_bus.call(find, QDBus::Block, kTimeoutMs);
    if (path.type() != QDBusMessage::ReplyMessage || path.arguments().isEmpty())
        return;
    m_path = path.arguments().constFirst().value<QDBusObjectPath>().path();
    if (m_path.isEmpty())
        return;
    // Subscribed before the first read: a change that fell between a read and a later subscription
    // would go unnoticed.
    m_bus.connect(kService, m_path, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // Nobody can be connected to inUseChanged() yet, so the owner has to ask inUse() for the first
    // state.
    readAll();
}

void LogindSessionWatcher::readAll() {
    QDBusMessage getAll =
        QDBusMessage::createMethodCall(kService, m_path, kProperties, QStringLiteral("GetAll"));
    getAll << kSession;
    const QDBusMessage reply = m_bus.call(getAll, QDBus::Block, kTimeoutMs);
    // An error or a timeout leaves the flags as they were.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        take(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
}

void LogindSessionWatcher::take(const QVariantMap& properties) {
    // A property missing from the map keeps its last value. Locking an active session emits false
    // once; switching away from it after that changes m_active but emits nothing, as inUse() is
    // false already.
    const bool before = inUse();
    if (const auto it = properties.constFind(QStringLiteral("Active")); it != properties.cend())
        m_active = it->toBool();
    if (const auto it = properties.constFind(QStringLiteral("LockedHint")); it != properties.cend())
        m_locked = it->toBool();
    if (inUse() != before)
        Q_EMIT inUseChanged(inUse());
}

void LogindSessionWatcher::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                             const QStringList& invalidated) {
    if (interface != kSession)
        return;
    // An invalidated property is named without its new value, so the whole set is fetched again.
    if (invalidated.contains(QStringLiteral("Active")) ||
        invalidated.contains(QStringLiteral("LockedHint")))
        readAll();
    else
        take(changed);
}

} // namespace kelpling
