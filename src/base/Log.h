// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>

namespace kelpling {

// The program's log: one line per event, each starting with an emoji and a bracketed tag
// naming its area ("🔵 [UnifiedDataManager] …", "🔴 [Load] …"). Each call names the line's
// category and level: logDebug(lcStore, …) for what happens, logWarning(lcStore, …) for a
// problem (by convention the lines starting with "🔴"). The text is written as it is; nothing
// in it decides where it goes. (Not qCDebug and a message handler: the line goes out whole,
// unquoted and flushed, and a test's sink gets it even while its category holds it back.)
//
// Quiet by default: a line is written (to standard output, flushed at once, so that a crash
// or a kill never loses the lines before it) only when its category lets its level through.
// Warnings are shown by default; debug lines with KELPLING_DEBUG=1 or QT_LOGGING_RULES (say
// "kelpling.store.debug=true"). The categories and the tags of their lines:
//   lcStore     kelpling.store     [UnifiedDataManager] [SaveData] [Save] [Load] [Migration]
//   lcServices  kelpling.services  [AppDelegate] [Update] [Analytics] [Settings] [Fetch]
//   lcInput     kelpling.input     [Input]
//   lcSync      kelpling.sync      [Sync]
//   lcPet       kelpling.pet       [Pet] [Skins]: the pet's window, its place and its skins
//   lcApp       kelpling.app       [App] [Rest]: the program's own (session bus, rest reminders)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcServices)
Q_DECLARE_LOGGING_CATEGORY(lcInput)
Q_DECLARE_LOGGING_CATEGORY(lcSync)
Q_DECLARE_LOGGING_CATEGORY(lcPet)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

// One of the categories above, named as at the call site: logDebug(lcStore, line).
using LogCategory = const QLoggingCategory& (*)();

// A line longer than kMaxLogLine characters is cut there (with how much more there was).
inline constexpr qsizetype kMaxLogLine = 500;
void logDebug(LogCategory category, const QString& line);
void logWarning(LogCategory category, const QString& line);

// Whether a line of this category and level would be written now, by the category's rules.
bool logShown(LogCategory category, QtMsgType level);

// Text from outside (a file's name or contents, a setting, a key read from a file) as it may
// appear inside a log line: control characters shown as "\\u…" escapes, so one line stays
// one line, and at most `maxChars` characters of it, with how many more were left out. The
// longest line any outside text makes is then a few hundred characters.
inline constexpr qsizetype kMaxOutsideTextInLog = 160;
QString outsideText(QStringView text, qsizetype maxChars = kMaxOutsideTextInLog);
// The same for bytes that need not be UTF-8 (a file name): other bytes shown as "\\xNN".
QString outsideBytes(const QByteArray& bytes, qsizetype maxChars = kMaxOutsideTextInLog);

// Turns every kelpling category's debug lines on when KELPLING_DEBUG is set to anything but
// "" or "0" (QT_LOGGING_RULES works as well, as for any Qt program).
void applyDebugSwitch();

// Replaces the log's output (tests capture lines this way): the sink gets every line, with its
// category and level, whether or not the category would show it. An empty function restores
// standard output. Returns the previous sink.
using LogSink = std::function<void(const QLoggingCategory&, QtMsgType, const QString&)>;
LogSink setLogSink(LogSink sink);

} // namespace kelpling
