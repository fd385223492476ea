// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/Export.h"

#include "base/FileSystem.h"
#include "data/ActivityFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace kelpling {
namespace {

// A cell as text: one a spreadsheet would take for a formula (starting with =, +, -, @, a
// tab or a carriage return) gets the usual leading apostrophe, so it is shown, never run.
QByteArray csvField(const QString& text) {
    QByteArray bytes = text.toUtf8();
    // Done before the quoting below, so the apostrophe ends up inside the quotes: =1,2 becomes
    // "'=1,2".
    if (!bytes.isEmpty() && QByteArrayView("=+-@\t\r").contains(bytes.front()))
        bytes.prepend('\'');
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') &&
        !bytes.contains('\n'))
        return bytes;
    // Inner quotes are doubled before the outer ones are added, or those would be doubled too: a"b
    // becomes "a""b".
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

// Shortest digits that read back the same double, never an exponent, C locale.
QByteArray decimal(double value) {
    return QByteArray::number(value, 'f', QLocale::FloatingPointShortest);
}

QByteArray csv(const QList<DailyActivityData>& history) {
    QByteArray out = "date,keystrokes,mouseDistance,scrollLaps,mouseClicks\r\n";
    // 48 bytes a row is only an estimate to save reallocations; longer rows still fit, as the
    // array grows.
    out.reserve(out.size() + history.size() * 48);
    for (const DailyActivityData& d : history) {
        // Only the day id is free text; the other cells are plain numbers and need no quoting.
        // Their order must match the header line above.
        out += csvField(d.id);
        out += ',';
        out += QByteArray::number(d.keystrokes);
        out += ',';
        out += decimal(d.mouseDistance);
        out += ',';
        out += QByteArray::number(d.scrollLaps);
        out += ',';
        out += QByteArray::number(d.mouseClicks);
        out += "\r\n";
    }
    return out;
}

QJsonArray jsonDays(const QList<DailyActivityData>& history) {
    QJsonArray days;
    for (const DailyActivityData& d : history)
        days.append(QJsonObject{{QStringLiteral("date"), d.id},
                                {QStringLiteral("keystrokes"), d.keystrokes},
                                {QStringLiteral("mouseDistance"), d.mouseDistance},
                                {QStringLiteral("scrollLaps"), d.scrollLaps},
                                {QStringLiteral("mouseClicks"), d.mouseClicks}});
    return days;
}

void sortByDay(QList<DailyActivityData>& history) {
    // Compares the ids as text; days with the same id keep the order they came in.
    std::stable_sort(
        history.begin(), history.end(),
        [](const DailyActivityData& a, const DailyActivityData& b) { return a.id < b.id; });
}

// "devices" and "today" are left out entirely when their pointer is null, so a reader of the file
// must treat both as optional.
QByteArray json(const QList<DailyActivityData>& history, const HourlyActivityData* today,
                const QList<ExportedDevice>* devices = nullptr) {
    QJsonObject root{{QStringLiteral("days"), jsonDays(history)}};
    if (devices) {
        QJsonArray list;
        // Taken by value, so sorting the days leaves the caller's list untouched.
        for (ExportedDevice d : *devices) {
            sortByDay(d.days);
            list.append(QJsonObject{{QStringLiteral("id"), d.id},
                                    {QStringLiteral("name"), d.name},
                                    {QStringLiteral("days"), jsonDays(d.days)}});
        }
        root.insert(QStringLiteral("devices"), list);
    }
    if (today) {
        QJsonArray hours;
        // Every hour is written, also one without counts, so the list has 24 entries and the
        // position equals the hour.
        for (int hour = 0; hour < 24; ++hour) {
            const HourlyActivityMetrics m = today->metrics(hour);
            hours.append(QJsonObject{{QStringLiteral("hour"), hour},
                                     {QStringLiteral("keystrokes"), m.keystrokes},
                                     {QStringLiteral("mouseDistance"), m.mouseDistance},
                                     {QStringLiteral("scrollLaps"), m.scrollLaps},
                                     {QStringLiteral("mouseClicks"), m.mouseClicks}});
        }
        root.insert(QStringLiteral("today"), QJsonObject{{QStringLiteral("date"), today->date},
                                                         {QStringLiteral("hours"), hours}});
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace

std::optional<ExportFormat> exportFormatNamed(const QString& name) {
    // Case does not matter, so CSV and csv are the same; an unknown or empty name gives no format,
    // and the caller decides what to do then.
    if (name.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Csv;
    if (name.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Json;
    return std::nullopt;
}

QString exportFormatName(ExportFormat format) {
    return format == ExportFormat::Csv ? QStringLiteral("csv") : QStringLiteral("json");
}

// The history is taken by value and sorted here, so callers may pass it in any order. CSV holds
// only the days: `today` is used for JSON alone.
QByteArray exportActivity(QList<DailyActivityData> history, const HourlyActivityData* today,
                          ExportFormat format) {
    sortByDay(history);
    return format == ExportFormat::Csv ? csv(history) : json(history, today);
}

// As above, with each computer's own days added to the JSON. CSV leaves the devices out; in JSON
// an empty list still writes an empty "devices" array.
QByteArray exportActivity(QList<DailyActivityData> history, const HourlyActivityData* today,
                          const QList<ExportedDevice>& devices, ExportFormat format) {
    sortByDay(history);
    return format == ExportFormat::Csv ? csv(history) : json(history, today, &devices);
}

bool writeExportFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). After a
    // failed open or a short write, commit() is not reached and a file already at `path` keeps its
    // old content.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

std::optional<StoredActivity> readStoredActivity(const QString& folder, QString* error) {
    StoredActivity stored;
    const QString historyPath = folder + u'/' + ActivityFiles::dataFileName;
    // A missing history is no error and leaves the history empty; one that exists but cannot be
    // read or decoded fails the whole call.
    if (fs::exists(historyPath)) {
        const auto bytes = fs::readWholeFile(historyPath, error);
        if (!bytes)
            return std::nullopt;
        QString why;
        auto history = decodeHistory(*bytes, &why);
        if (!history) {
            if (error)
                *error =
                    QStringLiteral("\"%1\" is not a readable history: %2").arg(historyPath, why);
            return std::nullopt;
        }
        // Leaves one record for each day, so the export has no repeated dates.
        mergeDuplicateDays(*history);
        stored.history = std::move(*history);
    }
    // Read without passing `error`: an hourly file that is missing or unreadable does not fail the
    // call, and the history is returned without the hours.
    if (const auto bytes = fs::readWholeFile(folder + u'/' + ActivityFiles::hourlyDataFileName))
        stored.hourly = decodeHourly(*bytes);
    return stored;
}

} // namespace kelpling
