// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/SessionBusService.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace kelpling::test {

// Keeps the PropertiesChanged signals of Kelpling's interface a D-Bus connection receives.
class SessionBusListener : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> changes;

public Q_SLOTS:
    void changed(const QString& interface, const QVariantMap& values, const QStringList&) {
        if (interface == SessionBusService::kInterface)
            changes.append(values);
    }
};

} // namespace kelpling::test
