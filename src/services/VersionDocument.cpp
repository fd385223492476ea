// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/VersionDocument.h"

#include "services/ServiceSettings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kelpling {
namespace {

// Reads the version document; on failure `error` says why, in words for the user.
std::optional<RemoteVersionPayload> decodeVersionDocument(const QByteArray& body, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("The version document is not valid JSON (%1 at offset %2)")
                     .arg(parseError.errorString())
                     .arg(parseError.offset);
        return std::nullopt;
    }
    // Valid JSON need not be an object: a body of `[]` parses without error and is turned away
    // here, before a key is looked up.
    if (!doc.isObject()) {
        *error = QStringLiteral("The version document is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = doc.object();
    // Looks up a key that must hold a string and fills `error` itself, so its callers only have to
    // return. A JSON null counts as present but not a string; an empty string passes, which is why
    // validateVersionDocument tests for one.
    const auto requiredString = [&](const QString& name) -> std::optional<QString> {
        const auto it = object.constFind(name);
        if (it == object.constEnd()) {
            *error = QStringLiteral("The version document has no \"%1\"").arg(name);
            return std::nullopt;
        }
        if (!it->isString()) {
            *error = QStringLiteral("The version document's \"%1\" is not a string").arg(name);
            return std::nullopt;
        }
        return it->toString();
    };

    RemoteVersionPayload payload;
    const auto latest = requiredString(QStringLiteral("latest_version"));
    if (!latest)
        return std::nullopt;
    payload.latestVersion = *latest;
    const auto url = requiredString(QStringLiteral("download_url"));
    if (!url)
        return std::nullopt;
    payload.downloadURL = *url;
    // value() gives Undefined for an absent key, so an absent key and a null both leave the
    // optional empty. Another type, such as the number 2, fails the whole document although the
    // key is optional.
    const QJsonValue minimum = object.value(QStringLiteral("min_supported_version"));
    if (minimum.isString()) {
        payload.minSupportedVersion = minimum.toString();
    } else if (!minimum.isUndefined() && !minimum.isNull()) {
        *error = QStringLiteral("The version document's \"min_supported_version\" is not a "
                                "string");
        return std::nullopt;
    }
    return payload;
}

VersionDocumentCheck failure(const QString& logText, const QString& message) {
    return {std::nullopt, logText, message};
}

} // namespace

VersionDocumentCheck validateVersionDocument(const QByteArray& body) {
    QString error;
    // The decoder's text serves twice: after a prefix for the log, and bare as the message.
    const auto payload = decodeVersionDocument(body, &error);
    if (!payload)
        return failure(QStringLiteral("decode failed: ") + error, error);
    // Tested before the address, so a document with an empty version and a bad address reports the
    // version.
    if (payload->latestVersion.isEmpty())
        return failure(QStringLiteral("payload missing latestVersion"),
                       QStringLiteral("Missing latest version"));
    const auto url = parseWebURL(payload->downloadURL);
    if (!url)
        return failure(QStringLiteral("payload invalid downloadURL"),
                       QStringLiteral("Invalid download URL"));
    // Both texts stay empty on success; whether payload is set tells the outcome. The minimum
    // version is dropped here.
    return {RemoteResolvedPayload{payload->latestVersion, *url}, {}, {}};
}

} // namespace kelpling
