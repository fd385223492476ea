// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/SyncDevices.h"

#include "base/FileSystem.h"
#include "base/Folder.h"
#include "data/ActivityFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace kelpling::sync {

// Carries each computer's counts into JSON files of a shared folder, and reads the other
// computers' files back into one summed history. writeDevice encodes this computer's counts and
// replaces its files. In the other direction readOthers walks the device folders, readDevice
// checks and cleans one of them, combine sums the results by day, and addUp adds this computer's
// own history. Baselines stand beside that path: baselineAtSplit works out what a copied home
// brought along, and lessBaseline takes it off counts. No function keeps counts between calls, so
// results follow from the arguments, the files and the clock.
QString devicesFolder(const QString& syncFolder) {
    return syncFolder + QStringLiteral("/Kelpling/devices");
}

QString deviceFolder(const QString& syncFolder, const QString& deviceId) {
    return devicesFolder(syncFolder) + u'/' + deviceId;
}

QString forgottenFolder(const QString& syncFolder) {
    return syncFolder + QStringLiteral("/Kelpling/forgotten");
}

bool isDeviceId(const QString& name) {
    // Compiled on the first call and reused. Upper-case hex is refused, so one id has a single
    // spelling and can be compared as plain text with a folder name.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return uuid.match(name).hasMatch();
}

QString newDeviceId() {
    // The braces QUuid adds by default would fail isDeviceId, and readOthers would then pass over
    // the folder.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString temporaryName(const QString& fileName) {
    // The random number is printed in base 16, padded with zeros to 16 digits: 255 becomes
    // 00000000000000ff.
    return QStringLiteral(".syncthing.%1.%2.tmp")
        .arg(fileName)
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

QString newWriterToken() {
    // Id128 is the form without braces and hyphens, the 32 digits isWriterToken asks for.
    return QUuid::createUuid().toString(QUuid::Id128);
}

bool isWriterToken(const QString& token) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(token).hasMatch();
}

bool isCountableDay(const QString& key, const QDate& latest) {
    const auto day = parseDayKey(key);
    // The parsed date is turned back into a key and compared, so another spelling of a real day
    // cannot become a second key for it. With `latest` 2026-03-02, "2026-03-02" passes while
    // "2026-03-03" and "1999-12-31" do not.
    return day && day->isValid() && dayKey(*day) == key && day->year() >= 2000 && *day <= latest;
}

QByteArray encodeDeviceInfo(const DeviceInfo& info) {
    QJsonObject o{{QStringLiteral("id"), info.id},
                  {QStringLiteral("name"), info.name},
                  {QStringLiteral("updated"), info.updated.toUTC().toString(Qt::ISODateWithMs)}};
    // An empty token is left out, not written as "": decodeDeviceInfo accepts a missing "writer"
    // but refuses an empty one, and readDevice would then reject the whole folder.
    if (!info.writer.isEmpty())
        o.insert(QStringLiteral("writer"), info.writer);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<DeviceInfo> decodeDeviceInfo(const QByteArray& json, QString* error) {
    const auto fail = [error](const QString& why) -> std::optional<DeviceInfo> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    // Two failures meet here: bytes that are not JSON, which have a parser message, and valid JSON
    // that is something else, such as an array, which has none.
    if (!doc.isObject())
        return fail(parse.error != QJsonParseError::NoError ? parse.errorString()
                                                            : QStringLiteral("not an object"));
    const QJsonObject o = doc.object();
    const QJsonValue id = o.value(QLatin1String("id"));
    const QJsonValue name = o.value(QLatin1String("name"));
    const QJsonValue updated = o.value(QLatin1String("updated"));
    if (!id.isString() || !isDeviceId(id.toString()))
        return fail(QStringLiteral("\"id\" is not a device id"));
    if (!name.isString())
        return fail(QStringLiteral("\"name\" is not a string"));
    // A value that is not a string reads as an empty one and gives an invalid date, so converting
    // before the type check does no harm. Qt::ISODate also takes the milliseconds encodeDeviceInfo
    // writes.
    const QDateTime when = QDateTime::fromString(updated.toString(), Qt::ISODate);
    if (!updated.isString() || !when.isValid())
        return fail(QStringLiteral("\"updated\" is not a date"));
    const QJsonValue writer = o.value(QLatin1String("writer"));
    // Only a missing member is let through; null, a number or "" is an error. A missing one then
    // becomes an empty `writer` in the result.
    if (!writer.isUndefined() && !(writer.isString() && isWriterToken(writer.toString())))
        return fail(QStringLiteral("\"writer\" is not a writer token"));
    return DeviceInfo{id.toString(), name.toString(), when, writer.toString()};
}

std::optional<DeviceActivity> readDevice(const fs::Folder& devices, const QString& id,
                                         const QDate& latestDay, QString* error, QString* warning) {
    const QString path = devices.path() + u'/' + id;
    const auto fail = [error, &path](const QString& why) -> std::optional<DeviceActivity> {
        if (error)
            *error = QStringLiteral("\"%1\": %2").arg(path, why);
        return std::nullopt;
    };
    QString why;
    // False means the folder is only opened, not made; writeDevice passes true for the same call.
    const auto folder = devices.sub(id, false, &why);
    if (!folder)
        return fail(why);
    const auto infoBytes = folder->read(kDeviceFileName, maxDeviceFileBytes, &why);
    if (!infoBytes)
        return fail(why);
    auto info = decodeDeviceInfo(*infoBytes, &why);
    if (!info)
        return fail(kDeviceFileName + QStringLiteral(": ") + why);
    // A device folder copied under another id would otherwise count the same computer twice. As
    // decodeDeviceInfo has already checked the id's form, a match also shows that the folder's
    // name is a device id, which the overload taking a path does not test itself.
    if (info->id != id)
        return fail(QStringLiteral("%1 names another computer").arg(kDeviceFileName));
    const auto historyBytes = folder->read(ActivityFiles::dataFileName, maxPeerFileBytes, &why);
    if (!historyBytes)
        return fail(why);
    auto history = decodeHistory(*historyBytes, &why);
    if (!history)
        return fail(ActivityFiles::dataFileName + QStringLiteral(": ") + why);
    // Days that cannot hold counts (no date, a date that does not exist, before 2000 or in
    // the future) never reach a sum, an export or the year views.
    qsizetype dropped = 0;
    QString firstDropped;
    history->removeIf([&](const DailyActivityData& d) {
        if (isCountableDay(d.id, latestDay))
            return false;
        // The old value is compared and the count then raised, so only the first key left out is
        // kept for the warning.
        if (dropped++ == 0)
            firstDropped = d.id;
        return true;
    });
    if (dropped > 0 && warning) {
        // The key is text from another computer: it is cut to 40 characters and its control
        // characters become "?", so it can neither flood the message nor break its line.
        QString shown = firstDropped.left(40);
        shown.replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")),
                      QStringLiteral("?"));
        *warning = QStringLiteral("\"%1\": left out %2 day(s) whose keys are not dates that can "
                                  "hold counts, the first \"%3\"")
                       .arg(path)
                       .arg(dropped)
                       .arg(shown);
    }
    // DeviceActivity promises one record per day, and baselineAtSplit relies on it: its lookup by
    // day would keep just the last of two records.
    mergeDuplicateDays(*history);
    DeviceActivity device{std::move(*info), std::move(*history), std::nullopt};
    // No error is asked for, because the hours are optional: a missing or oversized file, or one
    // with a date that cannot count, leaves `hourly` empty and the device still reads. The date is
    // checked like a day key since combine uses it as one.
    if (const auto hourly = folder->read(ActivityFiles::hourlyDataFileName, maxPeerFileBytes))
        if (auto hours = decodeHourly(*hourly); hours && isCountableDay(hours->date, latestDay))
            device.hourly = std::move(*hours);
    return device;
}

std::optional<DeviceActivity> readDevice(const QString& folder, QString* error, QString* warning) {
    // The path is split so that the last part is opened through its parent, by the same checked
    // route as in readOthers. A trailing slash would leave that last part empty.
    const QFileInfo where(folder);
    const auto parent = fs::Folder::open(where.path(), error);
    if (!parent)
        return std::nullopt;
    return readDevice(*parent, where.fileName(), QDate::currentDate().addDays(1), error, warning);
}

bool writeDevice(const QString& syncFolder, const DeviceActivity& own, QString* error,
                 QByteArray* deviceFile) {
    // Another computer can put a link where this one's folders belong (sync engines carry
    // links): each folder is opened, or made, inside the one above it, never through a link,
    // so nothing is written out of the sync folder.
    auto top = fs::Folder::open(syncFolder, error);
    if (!top)
        return false;
    // Each step runs only if the one before it worked, so `error` keeps the message of the first
    // folder that failed.
    std::optional<fs::Folder> folder = top->sub(QStringLiteral("Kelpling"), true, error);
    if (folder)
        folder = folder->sub(QStringLiteral("devices"), true, error);
    if (folder)
        folder = folder->sub(own.info.id, true, error);
    if (!folder)
        return false;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        return folder->writeReplacing(name, temporaryName(name), bytes, error);
    };
    // The history before device.json, whose "updated" then says the history is that new.
    bool ok = write(ActivityFiles::dataFileName, encodeHistory(own.history));
    // The write stands left of && so that it runs even when the history failed; the other way
    // round, a failed history would skip the hours.
    if (own.hourly)
        ok = write(ActivityFiles::hourlyDataFileName, encodeHourly(*own.hourly)) && ok;
    const QByteArray info = encodeDeviceInfo(own.info);
    if (!write(kDeviceFileName, info))
        return false;
    // Filled whenever device.json itself was replaced, even if the result is false because of the
    // history or the hours. When device.json fails, the caller's bytes stay untouched.
    if (deviceFile)
        *deviceFile = info;
    return ok;
}

DailyActivityData sum(const DailyActivityData& a, const DailyActivityData& b) {
    // The day is taken from `a` alone; callers pass two records of one day, or an empty one made
    // with the same key.
    DailyActivityData s(a.id);
    s.keystrokes = saturatingAdd(a.keystrokes, b.keystrokes);
    s.mouseDistance = a.mouseDistance + b.mouseDistance;
    s.scrollLaps = saturatingAdd(a.scrollLaps, b.scrollLaps);
    s.mouseClicks = saturatingAdd(a.mouseClicks, b.mouseClicks);
    s.updateActivityScore();
    return s;
}

HourlyActivityData sum(const HourlyActivityData& a, const HourlyActivityData& b) {
    HourlyActivityData s = a;
    for (auto it = b.hourlyMetrics.cbegin(); it != b.hourlyMetrics.cend(); ++it) {
        // Creates the entry when only `b` has this hour. With 5 keystrokes at hour 9 in `a`, and 3
        // at hour 9 and 4 at hour 10 in `b`, the sum holds 8 and 4.
        HourlyActivityMetrics& m = s.hourlyMetrics[it.key()];
        m.keystrokes = saturatingAdd(m.keystrokes, it->keystrokes);
        m.mouseDistance += it->mouseDistance;
        m.scrollLaps = saturatingAdd(m.scrollLaps, it->scrollLaps);
        m.mouseClicks = saturatingAdd(m.mouseClicks, it->mouseClicks);
    }
    return s;
}

Others combine(QList<DeviceActivity> devices) {
    std::sort(devices.begin(), devices.end(), [](const DeviceActivity& a, const DeviceActivity& b) {
        // The id settles the order of computers with the same name, so the list does not depend on
        // the order the folders were read in.
        return std::tie(a.info.name, a.info.id) < std::tie(b.info.name, b.info.id);
    });
    Others others;
    for (const DeviceActivity& d : devices) {
        for (const DailyActivityData& r : d.history) {
            // The first record of a day is added to an empty one, not stored as it is, so its
            // score is worked out from the counters like that of every later sum.
            const auto it = others.days.find(r.id);
            if (it == others.days.end())
                others.days.insert(r.id, sum(DailyActivityData(r.id), r));
            else
                *it = sum(*it, r);
        }
        if (d.hourly) {
            HourlyActivityData& h = others.hourlyByDay[d.hourly->date];
            // An empty date marks an entry just created by the lookup. It is replaced by one that
            // has the date, because sum takes the date from its first argument.
            h = sum(h.date.isEmpty() ? HourlyActivityData(d.hourly->date) : h, *d.hourly);
        }
    }
    // Moved only now, since the loop above still reads the records.
    others.devices = std::move(devices);
    return others;
}

QList<DeviceActivity> readOthers(const QString& syncFolder, const QString& ownId,
                                 QStringList* skipped, QStringList* warnings) {
    QList<DeviceActivity> out;
    const auto top = fs::Folder::open(syncFolder);
    if (!top)
        return out;
    auto devices = top->sub(QStringLiteral("Kelpling"), false);
    if (devices)
        devices = devices->sub(QStringLiteral("devices"), false);
    // A sync folder that cannot be opened, or has no devices folder yet, gives an empty list and
    // no entry in `skipped`.
    const auto names = devices ? devices->names() : std::nullopt;
    if (!names)
        return out;
    // Taken once, so all computers are held to the same last day even if midnight passes during
    // the loop.
    const QDate latest = QDate::currentDate().addDays(1);
    for (const QString& id : *names) {
        if (!isDeviceId(id) || id == ownId)
            continue;
        QString error, warning;
        if (auto device = readDevice(*devices, id, latest, &error, &warning))
            out.append(std::move(*device));
        else if (skipped)
            skipped->append(error);
        // Tested apart from the result: a device that was read and kept can still have had days
        // left out.
        if (!warning.isEmpty() && warnings)
            warnings->append(warning);
    }
    return out;
}

QList<DailyActivityData> addUp(const QList<DailyActivityData>& own, const Others& others) {
    // A copy, so `others` stays as it was and can be added to a newer own history later.
    QHash<QString, DailyActivityData> days = others.days;
    for (const DailyActivityData& r : own) {
        const auto it = days.find(r.id);
        if (it == days.end())
            days.insert(r.id, sum(r, DailyActivityData(r.id)));
        else
            *it = sum(r, *it);
    }
    QList<DailyActivityData> out = days.values();
    // A hash has no order of its own. Keys written yyyy-MM-dd sort as text in date order.
    std::sort(out.begin(), out.end(),
              [](const DailyActivityData& a, const DailyActivityData& b) { return a.id < b.id; });
    return out;
}

namespace {

DailyActivityData lessDay(const DailyActivityData& a, const DailyActivityData& b) {
    DailyActivityData d(a.id);
    // Held at 0 when more is taken away than is there: 120 less 150 gives 0, 120 less 100 gives
    // 20.
    d.keystrokes = std::max<qint64>(0, a.keystrokes - b.keystrokes);
    d.mouseDistance = std::max(0.0, a.mouseDistance - b.mouseDistance);
    d.scrollLaps = std::max<qint64>(0, a.scrollLaps - b.scrollLaps);
    d.mouseClicks = std::max<qint64>(0, a.mouseClicks - b.mouseClicks);
    d.updateActivityScore();
    return d;
}

DailyActivityData minDay(const DailyActivityData& a, const DailyActivityData& b) {
    DailyActivityData d(a.id);
    // Each counter is chosen by itself, so the result can mix both sides: 500 keystrokes and 10
    // clicks against 400 and 30 give 400 and 10.
    d.keystrokes = std::min(a.keystrokes, b.keystrokes);
    d.mouseDistance = std::min(a.mouseDistance, b.mouseDistance);
    d.scrollLaps = std::min(a.scrollLaps, b.scrollLaps);
    d.mouseClicks = std::min(a.mouseClicks, b.mouseClicks);
    d.updateActivityScore();
    return d;
}

} // namespace

Baseline baselineAtSplit(const DeviceActivity& own, const std::optional<DeviceActivity>& original) {
    Baseline b;
    QHash<QString, DailyActivityData> theirs;
    if (original)
        for (const DailyActivityData& d : original->history)
            theirs.insert(d.id, d);
    for (const DailyActivityData& d : own.history) {
        if (!original)
            b.days.insert(d.id, sum(d, DailyActivityData(d.id)));
        else if (const auto it = theirs.constFind(d.id); it != theirs.cend())
            b.days.insert(d.id, minDay(d, *it));
    }
    if (own.hourly) {
        if (!original) {
            b.hourly = own.hourly;
        } else if (original->hourly && original->hourly->date == own.hourly->date) {
            HourlyActivityData h(own.hourly->date);
            for (auto it = own.hourly->hourlyMetrics.cbegin();
                 it != own.hourly->hourlyMetrics.cend(); ++it) {
                if (!original->hourly->hourlyMetrics.contains(it.key()))
                    continue;
                const HourlyActivityMetrics t = original->hourly->hourlyMetrics.value(it.key());
                // The values are listed by position and must follow the member order of
                // HourlyActivityMetrics.
                h.hourlyMetrics.insert(it.key(), {std::min(it->keystrokes, t.keystrokes),
                                                  std::min(it->mouseDistance, t.mouseDistance),
                                                  std::min(it->scrollLaps, t.scrollLaps),
                                                  std::min(it->mouseClicks, t.mouseClicks)});
            }
            b.hourly = h;
        }
    }
    // Days with nothing to take away are left out.
    b.days.removeIf([](const QHash<QString, DailyActivityData>::iterator it) {
        return it->keystrokes == 0 && it->mouseDistance == 0 && it->scrollLaps == 0 &&
               it->mouseClicks == 0;
    });
    return b;
}

DailyActivityData lessBaseline(const DailyActivityData& day, const Baseline& baseline) {
    const auto it = baseline.days.constFind(day.id);
    return it == baseline.days.cend() ? day : lessDay(day, *it);
}

HourlyActivityData lessBaseline(const HourlyActivityData& hours, const Baseline& baseline) {
    // The baseline's hours belong to one date; once the hourly data moves on to another day, they
    // pass through unchanged.
    if (!baseline.hourly || baseline.hourly->date != hours.date)
        return hours;
    HourlyActivityData out = hours;
    for (auto it = out.hourlyMetrics.begin(); it != out.hourlyMetrics.end(); ++it) {
        // An hour the baseline lacks gives a default record. Hours only the baseline has are never
        // visited, so none are added.
        const HourlyActivityMetrics b = baseline.hourly->hourlyMetrics.value(it.key());
        it->keystrokes = std::max<qint64>(0, it->keystrokes - b.keystrokes);
        it->mouseDistance = std::max(0.0, it->mouseDistance - b.mouseDistance);
        it->scrollLaps = std::max<qint64>(0, it->scrollLaps - b.scrollLaps);
        it->mouseClicks = std::max<qint64>(0, it->mouseClicks - b.mouseClicks);
    }
    return out;
}

QList<DailyActivityData> lessBaseline(const QList<DailyActivityData>& history,
                                      const Baseline& baseline) {
    if (baseline.days.isEmpty())
        return history;
    QList<DailyActivityData> out;
    out.reserve(history.size());
    // Days reduced to zero stay in the list, so its length and order match `history`.
    for (const DailyActivityData& d : history)
        out.append(lessBaseline(d, baseline));
    return out;
}

QByteArray encodeBaseline(const Baseline& baseline) {
    QList<DailyActivityData> days = baseline.days.values();
    // Sorted so that equal baselines give the same order of days in the file, whatever order the
    // hash yields.
    std::sort(days.begin(), days.end(),
              [](const DailyActivityData& a, const DailyActivityData& b) { return a.id < b.id; });
    // encodeHistory returns finished JSON text, so it is parsed again to nest it as an array; the
    // days are thus coded just as in the history file.
    QJsonObject o{{QStringLiteral("days"), QJsonDocument::fromJson(encodeHistory(days)).array()}};
    if (baseline.hourly)
        o.insert(QStringLiteral("hourly"),
                 QJsonDocument::fromJson(encodeHourly(*baseline.hourly)).object());
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<Baseline> decodeBaseline(const QByteArray& json, QString* error) {
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject() || !doc.object().value(QLatin1String("days")).isArray()) {
        if (error)
            *error = QStringLiteral("not a baseline");
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    // The reverse of encodeBaseline: the array is turned back into text because decodeHistory
    // takes bytes.
    const auto days =
        decodeHistory(QJsonDocument(o.value(QLatin1String("days")).toArray()).toJson(), error);
    if (!days)
        return std::nullopt;
    Baseline b;
    for (const DailyActivityData& d : *days)
        b.days.insert(d.id, d);
    if (o.contains(QLatin1String("hourly"))) {
        auto hourly = decodeHourly(
            QJsonDocument(o.value(QLatin1String("hourly")).toObject()).toJson(), error);
        // Hours that are present but do not decode fail the whole baseline, unlike in readDevice.
        // Dropping them would make lessBaseline return those hours in full, and they would be
        // counted twice.
        if (!hourly)
            return std::nullopt;
        b.hourly = std::move(*hourly);
    }
    return b;
}

} // namespace kelpling::sync
