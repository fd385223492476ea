// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace kelpling {

class UserDefaults;

// Where the online services talk to. Each value has a build-time default (CMake cache
// variables KELPLING_UPDATE_ENDPOINT, KELPLING_ANALYTICS_ENDPOINT, KELPLING_FEEDBACK_ADDRESS)
// that a non-empty string under its user-defaults key replaces at run time.
struct ServiceSettings {
    static inline const QString updateEndpointKey = QStringLiteral("updateEndpoint");
    static inline const QString analyticsEndpointKey = QStringLiteral("analyticsEndpoint");
    static inline const QString feedbackAddressKey = QStringLiteral("feedbackAddress");

    static QString builtInUpdateEndpoint();
    static QString builtInAnalyticsEndpoint();
    static QString builtInFeedbackAddress();

    static QString updateEndpoint(const UserDefaults& defaults);
    static QString analyticsEndpoint(const UserDefaults& defaults);
    static QString feedbackAddress(const UserDefaults& defaults);
};

// `text` as an absolute http or https URL with a host, or nullopt. Every address the
// services send to or hand on passes through here, so no other scheme (file:, javascript:,
// a custom handler) ever gets through.
std::optional<QUrl> parseWebURL(const QString& text);

} // namespace kelpling
