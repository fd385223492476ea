// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelpling-fetch: makes one HTTP request for Kelpling and exits. The request comes as one
// JSON object on standard input (closed after it), the answer goes as one JSON object to
// standard output (fetch/FetchProtocol.h). Kelpling itself links no network library; this
// program sees nothing of Kelpling but the request it is handed.
#include "fetch/Fetcher.h"
#include "fetch/FetchProtocol.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// Standard input up to one byte past the request limit.
QByteArray readRequest() {
    QByteArray bytes;
    char chunk[8192];
    while (bytes.size() <= kelpling::fetch::maxRequestBytes) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got > 0)
            bytes.append(chunk, qsizetype(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    return bytes;
}

void answer(const kelpling::HttpResult& result) {
    const QByteArray bytes = kelpling::fetch::encodeAnswer(result);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("kelpling-fetch"));
    QCoreApplication app(argc, argv);
    QString error;
    const auto request = kelpling::fetch::decodeRequest(readRequest(), &error);
    if (!request) {
        kelpling::HttpResult refused;
        refused.errorDescription =
            QStringLiteral("Request refused by the network helper: ") + error;
        answer(refused);
        return 2;
    }
    kelpling::runRequest(*request, [](const kelpling::HttpResult& result) {
        answer(result);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
