// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/UpdateService.h"

#include "base/Log.h"
#include "base/UserDefaults.h"
#include "platform/Clock.h"
#include "services/ServiceSettings.h"

#include <QPointer>
#include <QStringList>

#include <limits>

namespace kelpling {
namespace {

// Fetches the version document, compares its version with the running one and reports through the
// caller's completion. Both checks note the running version first, then go through
// fetchRemoteVersion(), which reduces transport, status and document problems to one result: a
// payload or a failure message. The automatic check drops the message and respects a stored
// remind-later date; the manual one passes the message on and ignores the date.
const QString kInvalidEndpoint = QStringLiteral("Invalid endpoint");

void logUpdate(const QString& text) {
    logDebug(lcServices, QStringLiteral("🚀 [Update] ") + text);
}

// One piece of a version as a number: an optional sign and ASCII digits that fit in 64
// bits; anything else is 0.
qint64 versionPiece(QStringView piece) {
    qsizetype i = 0;
    bool negative = false;
    if (!piece.isEmpty() && (piece[0] == u'+' || piece[0] == u'-')) {
        negative = piece[0] == u'-';
        i = 1;
    }
    // Reached for an empty piece and for a lone sign.
    if (i == piece.size())
        return 0;
    // The negative range reaches one further than the positive one, so "-9223372036854775808"
    // still fits.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        const quint64 digit = c - u'0';
        // Tested before multiplying, so the product cannot overflow. With the positive limit
        // 9223372036854775807 and magnitude 922337203685477580, a next digit 7 gives (limit - 7) /
        // 10 = 922337203685477580 and passes; 8 gives 922337203685477579 and the piece becomes 0.
        if (magnitude > (limit - digit) / 10)
            return 0;
        magnitude = magnitude * 10 + digit;
    }
    // Negates while still unsigned, where wrapping is defined; negating the lowest qint64 as a
    // signed value would overflow.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

} // namespace

// `bundle` is kept by address and must outlive the service. The endpoint is fixed here for the
// life of the instance.
UpdateService::UpdateService(const Platform& platform, const BundleInfo& bundle, QObject* parent)
    : QObject(parent), m_platform(platform), m_bundle(&bundle) {
    const QString configured = ServiceSettings::updateEndpoint(*m_platform.defaults);
    m_endpoint = parseWebURL(configured);
    if (!m_endpoint)
        logWarning(lcServices,
                   QStringLiteral("🔴 [Update] endpoint is not an http or https URL, update checks "
                                  "are off: ") +
                       outsideText(configured));
}

UpdateService::~UpdateService() = default;

QString UpdateService::currentVersion() const {
    const QVariant v = m_bundle->value(bundlekeys::kShortVersion);
    return v.typeId() == QMetaType::QString ? v.toString() : unknownVersion;
}

HttpSession& UpdateService::session() {
    if (!m_session)
        m_session = std::make_unique<HttpSession>(m_platform.paths.fetchHelper);
    return *m_session;
}

void UpdateService::fetchRemoteVersion(FetchCompletion completion) {
    if (!m_endpoint) {
        // Reported when the service was made; fail without sending.
        callOnMainThread([completion = std::move(completion)] {
            completion({std::nullopt, kInvalidEndpoint});
        });
        return;
    }
    const auto fail = [](const QString& logText, const QString& message) {
        logUpdate(logText);
        return FetchResult{std::nullopt, message};
    };
    // Captures nothing of the service, so a reply that arrives after its destruction can still be
    // judged. The log gets the error through outsideText(), the caller gets it as it came.
    const auto validate = [fail](const HttpResult& r) -> FetchResult {
        switch (r.kind) {
        case HttpResult::Kind::TransportError:
            return fail(QStringLiteral("request failed: ") + outsideText(r.errorDescription),
                        r.errorDescription);
        case HttpResult::Kind::NotHttp:
            return fail(QStringLiteral("invalid response"), QStringLiteral("Invalid response"));
        case HttpResult::Kind::Http:
            break;
        }
        // A 2xx status without a body fails as well, for example with "HTTP 204". Past this line
        // the body can be dereferenced.
        if (r.status < 200 || r.status > 299 || !r.body)
            return fail(QStringLiteral("non-2xx status: %1").arg(r.status),
                        QStringLiteral("HTTP %1").arg(r.status));
        VersionDocumentCheck document = validateVersionDocument(*r.body);
        if (!document.payload)
            return fail(document.logText, document.message);
        return {std::move(document.payload), {}};
    };
    session().send(HttpRequest{*m_endpoint, "GET", {}, {}}, m_timeouts,
                   [validate, completion = std::move(completion)](const HttpResult& r) {
                       completion(validate(r));
                   });
}

void UpdateService::checkForUpdate(UpdateCompletion completion) {
    const QString current = currentVersion();
    logUpdate(QStringLiteral("checkForUpdate() called, current=") + current);
    fetchRemoteVersion([self = QPointer<UpdateService>(this), current,
                        completion = std::move(completion)](const FetchResult& r) {
        // The remind-later test below needs the service's defaults and clock. If the service is
        // gone the answer is no update, but the completion still runs.
        if (!self || !r.payload) {
            completion(std::nullopt);
            return;
        }
        const RemoteResolvedPayload& payload = *r.payload;
        // The date is stored per version, so putting off 1.4 does not silence 1.5.
        if (self->isRemindLaterActive(payload.latestVersion)) {
            logUpdate(QStringLiteral("remind-later is active for ") +
                      outsideText(payload.latestVersion));
            completion(std::nullopt);
            return;
        }
        const bool newer = compareVersions(payload.latestVersion, current) == 1;
        logUpdate(QStringLiteral("latest=%1, shouldUpdate=%2")
                      .arg(outsideText(payload.latestVersion),
                           newer ? QStringLiteral("true") : QStringLiteral("false")));
        if (newer)
            completion(UpdateInfo{current, payload.latestVersion, payload.downloadURL});
        else
            completion(std::nullopt);
    });
}

void UpdateService::checkForUpdateManually(ManualCompletion completion) {
    const QString current = currentVersion();
    logUpdate(QStringLiteral("checkForUpdateManually() called, current=") + current);
    // Holds only the completion and the version: the result arrives even if the service
    // is gone by then.
    fetchRemoteVersion([current, completion = std::move(completion)](const FetchResult& r) {
        if (!r.payload) {
            completion(ManualCheckResult::failed(r.failureMessage));
            return;
        }
        // An equal or older version in the document both count as up to date.
        if (compareVersions(r.payload->latestVersion, current) == 1)
            completion(ManualCheckResult::updateAvailable(
                UpdateInfo{current, r.payload->latestVersion, r.payload->downloadURL}));
        else
            completion(ManualCheckResult::upToDate(current));
    });
}

// Missing pieces count as 0 and empty ones are skipped, so "1.2", "1.2.0" and "1..2" are equal.
// Pieces compare as numbers: "1.10" is newer than "1.9". In "1.2-beta" the piece "2-beta" is no
// number and counts as 0, which makes it older than "1.2".
int UpdateService::compareVersions(const QString& a, const QString& b) {
    const QStringList pa = a.split(u'.', Qt::SkipEmptyParts);
    const QStringList pb = b.split(u'.', Qt::SkipEmptyParts);
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = i < pa.size() ? versionPiece(pa[i]) : 0;
        const qint64 y = i < pb.size() ? versionPiece(pb[i]) : 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

bool UpdateService::isRemindLaterActive(const QString& version) const {
    const QVariant stored = defaults().value(remindLaterKeyPrefix + version);
    // No stored date, a value of another type or an invalid date means no reminder is running.
    if (stored.typeId() != QMetaType::QDateTime || !stored.toDateTime().isValid())
        return false;
    const qint64 elapsed = m_platform.clock->nowMSecs() - stored.toDateTime().toMSecsSinceEpoch();
    // The limit is 86400 * 1000 = 86400000 ms; at exactly that age the reminder has ended. A date
    // in the future gives a negative age and stays active.
    return elapsed < remindLaterSeconds * 1000;
}

} // namespace kelpling
