// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the body of a 2xx answer to the update check: validation never crashes,
// hangs or trips a sanitizer; it yields exactly one of a payload or a failure with its log
// text and message; and a payload never carries an empty version or a download address
// other than http or https with a host (the caller hands that address to the desktop).
#include "FuzzCheck.h"
#include "services/VersionDocument.h"

using namespace kelpling;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const VersionDocumentCheck check = validateVersionDocument(fuzz::bytes(data, size));
    if (!check.payload) {
        FUZZ_CHECK(!check.message.isEmpty());
        FUZZ_CHECK(check.logText == QStringLiteral("decode failed: ") + check.message ||
                   (check.logText == QStringLiteral("payload missing latestVersion") &&
                    check.message == QStringLiteral("Missing latest version")) ||
                   (check.logText == QStringLiteral("payload invalid downloadURL") &&
                    check.message == QStringLiteral("Invalid download URL")));
        return 0;
    }
    FUZZ_CHECK(check.logText.isEmpty() && check.message.isEmpty());
    FUZZ_CHECK(!check.payload->latestVersion.isEmpty());
    const QUrl& url = check.payload->downloadURL;
    FUZZ_CHECK(url.isValid());
    FUZZ_CHECK(url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"));
    FUZZ_CHECK(!url.host().isEmpty());
    return 0;
}
