// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace kelpling {

// The version document as the server sent it.
struct RemoteVersionPayload {
    QString latestVersion;
    QString downloadURL;
    std::optional<QString> minSupportedVersion; // read, used by nothing
};

// The version document after validation.
struct RemoteResolvedPayload {
    QString latestVersion; // never empty
    QUrl downloadURL;      // http or https

    bool operator==(const RemoteResolvedPayload&) const = default;
};

// What the body of a 2xx answer holds: the validated payload, or why it is not one.
struct VersionDocumentCheck {
    std::optional<RemoteResolvedPayload> payload;
    QString logText; // without payload: the update check logs this after its tag
    QString message; // without payload: the failure the manual check hands on
};

// Decodes and validates the version document, in the order the update check reports
// failures: not a version document ("decode failed: …"), an empty "latest_version"
// ("payload missing latestVersion"), a "download_url" that is not an http or https
// address ("payload invalid downloadURL"). Pure: no network, no log, no settings.
VersionDocumentCheck validateVersionDocument(const QByteArray& body);

} // namespace kelpling
