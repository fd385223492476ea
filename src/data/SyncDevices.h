// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The computers of a sync folder (namespace sync): where each one's files lie, how they are
// coded, read and written, and how their counts are added up.
//
// Several computers, one history: a folder that the user's own sync engine (Syncthing,
// Nextcloud, a network share) keeps alike on every computer. Each computer writes only its
// own folder in it, and every computer reads them all and adds them up, so two computers
// never write the same file and there is nothing for the engine to merge:
//
//   <sync folder>/Kelpling/devices/<device id>/activity_history.json  the history, as locally
//                                              hourly_activity.json   the last day's hours
//                                              device.json            {id, name, updated, writer}
//   <sync folder>/Kelpling/forgotten/<device id>/                     a computer forgotten
//
// A device id is a random UUID made once per computer and kept in its settings, outside the
// sync folder, beside a random writer token that only this computer writes into its
// device.json: the id names the folder, the token tells whether the folder is still this
// computer's (a renamed computer keeps both; a copied home that runs beside the original
// is told by a device.json it did not write). Host names are for display only.
//
// Everything in the folder comes from other computers and is data to check: only those three
// names are read in a device folder, only folders named by a device id, never through a link
// and never more than a size cap; conflict copies, backups and temporary files a sync engine
// leaves beside them are never read, and a day counts only with a real date key.
#include "data/ActivityRecords.h"

#include <QDate>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kelpling::fs {
class Folder;
}

namespace kelpling::sync {

inline const QString kDeviceFileName = QStringLiteral("device.json");

QString devicesFolder(const QString& syncFolder);
QString deviceFolder(const QString& syncFolder, const QString& deviceId);
QString forgottenFolder(const QString& syncFolder);
// Whether a name is a device id: a UUID in lower-case hex with hyphens.
bool isDeviceId(const QString& name);
QString newDeviceId();
// The name a file of this computer's folder is written under before it is renamed into
// place: one Syncthing takes for its own temporary files and never carries, and new on every
// call, so that two writers (a copied home beside the original) never share one.
QString temporaryName(const QString& fileName);
// Where this computer keeps its baseline (below), in its own data folder: never synced.
inline const QString kBaselineFileName = QStringLiteral("sync_baseline.json");

// A writer token: 32 lower-case hex digits, random.
QString newWriterToken();
bool isWriterToken(const QString& token);

// The most device.json may hold; anything larger is not one.
inline constexpr qint64 maxDeviceFileBytes = 64 * 1024;
// The most another computer's history or hours may hold: 8 MiB (ten years of days are about
// 0.5 MB); a larger one is not read, and that computer is skipped with a warning.
inline constexpr qint64 maxPeerFileBytes = 8 * 1024 * 1024;

// Whether a day key from another computer can hold counts: exactly "yyyy-MM-dd" of a real
// date, not before 2000 and not after `latest` (tomorrow, for clocks a little ahead).
bool isCountableDay(const QString& key, const QDate& latest);

struct DeviceInfo {
    QString id;
    QString name; // the computer's host name, for display only
    QDateTime updated;
    QString writer; // the writer token; empty in files of earlier versions
    bool operator==(const DeviceInfo&) const = default;
};
QByteArray encodeDeviceInfo(const DeviceInfo& info);
// Strict on its members ("id" a device id, "name" a string, "updated" an ISO date string,
// "writer" a writer token when present); others are ignored (a newer version's).
std::optional<DeviceInfo> decodeDeviceInfo(const QByteArray& json, QString* error = nullptr);

// One computer's counts as its folder holds them.
struct DeviceActivity {
    DeviceInfo info;
    QList<DailyActivityData> history; // one record per day
    std::optional<HourlyActivityData> hourly;
};

// Reads a device folder; nullopt, with `error`, when it is damaged: device.json or the
// history missing, a link, too large or not decoding, or device.json naming another id than
// the folder. An hourly file that does not decode is left out. Days whose keys cannot hold
// counts (isCountableDay) are left out, and `warning` then says how many and the first.
// Never writes, never follows a link below `devices`.
std::optional<DeviceActivity> readDevice(const fs::Folder& devices, const QString& id,
                                         const QDate& latestDay, QString* error = nullptr,
                                         QString* warning = nullptr);
// The same for a folder by its path (the latest day: tomorrow).
std::optional<DeviceActivity> readDevice(const QString& folder, QString* error = nullptr,
                                         QString* warning = nullptr);

// Writes this computer's folder: each file through temporaryName() and renamed over the
// old one; no folder on the way below the sync folder is a link or is made through one.
// False, with `error`, when a file could not be written (the others may have been). The
// bytes written as device.json go to `deviceFile`.
bool writeDevice(const QString& syncFolder, const DeviceActivity& own, QString* error = nullptr,
                 QByteArray* deviceFile = nullptr);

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
// ones are left out and named in `skipped`, days left out of the others in `warnings`.
QList<DeviceActivity> readOthers(const QString& syncFolder, const QString& ownId,
                                 QStringList* skipped = nullptr, QStringList* warnings = nullptr);
// A history plus the others', day by day, ascending by day.
QList<DailyActivityData> addUp(const QList<DailyActivityData>& own, const Others& others);

// What a computer made from a copy of another one's home had counted when the two were told
// apart: days the copy brought along, which stay counted under the original's folder. This
// computer's part of every sum is its counts less these.
struct Baseline {
    QHash<QString, DailyActivityData> days; // by day key
    std::optional<HourlyActivityData> hourly;
    bool isEmpty() const { return days.isEmpty() && !hourly; }
    bool operator==(const Baseline&) const = default;
};
// At the split: for each day (and each hour of the hourly file's day), the smaller of this
// computer's counts and what the original's folder holds, which never counts a key twice.
// Without the original's folder, all of this computer's counts so far.
Baseline baselineAtSplit(const DeviceActivity& own, const std::optional<DeviceActivity>& original);
// Counts less the baseline, each counter at least 0.
DailyActivityData lessBaseline(const DailyActivityData& day, const Baseline& baseline);
HourlyActivityData lessBaseline(const HourlyActivityData& hours, const Baseline& baseline);
QList<DailyActivityData> lessBaseline(const QList<DailyActivityData>& history,
                                      const Baseline& baseline);
QByteArray encodeBaseline(const Baseline& baseline);
std::optional<Baseline> decodeBaseline(const QByteArray& json, QString* error = nullptr);

} // namespace kelpling::sync
