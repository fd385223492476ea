// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class QJsonObject;

namespace kelpling {

// The day key: a local calendar day written "yyyy-MM-dd".
QString dayKey(const QDateTime& moment);
QString dayKey(const QDate& day);
// The day of a key, or nullopt when the key does not have the pattern.
std::optional<QDate> parseDayKey(const QString& key);

// One day's totals.
struct DailyActivityData {
    QString id; // the day key
    qint64 keystrokes = 0;
    double mouseDistance = 0; // screen points
    qint64 scrollLaps = 0;
    qint64 activityScore = 0;
    qint64 mouseClicks = 0; // button presses, wheel notches not among them

    DailyActivityData() = default;
    explicit DailyActivityData(QString dayKey) : id(std::move(dayKey)) {}

    // Local midnight of the day, or `now` when the id is not a day key.
    QDateTime date(const QDateTime& now) const;
    void updateActivityScore();

    bool operator==(const DailyActivityData&) const = default;
};

// keystrokes + scrollLaps + whole part of (mouseDistance / 800).
qint64 activityScore(qint64 keystrokes, double mouseDistance, qint64 scrollLaps);

// a + b, held at the 64-bit limits instead of overflowing: counters read from a file can
// hold any 64-bit value.
qint64 saturatingAdd(qint64 a, qint64 b);

struct HourlyActivityMetrics {
    qint64 keystrokes = 0;
    double mouseDistance = 0;
    qint64 scrollLaps = 0;
    qint64 mouseClicks = 0;

    bool operator==(const HourlyActivityMetrics&) const = default;
};

// One day's counters per local clock hour; only hours with activity have an entry.
struct HourlyActivityData {
    QString date; // the day key
    QMap<int, HourlyActivityMetrics> hourlyMetrics;

    HourlyActivityData() = default;
    explicit HourlyActivityData(QString dayKey) : date(std::move(dayKey)) {}

    HourlyActivityMetrics metrics(int hour) const { return hourlyMetrics.value(hour); }
    bool operator==(const HourlyActivityData&) const = default;
};

// The largest distance a record may hold, in points: a billion kilometres' worth of screen
// points, far beyond any day of any history. Larger, or negative, is not a distance.
inline constexpr double maxRecordedDistance = 1e12;

// JSON coding of the two files. Writing is pretty-printed with members sorted by name;
// reading is strict: a missing member or a member of the wrong type (a fraction where an
// integer belongs), a negative count, a distance that is negative or above
// maxRecordedDistance, or an hour not written "0" to "23" rejects the whole document, and
// `error` says where. "mouseClicks" came later: absent, it is 0 (files from before it); other
// members nobody knows are ignored, so older readers read files written now.
QByteArray encodeHistory(const QList<DailyActivityData>& history);
std::optional<QList<DailyActivityData>> decodeHistory(const QByteArray& json,
                                                      QString* error = nullptr);
QByteArray encodeHourly(const HourlyActivityData& hourly);
// The hourly file, all or nothing: nullopt with `error` set on any fault.
std::optional<HourlyActivityData> decodeHourly(const QByteArray& json, QString* error = nullptr);
// The hourly file, keeping what is valid: the hours that decode, with `fault` naming the
// first that does not (its key cut short) or a key written twice in any object; `fault` is
// empty when the file is whole. Nullopt (with `fault`) when nothing can be kept: not JSON,
// not an object, no day, no hours object.
std::optional<HourlyActivityData> decodeHourlyKeepingValid(const QByteArray& json, QString* fault);

// The older user-defaults form: an array of {date, keystrokes, mouseDistance, scrollLaps}.
struct DailyStats {
    QString date;
    qint64 keystrokes = 0;
    double mouseDistance = 0;
    qint64 scrollLaps = 0;
};
std::optional<QList<DailyStats>> decodeLegacyStats(const QByteArray& json,
                                                   QString* error = nullptr);
// The record an older day becomes when it is migrated: its counts, its score computed.
DailyActivityData fromLegacyStats(const DailyStats& stats);

// One record per day: a day found more than once keeps its first place and, of each count,
// the most any of its records holds (so no count is lost); its score is computed again.
// Answers how many records were merged away.
int mergeDuplicateDays(QList<DailyActivityData>& history);

} // namespace kelpling
