// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>

namespace kelpling {

// The program's log: one line per event, each starting with an emoji and a bracketed tag
// naming its area ("🔵 [UnifiedDataManager] …", "🔴 [Load] …").
//
// Quiet by default: a line is written (to standard output, flushed at once, so that a crash
// or a kill never loses the lines before it) only when its logging category lets its level
// through. Lines starting with "🔴" are warnings, shown by default; every other line is at
// debug level, shown with KELPLING_DEBUG=1 or QT_LOGGING_RULES (say
// "kelpling.store.debug=true"). The categories, by tag:
//   kelpling.store     [UnifiedDataManager] [SaveData] [Save] [Load] [Migration]
//   kelpling.services  [AppDelegate] [Update] [Analytics] [Settings] [Fetch]
//   kelpling.input     [Input]
//   kelpling.sync      [Sync]
//   kelpling.app       anything else
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcServices)
Q_DECLARE_LOGGING_CATEGORY(lcInput)
Q_DECLARE_LOGGING_CATEGORY(lcSync)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

// A line longer than kMaxLogLine characters is cut there (with how much more there was).
inline constexpr qsizetype kMaxLogLine = 500;
void logLine(const QString& line);

// Text from outside (a file's name or contents, a setting, a key read from a file) as it may
// appear inside a log line: control characters shown as "\\u…" escapes, so one line stays
// one line, and at most `maxChars` characters of it, with how many more were left out. The
// longest line any outside text makes is then a few hundred characters.
inline constexpr qsizetype kMaxOutsideTextInLog = 160;
QString outsideText(QStringView text, qsizetype maxChars = kMaxOutsideTextInLog);
// The same for bytes that need not be UTF-8 (a file name): other bytes shown as "\\xNN".
QString outsideBytes(const QByteArray& bytes, qsizetype maxChars = kMaxOutsideTextInLog);

// The category and level a line goes out under.
struct LogRoute {
    const QLoggingCategory* category;
    QtMsgType level;
};
LogRoute logRouteOf(const QString& line);
// Whether the line would be written now, by its category's current rules.
bool logLineShown(const QString& line);

// Turns every kelpling category's debug lines on when KELPLING_DEBUG is set to anything but
// "" or "0" (QT_LOGGING_RULES works as well, as for any Qt program).
void applyDebugSwitch();

// Replaces the output of logLine (tests capture lines this way): the sink gets every line,
// whatever its level. An empty function restores standard output. Returns the previous sink.
using LogSink = std::function<void(const QString&)>;
LogSink setLogSink(LogSink sink);

} // namespace kelpling
