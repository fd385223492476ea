// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/Export.h"

#include <QString>

class QWidget;

namespace kelpling {

class Desktop;
class UnifiedDataManager;

// Where an export goes and in which format: the file's own suffix (.csv or .json, any case)
// when it has one, else the format of the filter chosen in the dialog, whose suffix is then
// added.
struct ExportTarget {
    QString path;
    ExportFormat format = ExportFormat::Csv;
};
ExportTarget exportTarget(const QString& chosenPath, ExportFormat chosenFilter);

// The profile center's "Export…": asks where to save (CSV or JSON; the Documents folder and a
// dated name to start with), writes the store's history with today's live counts there, and
// tells in an alert when the file cannot be written.
void exportHistoryWithDialog(QWidget* parent, const UnifiedDataManager& store, Desktop& desktop);

} // namespace kelpling
