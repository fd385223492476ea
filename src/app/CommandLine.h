// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/Export.h"
#include "data/SyncDevices.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace kelpling {

// What the command line asks for. Everything but `Run` is done without a display and ends
// the process.
struct CommandLine {
    enum class Action { Run, Help, Version, Export, Today, Error };
    Action action = Action::Run;
    ExportFormat format = ExportFormat::Csv;
    // With a sync folder: every computer's counts added up, or this computer's alone.
    enum class Device { All, This };
    Device device = Device::All;
    QString exportFile; // empty: standard output
    bool json = false;  // for Today: a JSON object instead of a line of text
    // For Today: what the running program has counted today, saved or not, when one answers.
    std::optional<DailyActivityData> runningToday;
    QString error;    // for Error: what was wrong
    QString helpText; // the usage, for Help and Error
};

// Parses the arguments (the program's name first): --help, --version, --export csv|json
// [--device this|all] [FILE], --today [--json]. Anything unknown is an Error.
CommandLine parseCommandLine(const QStringList& arguments);

// Runs a command line that ends the process and answers its exit status: 0 when done, 1 when
// the export failed (`err` says why), 2 for a command line it does not understand (the usage
// on `err`). `storeFolder` is where the activity files are; nothing there is written.
int runCommandLine(const CommandLine& commandLine, const QString& storeFolder, std::FILE* out,
                   std::FILE* err);

// The sync folder as the settings name it (an empty folder: none).
struct SyncSettings {
    QString folder;
    QString deviceId;
    QString hostName;
    // What this computer counts less in every sum (a copied home's days, counted under the
    // original's folder).
    sync::Baseline baseline;
};
// The same; with a sync folder, --export adds every other computer's counts to this one's
// (unless --device this), and JSON lists each computer's days under "devices"; --today tells
// every computer's day beside this one's.
int runCommandLine(const CommandLine& commandLine, const QString& storeFolder,
                   const SyncSettings& sync, std::FILE* out, std::FILE* err);

} // namespace kelpling
