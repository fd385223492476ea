// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/SystemProxySettings.h"

namespace kelpling {

// The HTTP proxy as Linux programs learn it: the http_proxy variable of the environment
// (HTTP_PROXY when the lower-case one is unset or empty), for example
// "http://proxy.example:3128" or "proxy.example:3128". Always available: without a proxy
// the map says HTTPEnable 0. Only the host and port are taken; credentials in the address
// are never read.
class EnvironmentProxySettings final : public SystemProxySettings {
public:
    std::optional<QVariantMap> read() const override;

    // The map for one proxy variable's value (empty: no proxy).
    static QVariantMap fromProxyVariable(const QString& value);
};

} // namespace kelpling
