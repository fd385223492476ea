// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace kelpling {

namespace notifications {
// Posted on the workspace centre when the machine wakes from sleep.
inline const QString kDidWake = QStringLiteral("didWake");
// Posted on the default centre when the local calendar day changes.
inline const QString kCalendarDayChanged = QStringLiteral("calendarDayChanged");
// The rest reminders' settings were changed in the settings tab.
inline const QString kRestSettingsChanged = QStringLiteral("restSettingsChanged");
} // namespace notifications

// Named notifications with an optional object. Observers connect to `posted` with a
// context object (which makes the observation weak) and filter by name.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void post(const QString& name, const QVariant& object = {});
    // Posts from the event loop of this centre's thread, after the caller returns.
    void postAsync(const QString& name, const QVariant& object = {});

    // Calls `handler` for every notification of that name until `context` is destroyed.
    QMetaObject::Connection observe(const QString& name, const QObject* context,
                                    std::function<void(const QVariant&)> handler);

Q_SIGNALS:
    void posted(const QString& name, const QVariant& object);
};

} // namespace kelpling
