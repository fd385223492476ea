// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/HistoryExportDialog.h"

#include "data/UnifiedDataManager.h"
#include "platform/Desktop.h"
#include "text/Texts.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelpling {

// Saves the activity history to a file the user picks, speaking up only when the write fails. The
// format is settled before any bytes are made: exportTarget() lets a known suffix in the chosen
// name win over the dialog's filter, and the path and format it returns are the ones used from
// there on.
ExportTarget exportTarget(const QString& chosenPath, ExportFormat chosenFilter) {
    const QString suffix = QFileInfo(chosenPath).suffix();
    if (const auto named = exportFormatNamed(suffix))
        return {chosenPath, *named};
    // QFileInfo::suffix() is the text after the last dot, so a dotted name such as "report.2026"
    // names no format and becomes "report.2026.csv" under the CSV filter.
    return {chosenPath + u'.' + exportFormatName(chosenFilter), chosenFilter};
}

void exportHistoryWithDialog(QWidget* parent, const UnifiedDataManager& store, Desktop& desktop) {
    const QString csvFilter = text::get(text::Key::export_filter_csv);
    const QString jsonFilter = text::get(text::Key::export_filter_json);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString suggested = folder + QStringLiteral("/kelpling-history-") +
                              QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".csv");
    // Goes in as the filter selected at first, matching the suggested name's suffix, and comes
    // back as the one the user left selected; its text is then compared to tell the format.
    QString chosenFilter = csvFilter;
    const QString chosen =
        QFileDialog::getSaveFileName(parent, text::get(text::Key::export_dialog_title), suggested,
                                     csvFilter + QStringLiteral(";;") + jsonFilter, &chosenFilter);
    if (chosen.isEmpty())
        return; // cancelled
    const ExportTarget target =
        exportTarget(chosen, chosenFilter == jsonFilter ? ExportFormat::Json : ExportFormat::Csv);
    const HourlyActivityData& today = store.todayHourlyData();
    const QByteArray bytes = exportActivity(store.historyWithToday(), &today, target.format);
    QString error;
    if (writeExportFile(target.path, bytes, &error))
        return;
    AlertSpec alert;
    alert.style = AlertSpec::Style::Warning;
    alert.title = text::get(text::Key::export_failed_title);
    alert.text = text::format(text::Key::export_failed_message, {target.path, error});
    alert.buttons = {text::get(text::Key::ok)};
    desktop.runModalAlert(alert);
}

} // namespace kelpling
