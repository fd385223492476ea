// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/ServiceSettings.h"

#include "base/UserDefaults.h"

namespace kelpling {
namespace {
QString configured(const UserDefaults& defaults, const QString& key, const char* builtIn) {
    const QVariant v = defaults.value(key);
    if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
        return v.toString();
    // Several values ("a, b" reads as a list): not one address. Handed on as written, so it
    // is reported as the invalid address it is, never replaced by the built-in one.
    if (v.typeId() == QMetaType::QStringList && !v.toStringList().isEmpty())
        return v.toStringList().join(QStringLiteral(", "));
    return QString::fromUtf8(builtIn);
}
} // namespace

QString ServiceSettings::builtInUpdateEndpoint() {
    return QStringLiteral(KELPLING_UPDATE_ENDPOINT);
}

QString ServiceSettings::builtInAnalyticsEndpoint() {
    return QStringLiteral(KELPLING_ANALYTICS_ENDPOINT);
}

QString ServiceSettings::builtInFeedbackAddress() {
    return QStringLiteral(KELPLING_FEEDBACK_ADDRESS);
}

QString ServiceSettings::updateEndpoint(const UserDefaults& defaults) {
    return configured(defaults, updateEndpointKey, KELPLING_UPDATE_ENDPOINT);
}

QString ServiceSettings::analyticsEndpoint(const UserDefaults& defaults) {
    return configured(defaults, analyticsEndpointKey, KELPLING_ANALYTICS_ENDPOINT);
}

QString ServiceSettings::feedbackAddress(const UserDefaults& defaults) {
    return configured(defaults, feedbackAddressKey, KELPLING_FEEDBACK_ADDRESS);
}

std::optional<QUrl> parseWebURL(const QString& text) {
    // Strict parsing rejects blanks and other characters a URL cannot hold, which the
    // tolerant default would quietly repair.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

} // namespace kelpling
