// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SessionBusService.h"

#include "platform/Timers.h"

#include <QDBusMessage>

#include <chrono>

namespace kelpling {

// Offers the values from the given functions on D-Bus and announces their changes. The adaptor
// made here is a child of the service, which owns it and through which QtDBus finds the interface.
// Until publish() succeeds, m_bus is an unconnected placeholder, so changed() does nothing. After
// that, changed() starts a one-second wait, and sendChanges() compares fresh values with those in
// m_sent.
SessionBusService::SessionBusService(SessionBusSources sources, Timers& timers, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_timers(timers),
      m_bus(QStringLiteral("none")) {
    new SessionBusAdaptor(this);
}

bool SessionBusService::publish(QDBusConnection bus, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!bus.isConnected())
        return fail(QStringLiteral("no session bus"));
    // The object is exported before the name is taken, so a client that sees the name appear finds
    // the object there.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors))
        return fail(QStringLiteral("cannot export %1").arg(kObjectPath));
    // Without the name the export is undone, so a failed call leaves nothing on the bus.
    if (!bus.registerService(kServiceName)) {
        bus.unregisterObject(kObjectPath);
        return fail(bus.lastError().message());
    }
    m_bus = bus;
    // Values at publishing count as already sent; the first signal carries only what differs from
    // them.
    m_sent = propertyValues();
    return true;
}

// All six readers must be set, since calling an empty std::function throws. The keys must match
// the adaptor's property names.
QVariantMap SessionBusService::propertyValues() const {
    return {{QStringLiteral("Keystrokes"), QVariant::fromValue(m_sources.keystrokes())},
            {QStringLiteral("MouseDistance"), QVariant::fromValue(m_sources.mouseDistance())},
            {QStringLiteral("ScrollLaps"), QVariant::fromValue(m_sources.scrollLaps())},
            {QStringLiteral("MouseClicks"), QVariant::fromValue(m_sources.mouseClicks())},
            {QStringLiteral("ActiveMinutes"), QVariant::fromValue(m_sources.activeMinutes())},
            {QStringLiteral("RestDue"), QVariant::fromValue(m_sources.restDue())}};
}

// Calls during the wait add nothing, and none is lost, because the values are read when it ends.
void SessionBusService::changed() {
    if (m_pending || !m_bus.isConnected())
        return;
    m_pending = true;
    m_timers.after(std::chrono::seconds(1), this, [this] { sendChanges(); });
}

void SessionBusService::sendChanges() {
    // Cleared before reading, so a later change starts a new wait even when this round sends
    // nothing.
    m_pending = false;
    const QVariantMap now = propertyValues();
    QVariantMap changes;
    // If Keystrokes went from 100 to 103 and the rest stayed, only Keystrokes is sent. A value
    // that changed and came back is not sent.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_sent.value(it.key()) != *it)
            changes.insert(it.key(), *it);
    if (changes.isEmpty())
        return;
    m_sent = now;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The last argument lists properties changed without a value; it is empty because each change
    // carries its value.
    signal << kInterface << changes << QStringList();
    m_bus.send(signal);
}

SessionBusAdaptor::SessionBusAdaptor(SessionBusService* service)
    : QDBusAbstractAdaptor(service), m_service(service) {}

void SessionBusAdaptor::ShowProfileCenter() {
    if (m_service->sources().showProfileCenter)
        m_service->sources().showProfileCenter();
}

void SessionBusAdaptor::SnoozeRest(uint minutes) {
    if (m_service->sources().snoozeRest)
        m_service->sources().snoozeRest(minutes);
}

} // namespace kelpling
