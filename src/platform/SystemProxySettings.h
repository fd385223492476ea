// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace kelpling {

// Keys of the proxy settings map (the names macOS uses for its system proxy table).
namespace proxykeys {
inline const QString kHTTPEnable = QStringLiteral("HTTPEnable"); // integer, 1 when a proxy is set
inline const QString kHTTPProxy = QStringLiteral("HTTPProxy");   // host name, string
inline const QString kHTTPPort = QStringLiteral("HTTPPort");     // port, integer
} // namespace proxykeys

// Reads the system's HTTP proxy settings. The program never sends anything through them;
// they are only reported in the log.
class SystemProxySettings {
public:
    virtual ~SystemProxySettings() = default;
    // The settings as a key/value map, or nullopt when they cannot be read.
    virtual std::optional<QVariantMap> read() const = 0;
};

} // namespace kelpling
