// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/BundleInfo.h"
#include "platform/Platform.h"
#include "platform/SystemProxySettings.h"
#include "services/HttpSession.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace kelpling {

// Sends at most one accepted heartbeat per calendar day to the event collector (POST of
// `endpoint`), so that daily active installations can be counted. The heartbeat holds
// exactly five members: the event name, a SHA-256 hash of a random installation
// identifier, the program's version, the platform and the source. Nothing about the user
// or their activity. On unless "analytics_enabled" is false.
class AnalyticsService : public QObject {
    Q_OBJECT
public:
    static inline const QString installIDKey = QStringLiteral("analytics_install_id");
    static inline const QString lastHeartbeatDayKey =
        QStringLiteral("analytics_last_heartbeat_day");
    static inline const QString analyticsEnabledKey = QStringLiteral("analytics_enabled");

    static inline const QString eventName = QStringLiteral("app_heartbeat");
    static inline const QString source = QStringLiteral("direct_download");
    // The platform the program was built for: "macos" or "linux".
    static const QString platformName;

    // Reads the endpoint setting; one that is not an http or https URL is logged here and
    // heartbeats are then never sent.
    AnalyticsService(const Platform& platform, const BundleInfo& bundle,
                     const SystemProxySettings& proxy, QObject* parent = nullptr);
    ~AnalyticsService() override;

    // Sends today's heartbeat unless it is off or already accepted today. Returns at once;
    // the outcome only goes to the log. Main thread.
    void trackDAUIfNeeded();

    // Today's day key, "yyyy-MM-dd" in the local time zone.
    QString currentDayKey() const;
    // Lower-case hex SHA-256 of the identifier's UTF-8 bytes.
    static QString deviceHash(const QString& installID);

    // The collector's address; nullopt when the setting is not a usable URL.
    const std::optional<QUrl>& endpoint() const { return m_endpoint; }

    // 5 s unless changed (tests shorten it).
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeouts.request = timeout; }

private:
    QString getOrCreateInstallID();
    void handleHeartbeatResponse(const HttpResult& result, const QString& dayKey);
    void logProxySettings() const;
    HttpSession& analyticsSession();

    Platform m_platform;
    const BundleInfo* m_bundle;
    const SystemProxySettings* m_proxy;
    std::optional<QUrl> m_endpoint;
    NetworkTimeouts m_timeouts{std::chrono::seconds(5), std::chrono::milliseconds(0)};
    std::unique_ptr<HttpSession> m_session; // created on first use
};

} // namespace kelpling
