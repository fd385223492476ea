#pragma once

// Several computers, one history: a folder that the user's own sync engine (Syncthing,
// Nextcloud, a network share) keeps alike on every computer. Each computer writes only its
// own folder in it, and every computer reads them all and adds them up, so two computers
// never write the same file and there is nothing for the engine to merge:
//
//   <sync folder>/Kelpling/devices/<device id>/activity_history.json  the history, as locally
//                                              hourly_activity.json   the last day's hours
//                                              device.json            {id, name, updated}
//   <sync folder>/Kelpling/forgotten/<device id>/                     a computer forgotten
//
// A device id is a random UUID made once per computer and kept in its settings, outside the
// sync folder. Only those three names are read in a device folder, and only folders named by
// a device id: conflict copies, backups and temporary files a sync engine leaves beside them
// are never read.
#include "data/ActivityRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kelpling::sync {

inline const QString kDeviceFileName = QStringLiteral("device.json");

QString devicesFolder(const QString& syncFolder);
QString deviceFolder(const QString& syncFolder, const QString& deviceId);
QString forgottenFolder(const QString& syncFolder);
// Whether a name is a device id: a UUID in lower-case hex with hyphens.
bool isDeviceId(const QString& name);
QString newDeviceId();
// The name a file of this computer's folder is written under before it is renamed into
// place: one Syncthing takes for its own temporary files and never carries.
QString temporaryName(const QString& fileName);

struct DeviceInfo {
    QString id;
    QString name; // the computer's host name
    QDateTime updated;
    bool operator==(const DeviceInfo&) const = default;
};
QByteArray encodeDeviceInfo(const DeviceInfo& info);
// Strict on the three members ("id" a device id, "name" a string, "updated" an ISO date
// string); others are ignored (a newer version's).
std::optional<DeviceInfo> decodeDeviceInfo(const QByteArray& json, QString* error = nullptr);

// One computer's counts as its folder holds them.
struct DeviceActivity {
    DeviceInfo info;
    QList<DailyActivityData> history; // one record per day
    std::optional<HourlyActivityData> hourly;
};

// Reads a device folder; nullopt, with `error`, when it is damaged: device.json or the
// history missing or not decoding, or device.json naming another id than the folder. An
// hourly file that does not decode is left out. Never writes.
std::optional<DeviceActivity> readDevice(const QString& folder, QString* error = nullptr);

// Writes this computer's folder: each file through temporaryName() and renamed over the
// old one. False, with `error`, when a file could not be written (the others may have been).
bool writeDevice(const QString& syncFolder, const DeviceActivity& own, QString* error = nullptr);

// Adds records up: the counters summed, the score that of the sums.
DailyActivityData sum(const DailyActivityData& a, const DailyActivityData& b);
HourlyActivityData sum(const HourlyActivityData& a, const HourlyActivityData& b);

// The other computers' counts added up, by day: what a computer adds to its own to show all
// of them. Built from the folders as read, so reading a folder again changes nothing unless
// the folder did.
struct Others {
    QHash<QString, DailyActivityData> days;         // by day key
    QHash<QString, HourlyActivityData> hourlyByDay; // by day key
    QList<DeviceActivity> devices;                  // in the order of their names
};
Others combine(QList<DeviceActivity> devices);

// Every other computer's folder of the sync folder that reads (not `ownId`'s); the damaged
// ones are left out and named in `skipped`.
QList<DeviceActivity> readOthers(const QString& syncFolder, const QString& ownId,
                                 QStringList* skipped = nullptr);
// A history plus the others', day by day, ascending by day.
QList<DailyActivityData> addUp(const QList<DailyActivityData>& own, const Others& others);

} // namespace kelpling::sync
