// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kelpling {

// Taking the counts out of the program: the history, one row (CSV) or object (JSON) per day,
// and in JSON today's hourly breakdown.
enum class ExportFormat { Csv, Json };

// "csv" or "json", in any case; nullopt for anything else.
std::optional<ExportFormat> exportFormatNamed(const QString& name);
QString exportFormatName(ExportFormat format);

// The export of `history` (sorted by day here) and, in JSON, of `today`'s 24 hours when
// given. CSV follows RFC 4180: a header row "date,keystrokes,mouseDistance,scrollLaps", CRLF
// line ends, a field quoted when it holds a comma, a quote or a line end. Travel is in
// points, with as many digits as it takes to read back the same value; every number is
// written the same in every locale.
QByteArray exportActivity(QList<DailyActivityData> history, const HourlyActivityData* today,
                          ExportFormat format);

// One computer's part of an export of all computers: in JSON, "devices" lists each with its
// id, name and days (CSV has the totals only).
struct ExportedDevice {
    QString id;
    QString name;
    QList<DailyActivityData> days;
};
QByteArray exportActivity(QList<DailyActivityData> history, const HourlyActivityData* today,
                          const QList<ExportedDevice>& devices, ExportFormat format);

// Writes an export to `path` whole or not at all (a temporary file renamed over it); false
// with `error` when it cannot.
bool writeExportFile(const QString& path, const QByteArray& bytes, QString* error);

// What the store's folder holds, read without writing anything: the history (one record per
// day, as a load makes it; empty when there is no file) and the hourly file when it decodes.
// nullopt, with `error`, when the history is there but cannot be read or does not decode.
struct StoredActivity {
    QList<DailyActivityData> history;
    std::optional<HourlyActivityData> hourly;
};
std::optional<StoredActivity> readStoredActivity(const QString& folder, QString* error);

} // namespace kelpling
