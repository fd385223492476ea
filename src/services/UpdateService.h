// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/BundleInfo.h"
#include "platform/Platform.h"
#include "services/HttpSession.h"
#include "services/VersionDocument.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kelpling {

// A newer version, for the caller to announce.
struct UpdateInfo {
    QString currentVersion;
    QString latestVersion;
    QUrl downloadURL;

    bool operator==(const UpdateInfo&) const = default;
};

// The outcome of a manual check: exactly one of up to date, an update, or a failure.
struct ManualCheckResult {
    enum class Kind { UpToDate, UpdateAvailable, Failed };

    static ManualCheckResult upToDate(const QString& currentVersion) {
        return {Kind::UpToDate, currentVersion, {}, {}};
    }
    static ManualCheckResult updateAvailable(const UpdateInfo& info) {
        return {Kind::UpdateAvailable, {}, info, {}};
    }
    static ManualCheckResult failed(const QString& message) {
        return {Kind::Failed, {}, {}, message};
    }

    Kind kind = Kind::Failed;
    QString currentVersion; // UpToDate
    UpdateInfo info;        // UpdateAvailable
    QString message;        // Failed

    bool operator==(const ManualCheckResult&) const = default;
};

// Asks the version document (GET of `endpoint`) which version is the latest and where to
// get it, and compares it with the running version. Not a singleton: each owner has its
// own instance; instances share only the user defaults. The service downloads nothing.
//
// Every completion runs exactly once, on the main thread, from the event loop, never
// inside the call that started the check. Checks may overlap.
class UpdateService : public QObject {
    Q_OBJECT
public:
    static inline const QString remindLaterKeyPrefix =
        QStringLiteral("update_remind_later_version_");
    // How long a remind-later silences the automatic check for its version.
    static constexpr qint64 remindLaterSeconds = 86400;
    // What the running version counts as when the bundle information has none.
    static inline const QString unknownVersion = QStringLiteral("0.0.0");

    using UpdateCompletion = std::function<void(const std::optional<UpdateInfo>&)>;
    using ManualCompletion = std::function<void(const ManualCheckResult&)>;

    // Reads the endpoint setting; one that is not an http or https URL is logged here and
    // every check then fails without sending anything.
    explicit UpdateService(const Platform& platform, const BundleInfo& bundle,
                           QObject* parent = nullptr);
    ~UpdateService() override;

    // The automatic check: an UpdateInfo only when the document names a newer version and
    // no remind-later runs for it; nothing in every other case, failures included.
    void checkForUpdate(UpdateCompletion completion);
    // The manual check: always an outcome; ignores remind-later.
    void checkForUpdateManually(ManualCompletion completion);

    // 1, 0 or -1 as `a` is newer than, equal to or older than `b`: dot-separated numbers,
    // compared piece by piece; a piece that is not a number counts as 0.
    static int compareVersions(const QString& a, const QString& b);
    // True while a remind-later date stored for `version` is less than 24 hours old (or in
    // the future).
    bool isRemindLaterActive(const QString& version) const;
    // CFBundleShortVersionString, or "0.0.0" when absent or not a string.
    QString currentVersion() const;

    // The version document's address; nullopt when the setting is not a usable URL.
    const std::optional<QUrl>& endpoint() const { return m_endpoint; }
    UserDefaults& defaults() const { return *m_platform.defaults; }
    // The program's own information the checks compare against.
    const BundleInfo& bundle() const { return *m_bundle; }

    // 5 s per request and 8 s overall unless changed (tests shorten them).
    void setTimeouts(NetworkTimeouts timeouts) { m_timeouts = timeouts; }

private:
    struct FetchResult {
        std::optional<RemoteResolvedPayload> payload;
        QString failureMessage; // when there is no payload
    };
    using FetchCompletion = std::function<void(const FetchResult&)>;

    void fetchRemoteVersion(FetchCompletion completion);
    HttpSession& session();

    Platform m_platform;
    const BundleInfo* m_bundle;
    std::optional<QUrl> m_endpoint;
    NetworkTimeouts m_timeouts{std::chrono::seconds(5), std::chrono::seconds(8)};
    std::unique_ptr<HttpSession> m_session; // created on first use
};

} // namespace kelpling
