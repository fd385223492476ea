/*
 * Reads and writes the per-computer folders inside a sync folder and adds their counts up by day.
 * writeDevice() stores this computer's records. For the rest, readOthers() lists the devices
 * folder and hands each likely folder to readDevice(), combine() sums the results by day, and
 * addUp() lays this computer's own history on top. Nothing read is kept between calls, so a caller
 * that wants newer counts reads and combines again. Failures come back as an empty optional or
 * false, with the reason in an optional string.
 */
#include "data/SyncFolder.h"

#include "base/FileSystem.h"
#include "data/ActivityFiles.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace kelpling::sync {

QString devicesFolder(const QString& syncFolder) {
    return syncFolder + QStringLiteral("/Kelpling/devices");
}

// The id has to be the last path component: readDevice() compares that component with the id
// inside device.json.
QString deviceFolder(const QString& syncFolder, const QString& deviceId) {
    return devicesFolder(syncFolder) + u'/' + deviceId;
}

QString forgottenFolder(const QString& syncFolder) {
    return syncFolder + QStringLiteral("/Kelpling/forgotten");
}

// Matches the whole name: 32 hex digits in groups of 8, 4, 4, 4 and 12, with 4 hyphens. Upper-case
// digits, braces or an added suffix make it fail, which is how readOthers() passes over renamed
// copies. The expression is compiled once, on the first call.
bool isDeviceId(const QString& name) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return uuid.match(name).hasMatch();
}

QString newDeviceId() {
    // The default form has braces, which isDeviceId() would refuse.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// For example, device.json is first written as .syncthing.device.json.tmp in the same folder.
QString temporaryName(const QString& fileName) {
    return QStringLiteral(".syncthing.") + fileName + QStringLiteral(".tmp");
}

QByteArray encodeDeviceInfo(const DeviceInfo& info) {
    // The time goes out in UTC, so computers in different zones write comparable values.
    // Qt::ISODate has whole seconds only: a time with milliseconds does not compare equal to
    // itself after a round trip.
    const QJsonObject o{{QStringLiteral("id"), info.id},
                        {QStringLiteral("name"), info.name},
                        {QStringLiteral("updated"), info.updated.toUTC().toString(Qt::ISODate)}};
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
    // Covers both text that does not parse and valid JSON of another kind: for "[]" there is no
    // parse error, so the reason is "not an object".
    if (!doc.isObject())
        return fail(parse.error != QJsonParseError::NoError ? parse.errorString()
                                                            : QStringLiteral("not an object"));
    const QJsonObject o = doc.object();
    const QJsonValue id = o.value(QLatin1String("id"));
    const QJsonValue name = o.value(QLatin1String("name"));
    const QJsonValue updated = o.value(QLatin1String("updated"));
    // A missing member reads as an undefined value, which is not a string, so it fails here like
    // one of the wrong type.
    if (!id.isString() || !isDeviceId(id.toString()))
        return fail(QStringLiteral("\"id\" is not a device id"));
    if (!name.isString())
        return fail(QStringLiteral("\"name\" is not a string"));
    const QDateTime when = QDateTime::fromString(updated.toString(), Qt::ISODate);
    if (!updated.isString() || !when.isValid())
        return fail(QStringLiteral("\"updated\" is not a date"));
    return DeviceInfo{id.toString(), name.toString(), when};
}

// Identity is checked first, so a folder that fails it is refused before its history is read. Only
// the hourly file is optional.
std::optional<DeviceActivity> readDevice(const QString& folder, QString* error) {
    const auto fail = [error, &folder](const QString& why) -> std::optional<DeviceActivity> {
        if (error)
            *error = QStringLiteral("\"%1\": %2").arg(folder, why);
        return std::nullopt;
    };
    QString why;
    const auto infoBytes = fs::readWholeFile(folder + u'/' + kDeviceFileName, &why);
    if (!infoBytes)
        return fail(why);
    auto info = decodeDeviceInfo(*infoBytes, &why);
    if (!info)
        return fail(kDeviceFileName + QStringLiteral(": ") + why);
    // Needs a path without a trailing slash, which would make the last section empty. A device
    // folder copied under a second id still names the first one in device.json, so its counts are
    // refused instead of being added twice.
    const QString folderName = folder.section(u'/', -1);
    if (info->id != folderName)
        return fail(
            QStringLiteral("%1 names another computer (%2)").arg(kDeviceFileName, info->id));
    const auto historyBytes = fs::readWholeFile(folder + u'/' + ActivityFiles::dataFileName, &why);
    if (!historyBytes)
        return fail(why);
    auto history = decodeHistory(*historyBytes, &why);
    if (!history)
        return fail(ActivityFiles::dataFileName + QStringLiteral(": ") + why);
    // combine() adds each record it is given, so the list is brought to one record per day here.
    mergeDuplicateDays(*history);
    DeviceActivity device{std::move(*info), std::move(*history), std::nullopt};
    // No error string is passed: a missing hourly file is no reason to refuse the device.
    if (const auto hourly = fs::readWholeFile(folder + u'/' + ActivityFiles::hourlyDataFileName))
        device.hourly = decodeHourly(*hourly);
    return device;
}

bool writeDevice(const QString& syncFolder, const DeviceActivity& own, QString* error) {
    const QString folder = deviceFolder(syncFolder, own.info.id);
    if (!fs::makePath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create \"%1\"").arg(folder);
        return false;
    }
    // Another computer can put a link where this one's folders belong (sync engines carry
    // links): never write through one, out of the sync folder.
    for (const QString& f :
         {syncFolder + QStringLiteral("/Kelpling"), devicesFolder(syncFolder), folder})
        if (QFileInfo(f).isSymLink()) {
            if (error)
                *error = QStringLiteral("\"%1\" is a link; not writing through it").arg(f);
            return false;
        }
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        return fs::writeFileReplacingVia(folder + u'/' + name, temporaryName(name), bytes, error);
    };
    // The history before device.json, whose "updated" then says the history is that new.
    bool ok = write(ActivityFiles::dataFileName, encodeHistory(own.history));
    // The write stands left of && so that it runs even when the history write failed, while ok
    // still stays false. Without hourly data, an hourly file already in the folder is left as it
    // is.
    if (own.hourly)
        ok = write(ActivityFiles::hourlyDataFileName, encodeHourly(*own.hourly)) && ok;
    return write(kDeviceFileName, encodeDeviceInfo(own.info)) && ok;
}

// The result takes the id of `a` and that of `b` is not looked at, so both must be of the same
// day. The counters stop at their limit instead of wrapping, and the score is worked out anew from
// the summed values.
DailyActivityData sum(const DailyActivityData& a, const DailyActivityData& b) {
    DailyActivityData s(a.id);
    s.keystrokes = saturatingAdd(a.keystrokes, b.keystrokes);
    s.mouseDistance = a.mouseDistance + b.mouseDistance;
    s.scrollLaps = saturatingAdd(a.scrollLaps, b.scrollLaps);
    s.mouseClicks = saturatingAdd(a.mouseClicks, b.mouseClicks);
    s.updateActivityScore();
    return s;
}

// Keeps the date of `a`. An hour only `b` has is created by operator[]: keystrokes {9: 10} and {9:
// 5, 14: 3} give {9: 15, 14: 3}.
HourlyActivityData sum(const HourlyActivityData& a, const HourlyActivityData& b) {
    HourlyActivityData s = a;
    for (auto it = b.hourlyMetrics.cbegin(); it != b.hourlyMetrics.cend(); ++it) {
        HourlyActivityMetrics& m = s.hourlyMetrics[it.key()];
        m.keystrokes = saturatingAdd(m.keystrokes, it->keystrokes);
        m.mouseDistance += it->mouseDistance;
        m.scrollLaps = saturatingAdd(m.scrollLaps, it->scrollLaps);
        m.mouseClicks = saturatingAdd(m.mouseClicks, it->mouseClicks);
    }
    return s;
}

Others combine(QList<DeviceActivity> devices) {
    // The id breaks ties between computers of the same name, so the order does not depend on how
    // the folder was listed.
    std::sort(devices.begin(), devices.end(), [](const DeviceActivity& a, const DeviceActivity& b) {
        return std::tie(a.info.name, a.info.id) < std::tie(b.info.name, b.info.id);
    });
    Others others;
    for (const DeviceActivity& d : devices) {
        for (const DailyActivityData& r : d.history) {
            const auto it = others.days.find(r.id);
            // Even a day's first record goes through sum(), with an empty one, so its score is
            // computed here and not taken from the file.
            if (it == others.days.end())
                others.days.insert(r.id, sum(DailyActivityData(r.id), r));
            else
                *it = sum(*it, r);
        }
        if (d.hourly) {
            // operator[] makes an entry without a date for a new day. It is replaced by one that
            // has the date, because sum() keeps the date of its first argument. Computers whose
            // last days differ end up in separate entries.
            HourlyActivityData& h = others.hourlyByDay[d.hourly->date];
            h = sum(h.date.isEmpty() ? HourlyActivityData(d.hourly->date) : h, *d.hourly);
        }
    }
    // Moved only now, since the loop above reads the records in place.
    others.devices = std::move(devices);
    return others;
}

// An empty result can also mean that the devices folder could not be listed; `skipped` gets
// nothing in that case.
QList<DeviceActivity> readOthers(const QString& syncFolder, const QString& ownId,
                                 QStringList* skipped) {
    QList<DeviceActivity> out;
    const auto entries = fs::listEntries(devicesFolder(syncFolder));
    if (!entries)
        return out;
    for (const fs::DirEntry& e : *entries) {
        const QString id = e.path.section(u'/', -1);
        // These entries are passed over silently; only a folder that looks like another computer's
        // and fails to read is reported.
        if (!isDeviceId(id) || id == ownId || !fs::isDirectory(e.path))
            continue;
        QString error;
        if (auto device = readDevice(e.path, &error))
            out.append(std::move(*device));
        else if (skipped)
            skipped->append(error);
    }
    return out;
}

QList<DailyActivityData> addUp(const QList<DailyActivityData>& own, const Others& others) {
    // Works on a copy, so `others` stays as combine() built it and can be added to a newer own
    // history later. Own days must be unique: a repeated one would be added twice.
    QHash<QString, DailyActivityData> days = others.days;
    for (const DailyActivityData& r : own) {
        const auto it = days.find(r.id);
        if (it == days.end())
            days.insert(r.id, sum(r, DailyActivityData(r.id)));
        else
            *it = sum(r, *it);
    }
    QList<DailyActivityData> out = days.values();
    // The hash gives its values in no set order.
    std::sort(out.begin(), out.end(),
              [](const DailyActivityData& a, const DailyActivityData& b) { return a.id < b.id; });
    return out;
}

} // namespace kelpling::sync
