// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/Log.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kelpling {

// Debug lines off, warnings on, until the rules say otherwise.
Q_LOGGING_CATEGORY(lcStore, "kelpling.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServices, "kelpling.services", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInput, "kelpling.input", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSync, "kelpling.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPet, "kelpling.pet", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "kelpling.app", QtInfoMsg)

namespace {
// Built on first use, so a line logged while other static objects are still being set up finds a
// working sink.
LogSink& sink() {
    static LogSink s;
    return s;
}

// With no sink, a held-back line is dropped before any cutting or conversion. With a sink set, the
// category's rules are not consulted; the sink gets the line, cut to length, and standard output
// gets nothing.
void writeLine(const QLoggingCategory& category, QtMsgType level, const QString& text) {
    auto& s = sink();
    if (!s && !category.isEnabled(level))
        return;
    // However a line was put together, it stays a line of a readable length.
    const QString line = text.size() > kMaxLogLine ? outsideText(text, kMaxLogLine) : text;
    if (s) {
        s(category, level, line);
        return;
    }
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    // The newline is already part of the bytes, so the text and its end go out in one call.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}
} // namespace

void logDebug(LogCategory category, const QString& line) {
    writeLine(category(), QtDebugMsg, line);
}

void logWarning(LogCategory category, const QString& line) {
    writeLine(category(), QtWarningMsg, line);
}

bool logShown(LogCategory category, QtMsgType level) {
    return category().isEnabled(level);
}

// The limit counts characters of output, escapes included, and is tested before each step, so the
// last escape may run past it. With maxChars 8, three newlines give two escapes (6, then 12
// characters) and the note that 1 more was left out.
QString outsideText(QStringView text, qsizetype maxChars) {
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), maxChars) + 8);
    qsizetype taken = 0;
    for (; taken < text.size() && out.size() < maxChars; ++taken) {
        const QChar c = text[taken];
        // A high surrogate is kept with its low one, never cut between them.
        if (c.isHighSurrogate() && taken + 1 < text.size() && text[taken + 1].isLowSurrogate()) {
            out += c;
            out += text[++taken];
            continue;
        }
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029 ||
            c.isSurrogate())
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (taken < text.size())
        out += QStringLiteral("… (%1 more characters)").arg(text.size() - taken);
    return out;
}

QString outsideBytes(const QByteArray& bytes, qsizetype maxChars) {
    QString decoded;
    // Character by character where the bytes are UTF-8, else byte by byte; only as much as
    // can be shown.
    qsizetype i = 0;
    while (i < bytes.size() && decoded.size() < maxChars) {
        const uchar b = uchar(bytes[i]);
        // The lead byte tells how long the UTF-8 sequence should be: 0xc3 shifted right by 5 is
        // 0x6, so 2 bytes. A continuation byte such as 0x80 matches none and gets 0, which sends
        // it to the escape below.
        const qsizetype length = b < 0x80           ? 1
                                 : (b >> 5) == 0x6  ? 2
                                 : (b >> 4) == 0xe  ? 3
                                 : (b >> 3) == 0x1e ? 4
                                                    : 0;
        if (length > 0 && i + length <= bytes.size()) {
            const QString piece = QString::fromUtf8(bytes.constData() + i, length);
            // A replacement character means the sequence did not decode, so only its first byte is
            // escaped and the next byte is tried afresh. One truly present in the input is shown
            // as its three bytes too.
            if (!piece.contains(QChar::ReplacementCharacter)) {
                decoded += piece;
                i += length;
                continue;
            }
        }
        decoded += QStringLiteral("\\x%1").arg(uint(b), 2, 16, QLatin1Char('0'));
        ++i;
    }
    QString out = outsideText(decoded, maxChars);
    // outsideText() has already added its own note if the decoded text overran the limit; this
    // adds one only when it did not and bytes are still left.
    if (i < bytes.size() && !out.endsWith(QLatin1String(" more characters)")))
        out += QStringLiteral("… (%1 more bytes)").arg(bytes.size() - i);
    return out;
}

void applyDebugSwitch() {
    const QByteArray value = qgetenv("KELPLING_DEBUG");
    // The rule names only the debug level, so warnings keep their own setting.
    if (!value.isEmpty() && value != "0")
        QLoggingCategory::setFilterRules(QStringLiteral("kelpling.*.debug=true"));
}

LogSink setLogSink(LogSink s) {
    return std::exchange(sink(), std::move(s));
}

} // namespace kelpling
