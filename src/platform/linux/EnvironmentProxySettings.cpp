// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/EnvironmentProxySettings.h"

#include <QUrl>

namespace kelpling {

std::optional<QVariantMap> EnvironmentProxySettings::read() const {
    QString value = qEnvironmentVariable("http_proxy");
    if (value.trimmed().isEmpty())
        value = qEnvironmentVariable("HTTP_PROXY");
    return fromProxyVariable(value);
}

QVariantMap EnvironmentProxySettings::fromProxyVariable(const QString& value) {
    const QString text = value.trimmed();
    if (text.isEmpty())
        return {{proxykeys::kHTTPEnable, 0}};

    // A bare "host:port" is common; give it a scheme so that QUrl reads the host.
    const QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text);
    // Any non-blank text counts as an enabled proxy, even when no host can be read from it; the
    // host key is then left out.
    QVariantMap settings{{proxykeys::kHTTPEnable, 1}};
    if (url.isValid() && !url.host().isEmpty())
        settings.insert(proxykeys::kHTTPProxy, url.host());
    // QUrl gives -1 when the address names no port, so the key is left out and no default is
    // filled in.
    if (url.isValid() && url.port() > 0)
        settings.insert(proxykeys::kHTTPPort, url.port());
    return settings;
}

} // namespace kelpling
