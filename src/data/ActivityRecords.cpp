// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/ActivityRecords.h"

#include "base/Log.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kelpling {

// ---- day key ----------------------------------------------------------------------------

QString dayKey(const QDate& day) {
    // Hand-formatted: this runs on hot paths and must not depend on the locale.
    char buf[16];
    const int y = day.year(), m = day.month(), d = day.day();
    // An invalid date yields 0 for each part and so the key "0000-00-00", which parseDayKey turns
    // down. The zero padding makes keys of four-digit years sort as text in date order.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return QString::fromLatin1(buf);
}

// The moment is converted to local time before its date is taken, so 23:30 UTC belongs to the next
// day's key in a zone two hours ahead.
QString dayKey(const QDateTime& moment) {
    return dayKey(moment.toLocalTime().date());
}

std::optional<QDate> parseDayKey(const QString& key) {
    // The length is checked first, so the fixed indexes here and in the digit reader below stay
    // inside the string.
    if (key.size() != 10 || key[4] != u'-' || key[7] != u'-')
        return std::nullopt;
    // Answers -1 at the first character outside ASCII 0 to 9, so signs, spaces and digits of other
    // scripts do not pass as numbers.
    auto digits = [&](int from, int count) -> int {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const QChar c = key[i];
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c.unicode() - u'0');
        }
        return v;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0)
        return std::nullopt;
    // Well-formed digits can still name no day: "2026-02-30" gets this far and is refused by the
    // calendar check.
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// ---- records ----------------------------------------------------------------------------

qint64 activityScore(qint64 keystrokes, double mouseDistance, qint64 scrollLaps) {
    // Each full 800 points of distance is worth one point of score and the remainder is dropped:
    // with 100 keystrokes, 5 laps and a distance of 1999, the quotient 2.49 becomes 2 and the
    // score is 107.
    const double q = std::trunc(mouseDistance / 800.0);
    // Saturate instead of overflowing on absurd inputs.
    const qint64 distanceTerm =
        std::isfinite(q) && std::fabs(q) < 9.0e18 ? static_cast<qint64>(q) : 0;
    return saturatingAdd(saturatingAdd(keystrokes, scrollLaps), distanceTerm);
}

qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 sum;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// An id that is no day key gives no date of its own, and the record is then dated with the moment
// the caller passes in.
QDateTime DailyActivityData::date(const QDateTime& now) const {
    if (const auto day = parseDayKey(id))
        return day->startOfDay();
    return now;
}

void DailyActivityData::updateActivityScore() {
    // The namespace is spelled out because the member of the same name hides the free function
    // here. Call this after changing a count or the distance, or the stored score goes stale.
    activityScore = kelpling::activityScore(keystrokes, mouseDistance, scrollLaps);
}

// ---- strict JSON reading ------------------------------------------------------------------

namespace {

constexpr auto kFormatError = "The data couldn't be read because it isn't in the correct format.";

// Typed access to the members of a JSON object. Each check returns a bool, so callers chain them
// with && and stop at the first failure, whose message is the one left in the error string.
// `where` names the place in the document and may be empty.
struct Reader {
    QString* error;
    QString where;

    // Returns false in both cases, so a check can end with "return fail(...)", and a null error
    // pointer only skips the message. With `where` set to "element 3", the detail in brackets
    // reads: element 3: member "id" is missing.
    bool fail(const QString& detail) const {
        if (error)
            *error = QStringLiteral("%1 (%2%3)")
                         .arg(QLatin1String(kFormatError),
                              where.isEmpty() ? QString() : where + QStringLiteral(": "), detail);
        return false;
    }

    bool member(const QJsonObject& o, const char* name, QJsonValue& out) const {
        // A missing key comes back as undefined, while a written null is a value of its own: null
        // passes here and is refused by the type check that follows.
        out = o.value(QLatin1String(name));
        if (out.isUndefined())
            return fail(QStringLiteral("member \"%1\" is missing").arg(QLatin1String(name)));
        return true;
    }

    bool string(const QJsonObject& o, const char* name, QString& out) const {
        QJsonValue v;
        if (!member(o, name, v))
            return false;
        if (!v.isString())
            return fail(QStringLiteral("member \"%1\" is not a string").arg(QLatin1String(name)));
        out = v.toString();
        return true;
    }

    // A number written as 3.0 is accepted as 3; 2.5 answers 0 and then 1 to the two fallbacks and
    // is refused.
    bool integer(const QJsonObject& o, const char* name, qint64& out) const {
        QJsonValue v;
        if (!member(o, name, v))
            return false;
        // toInteger answers its fallback for fractions and out-of-range values: two
        // different fallbacks agree only for a true integer.
        if (!v.isDouble() || v.toInteger(0) != v.toInteger(1))
            return fail(QStringLiteral("member \"%1\" is not an integer").arg(QLatin1String(name)));
        out = v.toInteger();
        return true;
    }

    bool number(const QJsonObject& o, const char* name, double& out) const {
        QJsonValue v;
        if (!member(o, name, v))
            return false;
        if (!v.isDouble())
            return fail(QStringLiteral("member \"%1\" is not a number").arg(QLatin1String(name)));
        out = v.toDouble();
        return true;
    }

    // A count that older files do not have: 0 when absent.
    bool optionalCount(const QJsonObject& o, const char* name, qint64& out) const {
        // Only absence is forgiven. A member that is there but null, fractional or negative still
        // fails in count().
        if (!o.contains(QLatin1String(name))) {
            out = 0;
            return true;
        }
        return count(o, name, out);
    }

    // A count: an integer, never below zero.
    bool count(const QJsonObject& o, const char* name, qint64& out) const {
        // The value is already in `out` when the sign is tested, so `out` means nothing to a
        // caller that gets false.
        if (!integer(o, name, out))
            return false;
        if (out < 0)
            return fail(QStringLiteral("member \"%1\" is negative").arg(QLatin1String(name)));
        return true;
    }

    // A distance in points: a number from 0 to maxRecordedDistance.
    bool distance(const QJsonObject& o, const char* name, double& out) const {
        if (!number(o, name, out))
            return false;
        // Written as a negated range so that NaN, which compares false with everything, would be
        // refused too.
        if (!(out >= 0 && out <= maxRecordedDistance))
            return fail(QStringLiteral("member \"%1\" is not a distance").arg(QLatin1String(name)));
        return true;
    }
};

// Syntax only: which top-level type is right is left to the decoders. The error string is written
// on failure and otherwise left untouched, so callers go by the returned optional.
std::optional<QJsonDocument> parse(const QByteArray& json, QString* error) {
    QJsonParseError pe{};
    QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("%1 (%2 at offset %3)")
                         .arg(QLatin1String(kFormatError), pe.errorString())
                         .arg(pe.offset);
        return std::nullopt;
    }
    return doc;
}

// An hour written exactly as the encoder writes it, "0" to "23" (no sign, no leading zero,
// so no two keys name one hour), or -1.
int parseHour(const QString& key) {
    if (key.isEmpty() || key.size() > 2 || (key.size() == 2 && key[0] == u'0'))
        return -1;
    int v = 0;
    for (const QChar c : key) {
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    // Two digits can reach 99, so the range still needs a check: "23" gives 23 and "24" gives -1.
    return v <= 23 ? v : -1;
}

// The JSON string at `i` (its opening quote) as UTF-8, in place where it has no escapes (no
// copy, however long); `i` moves past its closing quote. The text is known to be valid JSON
// (the reader took it).
QByteArray jsonString(const QByteArray& json, qsizetype& i) {
    // Steps over the opening quote, so `start` is the first byte of the content.
    const qsizetype start = ++i;
    bool escaped = false;
    while (i < json.size() && json[i] != '"') {
        if (json[i] == '\\') {
            escaped = true;
            ++i;
        }
        ++i;
    }
    const qsizetype end = std::min(i, json.size());
    ++i;
    // The raw form points into `json` and owns nothing, so the result must not outlive that buffer
    // or be used after it changes.
    if (!escaped)
        return QByteArray::fromRawData(json.constData() + start, end - start);
    // Escapes are rare in keys: let the reader decode this one string.
    const QJsonDocument one = QJsonDocument::fromJson("[\"" + json.mid(start, end - start) + "\"]");
    return one.array().at(0).toString().toUtf8();
}

// Past the JSON string at `i` (its opening quote).
void skipJsonString(const QByteArray& json, qsizetype& i) {
    // Steps over escapes just as jsonString does; if the two differed, the scan could lose its
    // place between keys and values.
    for (++i; i < json.size() && json[i] != '"'; ++i)
        if (json[i] == '\\')
            ++i;
    ++i;
}

// The first key written twice in one object, in a document the reader took; nullopt when
// there is none.
std::optional<QString> firstDuplicateKey(const QByteArray& json) {
    // One frame for each object or array still open. Every object has its own key set, so
    // "keystrokes" under hour 9 and again under hour 10 is no duplicate.
    struct Frame {
        bool object;
        bool expectKey;
        QSet<QByteArray> keys;
    };
    QList<Frame> stack;
    // No step in the loop header, because the string branches move `i` past the closing quote
    // themselves.
    for (qsizetype i = 0; i < json.size();) {
        const char c = json[i];
        if (c == '"') {
            // A string is a key only directly inside an object, after its brace or a comma. In
            // {"a":"b","a":1} the first "a" is stored, "b" is skipped as a value, the comma
            // expects a key again, and the second "a" is reported.
            if (stack.isEmpty() || !stack.last().object || !stack.last().expectKey) {
                skipJsonString(json, i); // a value
                continue;
            }
            Frame& f = stack.last();
            QByteArray key = jsonString(json, i);
            if (f.keys.contains(key))
                return QString::fromUtf8(key);
            f.keys.insert(std::move(key));
            // Until the next comma, a string in this object is a value.
            f.expectKey = false;
            continue;
        }
        // Brackets and commas inside strings never get here, since both string branches jump over
        // the whole string. Other characters, such as colons, digits and spaces, are just passed.
        if (c == '{' || c == '[')
            stack.append({c == '{', c == '{', {}});
        else if ((c == '}' || c == ']') && !stack.isEmpty())
            stack.removeLast();
        else if (c == ',' && !stack.isEmpty() && stack.last().object)
            stack.last().expectKey = true;
        ++i;
    }
    return std::nullopt;
}

// The score is read as a plain integer and may be negative, unlike the counts. The id is accepted
// as whatever text it is, not checked as a day key. On false, `out` may be partly filled.
bool decodeDaily(const QJsonValue& value, const Reader& r, DailyActivityData& out) {
    if (!value.isObject())
        return r.fail(QStringLiteral("not an object"));
    const QJsonObject o = value.toObject();
    return r.integer(o, "activityScore", out.activityScore) && r.string(o, "id", out.id) &&
           r.count(o, "keystrokes", out.keystrokes) &&
           r.distance(o, "mouseDistance", out.mouseDistance) &&
           r.count(o, "scrollLaps", out.scrollLaps) &&
           r.optionalCount(o, "mouseClicks", out.mouseClicks);
}

// The member names must stay the same as those decodeDaily asks for, or written files no longer
// read back.
QJsonObject encodeDaily(const DailyActivityData& d) {
    QJsonObject o;
    o.insert(QLatin1String("activityScore"), d.activityScore);
    o.insert(QLatin1String("id"), d.id);
    o.insert(QLatin1String("keystrokes"), d.keystrokes);
    o.insert(QLatin1String("mouseClicks"), d.mouseClicks);
    o.insert(QLatin1String("mouseDistance"), d.mouseDistance);
    o.insert(QLatin1String("scrollLaps"), d.scrollLaps);
    return o;
}

} // namespace

// Records are written in list order. An empty history becomes an empty array, which decodeHistory
// reads back as an empty list and not as a failure.
QByteArray encodeHistory(const QList<DailyActivityData>& history) {
    QJsonArray array;
    for (const DailyActivityData& d : history)
        array.append(encodeDaily(d));
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// All or nothing: one bad element makes the whole history nullopt, and ActivityFiles::readHistory
// then treats the file as corrupt. Two records for one day do decode; mergeDuplicateDays is what
// joins them.
std::optional<QList<DailyActivityData>> decodeHistory(const QByteArray& json, QString* error) {
    const auto doc = parse(json, error);
    if (!doc)
        return std::nullopt;
    if (!doc->isArray()) {
        Reader{error, {}}.fail(QStringLiteral("expected an array"));
        return std::nullopt;
    }
    const QJsonArray array = doc->array();
    QList<DailyActivityData> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        DailyActivityData d;
        if (!decodeDaily(array.at(i), Reader{error, QStringLiteral("element %1").arg(i)}, d))
            return std::nullopt;
        out.append(std::move(d));
    }
    return out;
}

QByteArray encodeHourly(const HourlyActivityData& hourly) {
    QJsonObject metrics;
    for (auto it = hourly.hourlyMetrics.cbegin(); it != hourly.hourlyMetrics.cend(); ++it) {
        QJsonObject m;
        m.insert(QLatin1String("keystrokes"), it->keystrokes);
        m.insert(QLatin1String("mouseClicks"), it->mouseClicks);
        m.insert(QLatin1String("mouseDistance"), it->mouseDistance);
        m.insert(QLatin1String("scrollLaps"), it->scrollLaps);
        // JSON keys are text, and number() writes 9 as "9" without padding, the one form parseHour
        // accepts.
        metrics.insert(QString::number(it.key()), m);
    }
    QJsonObject o;
    o.insert(QLatin1String("date"), hourly.date);
    o.insert(QLatin1String("hourlyMetrics"), metrics);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Three outcomes: nullopt with a fault when the document as a whole is unusable, hours with a
// fault when something in it was bad, and hours with an empty fault when it decoded whole. Callers
// must look at the fault as well as at the result.
std::optional<HourlyActivityData> decodeHourlyKeepingValid(const QByteArray& json, QString* fault) {
    // Cleared at the start because an empty fault is how callers recognise a file that decoded
    // whole.
    if (fault)
        fault->clear();
    const auto doc = parse(json, fault);
    if (!doc)
        return std::nullopt;
    // Told first: the reader keeps only the last of two copies of a key, without a word.
    QString duplicate;
    // Kept in a string of its own, since a duplicate does not stop the decoding. If a check below
    // ends it, that check's message is the one reported.
    if (const auto key = firstDuplicateKey(json))
        Reader{&duplicate, {}}.fail(
            QStringLiteral("key \"%1\" is written twice").arg(outsideText(*key, 40)));
    const Reader r{fault, {}};
    if (!doc->isObject()) {
        r.fail(QStringLiteral("expected an object"));
        return std::nullopt;
    }
    const QJsonObject o = doc->object();
    HourlyActivityData out;
    QJsonValue metrics;
    // Without a date or the hours there is nothing to keep, so these failures give up the whole
    // file.
    if (!r.string(o, "date", out.date) || !r.member(o, "hourlyMetrics", metrics))
        return std::nullopt;
    if (!metrics.isObject()) {
        r.fail(QStringLiteral("member \"hourlyMetrics\" is not an object"));
        return std::nullopt;
    }
    // Each hour on its own: one that does not decode costs only itself.
    QString firstBadHour;
    const QJsonObject byHour = metrics.toObject();
    // The keys come in text order, "10" before "2", so the first bad hour is the first in that
    // order and not the earliest of the day.
    for (auto it = byHour.constBegin(); it != byHour.constEnd(); ++it) {
        // A fresh string and reader for each hour, so one hour's message does not mix with
        // another's.
        QString hourFault;
        const Reader hr{&hourFault, QStringLiteral("hour \"%1\"").arg(outsideText(it.key(), 40))};
        const int hour = parseHour(it.key());
        HourlyActivityMetrics hm;
        bool ok = false;
        if (hour < 0) {
            hr.fail(QStringLiteral("not an hour from 0 to 23"));
        } else if (!it.value().isObject()) {
            hr.fail(QStringLiteral("not an object"));
        } else {
            const QJsonObject m = it.value().toObject();
            ok = hr.count(m, "keystrokes", hm.keystrokes) &&
                 hr.distance(m, "mouseDistance", hm.mouseDistance) &&
                 hr.count(m, "scrollLaps", hm.scrollLaps) &&
                 hr.optionalCount(m, "mouseClicks", hm.mouseClicks);
        }
        // `hm` may be half filled when a check fails, so it is stored only after all of them
        // passed.
        if (ok)
            out.hourlyMetrics.insert(hour, hm);
        else if (firstBadHour.isEmpty())
            firstBadHour = hourFault;
    }
    // A duplicate key is told ahead of a bad hour. With hours "7" and "24" in the file and no
    // duplicate, the result holds hour 7 and the fault names "24".
    if (fault)
        *fault = !duplicate.isEmpty() ? duplicate : firstBadHour;
    return out;
}

// The strict form: the same decoding, but a single fault discards the hours that were good.
std::optional<HourlyActivityData> decodeHourly(const QByteArray& json, QString* error) {
    QString fault;
    auto hourly = decodeHourlyKeepingValid(json, &fault);
    // Set on success too, to an empty string, unlike decodeHistory, which then leaves the caller's
    // string alone.
    if (error)
        *error = fault;
    if (!fault.isEmpty())
        return std::nullopt;
    return hourly;
}

DailyActivityData fromLegacyStats(const DailyStats& stats) {
    DailyActivityData d(stats.date);
    d.keystrokes = stats.keystrokes;
    d.mouseDistance = stats.mouseDistance;
    d.scrollLaps = stats.scrollLaps;
    // Comes last, since the score is worked out from the three values copied above.
    d.updateActivityScore();
    return d;
}

// All or nothing, like decodeHistory, with the same limits on counts and distance. Neither a score
// nor clicks are looked for; fromLegacyStats computes the score.
std::optional<QList<DailyStats>> decodeLegacyStats(const QByteArray& json, QString* error) {
    const auto doc = parse(json, error);
    if (!doc)
        return std::nullopt;
    if (!doc->isArray()) {
        Reader{error, {}}.fail(QStringLiteral("expected an array"));
        return std::nullopt;
    }
    const QJsonArray array = doc->array();
    QList<DailyStats> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const Reader r{error, QStringLiteral("element %1").arg(i)};
        if (!array.at(i).isObject()) {
            r.fail(QStringLiteral("not an object"));
            return std::nullopt;
        }
        const QJsonObject o = array.at(i).toObject();
        DailyStats s;
        if (!r.string(o, "date", s.date) || !r.count(o, "keystrokes", s.keystrokes) ||
            !r.distance(o, "mouseDistance", s.mouseDistance) ||
            !r.count(o, "scrollLaps", s.scrollLaps))
            return std::nullopt;
        out.append(std::move(s));
    }
    return out;
}

// Joins records whose ids are equal as text and returns how many were dropped. The first record of
// a day keeps its place: days A, B, A become A, B and the result is 1.
int mergeDuplicateDays(QList<DailyActivityData>& history) {
    QHash<QString, qsizetype> first;
    first.reserve(history.size());
    QList<DailyActivityData> merged;
    merged.reserve(history.size());
    for (const DailyActivityData& d : history) {
        const auto it = first.constFind(d.id);
        if (it == first.cend()) {
            // The size before the append is the index the record is about to get.
            first.insert(d.id, merged.size());
            merged.append(d);
            continue;
        }
        // The same day twice: it keeps the most of each count, so no count is lost.
        DailyActivityData& kept = merged[*it];
        // The larger value, not the sum: 120 and 90 keystrokes for one day leave 120.
        kept.keystrokes = std::max(kept.keystrokes, d.keystrokes);
        kept.mouseDistance = std::max(kept.mouseDistance, d.mouseDistance);
        kept.scrollLaps = std::max(kept.scrollLaps, d.scrollLaps);
        kept.mouseClicks = std::max(kept.mouseClicks, d.mouseClicks);
        // The maxima can come from different records, so neither old score need fit. 100
        // keystrokes with distance 800 (score 101) and 50 with 8000 (score 60) merge to 100 with
        // 8000, score 110.
        kept.updateActivityScore();
    }
    const int removed = int(history.size() - merged.size());
    // With nothing merged the caller's list is left exactly as it was, stored scores included.
    if (removed > 0)
        history = std::move(merged);
    return removed;
}

} // namespace kelpling
