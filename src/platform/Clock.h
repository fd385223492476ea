// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>

namespace kelpling {

// The one source of the current time. Everything that reads the time takes a Clock,
// so tests can cross midnight or 24 hours without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch.
    virtual qint64 nowMSecs() const = 0;
    // The current time in the local time zone.
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMSecs()); }
};

} // namespace kelpling
