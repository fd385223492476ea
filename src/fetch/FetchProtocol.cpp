// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fetch/FetchProtocol.h"

#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace kelpling::fetch {
namespace {

// Turns HTTP requests and their results into compact JSON objects and back, for passing between a
// program and its helper. A decoder checks the size of the raw bytes, then the JSON and its
// version through objectOf(), then the fields; the first fault ends it with nullopt and a short
// reason in the error text. Bodies travel as base64, since a JSON string cannot hold arbitrary
// bytes.
constexpr int kVersion = 1;
// Longest time either limit may be set to.
constexpr qint64 kLongestTimeoutMs = 10 * 60 * 1000;

// Writes to the error pointer without a check, so callers must pass a real one; both decoders put
// a local string in place of null.
std::optional<QJsonObject> objectOf(const QByteArray& bytes, QString* error) {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // Compared as JSON values, so a missing version or the text "1" is refused just like a 2.
    if (object.value(QLatin1String("version")) != QJsonValue(kVersion)) {
        *error = QStringLiteral("unknown version");
        return std::nullopt;
    }
    return object;
}

// A whole number in [low, high], else nullopt.
std::optional<qint64> wholeNumber(const QJsonValue& value, qint64 low, qint64 high) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested first, since converting a double outside the range of qint64 is
    // undefined; written as a negation, the test also refuses NaN. The round trip then finds
    // fractions: 2.5 becomes 2, which differs, so it is refused.
    if (!(number >= double(low) && number <= double(high)) || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

// Strict: a single character outside the base64 alphabet fails the whole value instead of being
// skipped. An empty string is a valid, empty body, while nullopt means malformed or not a string.
std::optional<QByteArray> base64Of(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

// Must stay in step with decodeRequest(), which refuses a request lacking any field but the
// content type. Sizes and times go out as doubles, which hold whole numbers exactly up to 2^53.
QByteArray encodeRequest(const Request& request) {
    QJsonObject object{
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("url"), request.url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("method"), QString::fromLatin1(request.method)},
        {QStringLiteral("body"), QString::fromLatin1(request.body.toBase64())},
        {QStringLiteral("maxBodyBytes"), double(request.maxBodyBytes)},
        {QStringLiteral("requestTimeoutMs"), double(request.timeouts.request.count())},
        {QStringLiteral("overallTimeoutMs"), double(request.timeouts.overall.count())},
        // Requests go straight to their address; the helper is told so, not left to guess.
        {QStringLiteral("proxy"), QStringLiteral("none")},
    };
    // Left out when empty; decodeRequest() takes a missing field as no content type.
    if (!request.contentType.isEmpty())
        object.insert(QStringLiteral("contentType"), QString::fromLatin1(request.contentType));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Request> decodeRequest(const QByteArray& bytes, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    // Checked before parsing, so oversized input is never parsed.
    if (bytes.size() > maxRequestBytes) {
        *error = QStringLiteral("request too large");
        return std::nullopt;
    }
    const auto object = objectOf(bytes, error);
    if (!object)
        return std::nullopt;
    Request r;
    r.url = QUrl(object->value(QLatin1String("url")).toString(), QUrl::StrictMode);
    const QString scheme = r.url.scheme();
    // A missing or non-text address reads as an empty string, which makes an invalid QUrl and ends
    // here. QUrl lowers the case of the scheme, so HTTPS passes too.
    if (!r.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        r.url.host().isEmpty()) {
        *error = QStringLiteral("not an http or https address");
        return std::nullopt;
    }
    r.method = object->value(QLatin1String("method")).toString().toLatin1();
    // Matched exactly, case included: "get" is refused.
    if (r.method != "GET" && r.method != "POST") {
        *error = QStringLiteral("method other than GET or POST");
        return std::nullopt;
    }
    const QJsonValue contentType = object->value(QLatin1String("contentType"));
    // Undefined means the field is absent, which is allowed. A null is present and is refused
    // below.
    if (!contentType.isUndefined()) {
        const QString text = contentType.toString();
        // Printable ASCII only, checked character by character: a regular expression finds
        // nothing at all in text that is not valid UTF-16 (a lone surrogate), which let
        // control characters through.
        const bool printable = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() <= 0x7e;
        });
        // The text of a number or null reads as empty, and all_of holds for empty text, so only
        // the isString() test catches those.
        if (!contentType.isString() || text.size() > 200 || !printable) {
            *error = QStringLiteral("malformed content type");
            return std::nullopt;
        }
        r.contentType = text.toLatin1();
    }
    const auto body = base64Of(object->value(QLatin1String("body")));
    const auto maxBody = wholeNumber(object->value(QLatin1String("maxBodyBytes")), 1, maxBodyLimit);
    // Between 1 and 600000 ms. The overall limit below may also be 0, which is refused here.
    const auto request =
        wholeNumber(object->value(QLatin1String("requestTimeoutMs")), 1, kLongestTimeoutMs);
    const auto overall =
        wholeNumber(object->value(QLatin1String("overallTimeoutMs")), 0, kLongestTimeoutMs);
    if (!body || !maxBody || !request || !overall) {
        *error = QStringLiteral("missing or malformed body or limits");
        return std::nullopt;
    }
    // The field is required: a missing one differs from "none" and is refused as well.
    if (object->value(QLatin1String("proxy")) != QJsonValue(QStringLiteral("none"))) {
        *error = QStringLiteral("unknown proxy setting");
        return std::nullopt;
    }
    r.body = *body;
    r.maxBodyBytes = *maxBody;
    r.timeouts.request = std::chrono::milliseconds(*request);
    r.timeouts.overall = std::chrono::milliseconds(*overall);
    return r;
}

QByteArray encodeAnswer(const HttpResult& result) {
    QJsonObject object{{QStringLiteral("version"), kVersion}};
    switch (result.kind) {
    case HttpResult::Kind::TransportError:
        object.insert(QStringLiteral("kind"), QStringLiteral("error"));
        object.insert(QStringLiteral("error"), result.errorDescription);
        break;
    case HttpResult::Kind::NotHttp:
        object.insert(QStringLiteral("kind"), QStringLiteral("notHttp"));
        break;
    case HttpResult::Kind::Http:
        object.insert(QStringLiteral("kind"), QStringLiteral("http"));
        object.insert(QStringLiteral("status"), result.status);
        // Keeps an absent body apart from an empty one: the first writes no field, the second an
        // empty string, and decodeAnswer() tells them apart the same way.
        if (result.body)
            object.insert(QStringLiteral("body"), QString::fromLatin1(result.body->toBase64()));
        break;
    }
    // Compact JSON escapes line breaks inside strings, so the only newline byte is the one that
    // ends the answer.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<HttpResult> decodeAnswer(const QByteArray& bytes, qint64 maxBodyBytes,
                                       QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    // Bounds the whole JSON text by a size derived from the caller's body limit, before anything
    // is parsed.
    if (bytes.size() > maxAnswerBytes(maxBodyBytes)) {
        *error = QStringLiteral("answer too large");
        return std::nullopt;
    }
    const auto object = objectOf(bytes, error);
    if (!object)
        return std::nullopt;
    HttpResult r;
    const QString kind = object->value(QLatin1String("kind")).toString();
    if (kind == QLatin1String("error")) {
        const QJsonValue text = object->value(QLatin1String("error"));
        if (!text.isString() || text.toString().size() > 1000) {
            *error = QStringLiteral("malformed error");
            return std::nullopt;
        }
        r.errorDescription = text.toString();
        // The kind is not set on this path, so it relies on a fresh HttpResult starting out as
        // TransportError.
        return r;
    }
    if (kind == QLatin1String("notHttp")) {
        r.kind = HttpResult::Kind::NotHttp;
        return r;
    }
    if (kind != QLatin1String("http")) {
        *error = QStringLiteral("unknown kind");
        return std::nullopt;
    }
    // The range also keeps the conversion to int below from losing anything.
    const auto status = wholeNumber(object->value(QLatin1String("status")), 1, 999);
    if (!status) {
        *error = QStringLiteral("malformed status");
        return std::nullopt;
    }
    r.kind = HttpResult::Kind::Http;
    r.status = int(*status);
    const QJsonValue body = object->value(QLatin1String("body"));
    if (!body.isUndefined()) {
        r.body = base64Of(body);
        // The decoded size is what counts against the limit, as base64 is a third longer: 3000
        // bytes arrive as 4000 characters. A body of exactly maxBodyBytes is accepted.
        if (!r.body || r.body->size() > maxBodyBytes) {
            *error = QStringLiteral("malformed or oversized body");
            return std::nullopt;
        }
    }
    return r;
}

} // namespace kelpling::fetch
