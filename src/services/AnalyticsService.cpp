// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/AnalyticsService.h"

#include "base/Log.h"
#include "base/SettingsCheck.h"
#include "base/UserDefaults.h"
#include "platform/Clock.h"
#include "services/ServiceSettings.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUuid>

namespace kelpling {
namespace {

// Posts one small JSON heartbeat and remembers, in the user defaults, the last day on which the
// collector accepted one. trackDAUIfNeeded() passes a series of gates, builds the body and hands
// it to an HttpSession; the reply returns through the event loop to handleHeartbeatResponse(), the
// one place that writes the day key. A failed attempt therefore leaves the day open, and the next
// call tries again. The opt-out switch, the installation identifier and the last accepted day live
// in the user defaults, so they carry over between runs.
void logAnalytics(const QString& text) {
    logDebug(lcServices, QStringLiteral("🚀 [Analytics] ") + text);
}

// Tests the stored type, not whether a conversion would work: the string "8080", a double or a
// bool all give false.
bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A missing value or one of another type prints as 0, so the log line keeps its shape.
QString integerText(const QVariant& v) {
    return QString::number(isInteger(v) ? v.toLongLong() : 0);
}

// The value under `key` when it is a string, else nullopt.
std::optional<QString> stringValue(const UserDefaults& defaults, const QString& key) {
    // The type is tested before converting because QVariant::toString() would also turn a number
    // or a bool into text.
    const QVariant v = defaults.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

} // namespace

#if defined(Q_OS_MACOS)
const QString AnalyticsService::platformName = QStringLiteral("macos");
#else
const QString AnalyticsService::platformName = QStringLiteral("linux");
#endif

// Only the addresses of `bundle` and `proxy` are kept, so both must outlive the service. The
// endpoint is resolved once here; a setting changed later has no effect on this instance.
AnalyticsService::AnalyticsService(const Platform& platform, const BundleInfo& bundle,
                                   const SystemProxySettings& proxy, QObject* parent)
    : QObject(parent), m_platform(platform), m_bundle(&bundle), m_proxy(&proxy) {
    const QString configured = ServiceSettings::analyticsEndpoint(*m_platform.defaults);
    m_endpoint = parseWebURL(configured);
    if (!m_endpoint)
        logWarning(lcServices,
                   QStringLiteral("🔴 [Analytics] endpoint is not an http or https URL, heartbeats "
                                  "are off: ") +
                       outsideText(configured));
}

AnalyticsService::~AnalyticsService() = default;

QString AnalyticsService::currentDayKey() const {
    // QDateTime formats with the C locale: Gregorian calendar, ASCII digits.
    return m_platform.clock->now().toString(QStringLiteral("yyyy-MM-dd"));
}

// The 32 hash bytes become 64 hex digits, which are ASCII, so fromLatin1() loses nothing. The same
// identifier gives the same hash each time, which is what lets repeated heartbeats count as one
// installation.
QString AnalyticsService::deviceHash(const QString& installID) {
    return QString::fromLatin1(
        QCryptographicHash::hash(installID.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// An empty or non-string stored value counts as missing and is replaced. A new identifier means a
// new device hash, so the installation then counts as another device; keep the key and the text
// format stable.
QString AnalyticsService::getOrCreateInstallID() {
    UserDefaults& defaults = *m_platform.defaults;
    if (const auto existing = stringValue(defaults, installIDKey); existing && !existing->isEmpty())
        return *existing;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    defaults.setValue(installIDKey, id);
    return id;
}

// Made at the first send, so a service whose heartbeat is off or already accepted creates no
// session. Timeouts are passed with each send, not stored in the session.
HttpSession& AnalyticsService::analyticsSession() {
    if (!m_session)
        m_session = std::make_unique<HttpSession>(m_platform.paths.fetchHelper);
    return *m_session;
}

void AnalyticsService::trackDAUIfNeeded() {
    UserDefaults& defaults = *m_platform.defaults;
    logAnalytics(QStringLiteral("trackDAUIfNeeded() called"));
    // A settings file that could not be read must never turn an opt-out into an opt-in.
    if (defaults.wasDamaged()) {
        logAnalytics(QStringLiteral("settings could not be read at start, skip heartbeat"));
        return;
    }
    // Writes the default only when the key is absent; a stored false is left alone and stops the
    // heartbeat just below.
    if (!defaults.contains(analyticsEnabledKey)) {
        defaults.setValue(analyticsEnabledKey, true);
        logAnalytics(QStringLiteral("analytics_enabled was nil, default -> true"));
    }
    if (!settings::flag(defaults, analyticsEnabledKey, true).value) {
        logAnalytics(QStringLiteral("analytics disabled, skip heartbeat"));
        return;
    }
    // Read once and carried along to the reply, so the day marked is the day of sending. A
    // heartbeat sent at 23:59:58 on 2026-03-07 and answered after midnight stores "2026-03-07",
    // and the first call on the 8th sends again.
    const QString today = currentDayKey();
    // A missing or non-string day is nullopt, which equals no string, so the first run goes on.
    // The test is equality, not order: a stored day later than today does not hold the heartbeat
    // back.
    if (stringValue(defaults, lastHeartbeatDayKey) == today) {
        logAnalytics(QStringLiteral("heartbeat already sent today (%1), skip").arg(today));
        return;
    }
    if (!m_endpoint)
        return; // reported when the service was made; nothing is sent, no identifier made

    const QString installID = getOrCreateInstallID();
    const QVariant version = m_bundle->value(bundlekeys::kShortVersion);
    // QJsonObject keeps its keys sorted, so the body starts with app_version whatever the order
    // here. A version that is absent or not a string is sent as "unknown".
    const QJsonObject payload{
        {QStringLiteral("event_name"), eventName},
        {QStringLiteral("device_hash"), deviceHash(installID)},
        {QStringLiteral("app_version"),
         version.typeId() == QMetaType::QString ? version.toString() : QStringLiteral("unknown")},
        {QStringLiteral("platform"), platformName},
        {QStringLiteral("source"), source},
    };

    // Serialising a JSON object of strings cannot fail.
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    // Dereferencing the endpoint relies on the check above, which has already returned when there
    // is none.
    const HttpRequest request{*m_endpoint, "POST", "application/json", body};

    logAnalytics(QStringLiteral("about to send heartbeat"));
    logAnalytics(QStringLiteral("endpoint: ") + m_endpoint->toString(QUrl::FullyEncoded));
    logAnalytics(QStringLiteral("payload: ") + (QByteArrayView(body).isValidUtf8()
                                                    ? QString::fromUtf8(body)
                                                    : QStringLiteral("<invalid body>")));
    // For diagnosis only: nothing read there changes the request.
    logProxySettings();
    logAnalytics(QStringLiteral("using dedicated direct session (proxy disabled)"));

    logAnalytics(QStringLiteral("URLSession task created, calling .resume() now"));
    // The session runs its completion even after this service is destroyed. The QPointer is null
    // by then, so the reply is dropped and the day stays unmarked.
    analyticsSession().send(request, m_timeouts,
                            [self = QPointer<AnalyticsService>(this), today](const HttpResult& r) {
                                if (self)
                                    self->handleHeartbeatResponse(r, today);
                            });
    logAnalytics(QStringLiteral(".resume() called"));
}

void AnalyticsService::logProxySettings() const {
    const std::optional<QVariantMap> settings = m_proxy->read();
    if (!settings) {
        logAnalytics(QStringLiteral("system proxy settings unavailable"));
        return;
    }
    // QVariantMap::value() gives an invalid QVariant for a missing key, so an absent host prints
    // as "-" and absent numbers as 0.
    const QVariant host = settings->value(proxykeys::kHTTPProxy);
    // One arg() call with three strings fills the places in a single pass, so a "%3" inside the
    // host text is not replaced by the port.
    logAnalytics(
        QStringLiteral("system proxy enabled: %1, host: %2, port: %3")
            .arg(integerText(settings->value(proxykeys::kHTTPEnable)),
                 host.typeId() == QMetaType::QString ? host.toString() : QStringLiteral("-"),
                 integerText(settings->value(proxykeys::kHTTPPort))));
}

// `dayKey` is the day of sending, not the current one. Each path but a 2xx status leaves the
// stored day untouched, and nothing is retried from here.
void AnalyticsService::handleHeartbeatResponse(const HttpResult& result, const QString& dayKey) {
    switch (result.kind) {
    case HttpResult::Kind::TransportError:
        logAnalytics(QStringLiteral("request failed: ") + result.errorDescription);
        return;
    case HttpResult::Kind::NotHttp:
        logAnalytics(QStringLiteral("no HTTPURLResponse"));
        return;
    case HttpResult::Kind::Http:
        break;
    }
    // A missing body and one that is not valid UTF-8 both log as "<empty>". The text is for the
    // log only and has no say in success.
    const QString bodyText = result.body && QByteArrayView(*result.body).isValidUtf8()
                                 ? QString::fromUtf8(*result.body)
                                 : QStringLiteral("<empty>");
    logAnalytics(QStringLiteral("response status: %1").arg(result.status));
    logAnalytics(QStringLiteral("response body: ") + bodyText);
    // The status alone decides: 204 without a body marks the day, 302 or 500 does not.
    if (result.status >= 200 && result.status <= 299) {
        m_platform.defaults->setValue(lastHeartbeatDayKey, dayKey);
        logAnalytics(QStringLiteral("heartbeat success, saved lastHeartbeatDay=") + dayKey);
    } else {
        logAnalytics(QStringLiteral("non-2xx response, heartbeat not marked as sent"));
    }
}

} // namespace kelpling
