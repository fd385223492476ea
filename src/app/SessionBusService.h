// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace kelpling {

class Timers;

// What the session bus interface reads and does.
struct SessionBusSources {
    std::function<qulonglong()> keystrokes;
    std::function<double()> mouseDistance; // points
    std::function<qulonglong()> scrollLaps;
    std::function<qulonglong()> mouseClicks;
    std::function<uint()> activeMinutes; // the current stretch
    std::function<bool()> restDue;
    std::function<void()> showProfileCenter;
    std::function<void(uint)> snoozeRest; // minutes
};

// Today's counts for panels and scripts while Kelpling runs: on the session bus the name
// "app.kelpling.Kelpling", the object "/app/kelpling/Kelpling", the interface
// "app.kelpling.Kelpling1" with read-only properties Keystrokes (t), MouseDistance (d),
// ScrollLaps (t), MouseClicks (t), ActiveMinutes (u) and RestDue (b), and the methods
// ShowProfileCenter() and SnoozeRest(u). changed() sends PropertiesChanged for what differs
// from the last values sent, at most once a second; no timer runs while nothing changes.
class SessionBusService : public QObject {
    Q_OBJECT
public:
    static inline const QString kServiceName = QStringLiteral("app.kelpling.Kelpling");
    static inline const QString kObjectPath = QStringLiteral("/app/kelpling/Kelpling");
    static inline const QString kInterface = QStringLiteral("app.kelpling.Kelpling1");

    SessionBusService(SessionBusSources sources, Timers& timers, QObject* parent = nullptr);

    // Exports the object and takes the name; false with `error` when either fails (another
    // copy on another display holds the name, no session bus).
    bool publish(QDBusConnection bus, QString* error = nullptr);

    // Something the properties read may have changed.
    void changed();

    const SessionBusSources& sources() const { return m_sources; }

private:
    QVariantMap propertyValues() const;
    void sendChanges();

    SessionBusSources m_sources;
    Timers& m_timers;
    QDBusConnection m_bus;
    QVariantMap m_sent;
    bool m_pending = false;
};

// The interface as QtDBus exports it; reads and calls go to the service's sources.
class SessionBusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.kelpling.Kelpling1")
    Q_PROPERTY(qulonglong Keystrokes READ keystrokes)
    Q_PROPERTY(double MouseDistance READ mouseDistance)
    Q_PROPERTY(qulonglong ScrollLaps READ scrollLaps)
    Q_PROPERTY(qulonglong MouseClicks READ mouseClicks)
    Q_PROPERTY(uint ActiveMinutes READ activeMinutes)
    Q_PROPERTY(bool RestDue READ restDue)
public:
    explicit SessionBusAdaptor(SessionBusService* service);

    qulonglong keystrokes() const { return m_service->sources().keystrokes(); }
    double mouseDistance() const { return m_service->sources().mouseDistance(); }
    qulonglong scrollLaps() const { return m_service->sources().scrollLaps(); }
    qulonglong mouseClicks() const { return m_service->sources().mouseClicks(); }
    uint activeMinutes() const { return m_service->sources().activeMinutes(); }
    bool restDue() const { return m_service->sources().restDue(); }

public Q_SLOTS:
    void ShowProfileCenter();
    void SnoozeRest(uint minutes);

private:
    SessionBusService* m_service;
};

} // namespace kelpling
