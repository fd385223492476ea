// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as what crosses between Kelpling and its network helper: the first byte says
// which way (even: the helper's answer, which Kelpling decodes; odd: a request, which the
// helper decodes). Decoding never crashes, hangs or trips a sanitizer. An answer that decodes
// is an HTTP status of 1 to 999 with a body within the cap, or a transport error, or not
// HTTP; a request that decodes is GET or POST of an http or https address with a host,
// within the limits. What decodes, encoded again, decodes to the same (the address to the
// same scheme and host).
#include "fetch/FetchProtocol.h"
#include "FuzzCheck.h"

using namespace kelpling;

namespace {
constexpr qint64 kCap = 4 * 1024 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        const auto answer = fetch::decodeAnswer(bytes, kCap, nullptr);
        if (!answer)
            return 0;
        if (answer->kind == HttpResult::Kind::Http) {
            FUZZ_CHECK(answer->status >= 1 && answer->status <= 999);
            FUZZ_CHECK(!answer->body || answer->body->size() <= kCap);
        }
        const auto again =
            fetch::decodeAnswer(fetch::encodeAnswer(*answer).trimmed(), kCap, nullptr);
        FUZZ_CHECK(again && again->kind == answer->kind && again->status == answer->status &&
                   again->body == answer->body &&
                   again->errorDescription == answer->errorDescription);
        return 0;
    }
    const auto request = fetch::decodeRequest(bytes, nullptr);
    if (!request)
        return 0;
    FUZZ_CHECK(request->method == "GET" || request->method == "POST");
    FUZZ_CHECK(request->url.scheme() == QStringLiteral("http") ||
               request->url.scheme() == QStringLiteral("https"));
    FUZZ_CHECK(!request->url.host().isEmpty());
    FUZZ_CHECK(request->maxBodyBytes >= 1 && request->maxBodyBytes <= fetch::maxBodyLimit);
    FUZZ_CHECK(request->timeouts.request.count() >= 1);
    FUZZ_CHECK(request->timeouts.overall.count() >= 0);
    const auto again = fetch::decodeRequest(fetch::encodeRequest(*request), nullptr);
    FUZZ_CHECK(again && again->url.scheme() == request->url.scheme() &&
               again->url.host() == request->url.host() && again->method == request->method &&
               again->body == request->body && again->contentType == request->contentType &&
               again->maxBodyBytes == request->maxBodyBytes);
    return 0;
}
