// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/CommandLine.h"

#include "app/TodayCounts.h"
#include "BuildInfo.h"
#include "data/SyncDevices.h"

#include <QCommandLineParser>
#include <QDateTime>

namespace kelpling {
namespace {

// Turns the program's arguments into a CommandLine value and then carries it out. parseCommandLine
// only decides: it touches no stored data and reports a bad combination as an Error action with
// its reason. runCommandLine prints the help or version, or reads the stored activity, adds the
// other computers' counts when a sync folder is set, and returns the exit status. Results go to
// `out` and complaints to `err`, so redirected output holds nothing but the data.
void print(std::FILE* stream, const QString& text) {
    // Messages are converted to the locale's encoding; the export and today's counts are
    // ready-made bytes and do not pass through here.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Every other computer's counts from the sync folder, the damaged folders said on `err`.
sync::Others readOtherComputers(const SyncSettings& sync, std::FILE* err) {
    QStringList skipped, warnings;
    sync::Others others =
        sync::combine(sync::readOthers(sync.folder, sync.deviceId, &skipped, &warnings));
    // A damaged folder costs only its own counts: it is named on `err` and the exit status does
    // not change.
    for (const QString& why : skipped)
        print(err, QStringLiteral("kelpling: left out a damaged computer folder: %1\n").arg(why));
    for (const QString& why : warnings)
        print(err, QStringLiteral("kelpling: %1\n").arg(why));
    return others;
}

int printToday(const StoredActivity& stored, const SyncSettings& sync,
               const CommandLine& commandLine, std::FILE* out, std::FILE* err) {
    const QString todayKey = dayKey(QDateTime::currentDateTime());
    std::optional<sync::Others> others;
    if (!sync.folder.isEmpty())
        others = readOtherComputers(sync, err);
    const auto& running = commandLine.runningToday;
    // Both optionals become null pointers when empty, so todayCounts can tell "no sync folder"
    // from "a folder without other computers", and "no running counts" from counts of zero.
    const TodayCounts counts =
        todayCounts(stored, todayKey, sync.baseline, others ? &*others : nullptr,
                    running ? &*running : nullptr);
    const QByteArray bytes = commandLine.json ? todayJson(counts) : todayText(counts);
    // The flush is part of the check: a small write may only fill the stream's buffer, and a full
    // disk or closed pipe then shows up first when it is flushed.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) != size_t(bytes.size()) ||
        std::fflush(out) != 0) {
        print(err, QStringLiteral("kelpling: cannot write to standard output\n"));
        return 1;
    }
    return 0;
}

} // namespace

// Checks run from the broadest to the most specific, and the first one that applies decides the
// result. Nothing is printed and the process is not ended here; the caller acts on the returned
// action.
CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A desktop pet that counts your key presses, pointer travel and scroll "
                       "laps.\nWithout options it starts the pet (one copy per user and "
                       "display)."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption exportOption(
        QStringLiteral("export"),
        QStringLiteral("Write the whole history (one row or object per day; in JSON also "
                       "today's hours) to FILE, or to standard output without FILE, and "
                       "exit. The pet is not started and no data file is written."),
        QStringLiteral("csv|json"));
    parser.addOption(help);
    parser.addOption(version);
    const QCommandLineOption deviceOption(
        QStringLiteral("device"),
        QStringLiteral("With --export and a sync folder: \"all\" computers' counts added up (the "
                       "default), or \"this\" computer's alone."),
        QStringLiteral("this|all"));
    const QCommandLineOption todayOption(
        QStringLiteral("today"),
        QStringLiteral("Print today's counts of this computer (and of all computers with a sync "
                       "folder) as one line, from the saved files, and exit. The pet is not "
                       "started and no data file is written."));
    const QCommandLineOption jsonOption(
        QStringLiteral("json"), QStringLiteral("With --today: a JSON object instead of a line."));
    parser.addOption(exportOption);
    parser.addOption(deviceOption);
    parser.addOption(todayOption);
    parser.addOption(jsonOption);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Where --export writes (optional)."),
                                 QStringLiteral("[FILE]"));

    CommandLine result;
    // Taken only after every option and the positional argument are registered, since the text
    // lists what the parser knows at this moment. It is kept in each result, so an Error can show
    // the usage too.
    result.helpText = parser.helpText();
    // The program's name as users type it (Qt would put the path it was started by, or a
    // placeholder before the application object exists).
    const QString usage = QStringLiteral("Usage: ");
    // Replaces the word after "Usage: ". With "Usage: /usr/bin/kelpling [options]" at 0, the name
    // starts at 7 and the next space is at 24, so 17 characters are swapped. If the marker or the
    // space is not found, the text stays as it is.
    if (const qsizetype from = result.helpText.indexOf(usage); from >= 0) {
        const qsizetype name = from + usage.size();
        const qsizetype end = result.helpText.indexOf(u' ', name);
        if (end > name)
            result.helpText.replace(name, end - name, QStringLiteral("kelpling"));
    }
    // Changes the shared result through the reference and returns a copy, so the help text set
    // above travels with the error.
    const auto fail = [&](const QString& why) {
        result.action = CommandLine::Action::Error;
        result.error = why;
        return result;
    };
    // parse() reports a problem by returning false, where process() would print it and end the
    // program itself.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help and version come before the combination checks, so "--help --json" still shows the
    // help. An option the parser does not know has already failed above.
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    // Has to precede the --today branch: past that branch nothing looks at --json, and it would be
    // silently ignored.
    if (parser.isSet(jsonOption) && !parser.isSet(todayOption))
        return fail(QStringLiteral("--json goes with --today."));
    // Complete on its own: --today takes no FILE, no --device and no --export, and each of these
    // is refused instead of ignored.
    if (parser.isSet(todayOption)) {
        if (parser.isSet(exportOption))
            return fail(QStringLiteral("--today and --export do not go together."));
        if (parser.isSet(deviceOption))
            return fail(QStringLiteral("--device goes with --export."));
        if (!positional.isEmpty())
            return fail(QStringLiteral("Unexpected argument '%1'.").arg(positional.first()));
        result.action = CommandLine::Action::Today;
        result.json = parser.isSet(jsonOption);
        return result;
    }
    // Neither --today nor --export: the action keeps its initial value, but a stray word or a lone
    // --device is an error, so a mistyped command does not pass as a plain start.
    if (!parser.isSet(exportOption)) {
        if (parser.isSet(deviceOption))
            return fail(QStringLiteral("--device goes with --export."));
        if (!positional.isEmpty())
            return fail(QStringLiteral("Unexpected argument '%1'.").arg(positional.first()));
        return result;
    }
    const auto format = exportFormatNamed(parser.value(exportOption));
    if (!format)
        return fail(QStringLiteral("Unknown export format '%1' (csv or json).")
                        .arg(parser.value(exportOption)));
    if (positional.size() > 1)
        return fail(QStringLiteral("--export takes one FILE, not %1.").arg(positional.size()));
    if (parser.isSet(deviceOption)) {
        // Compared in lower case, so "ALL" is accepted, while the error message quotes the value
        // as the user typed it.
        const QString device = parser.value(deviceOption).toLower();
        if (device != QLatin1String("this") && device != QLatin1String("all"))
            return fail(QStringLiteral("Unknown device '%1' (this or all).")
                            .arg(parser.value(deviceOption)));
        result.device =
            device == QLatin1String("this") ? CommandLine::Device::This : CommandLine::Device::All;
    }
    result.action = CommandLine::Action::Export;
    result.format = *format;
    // value(0) yields an empty string when no FILE was given, which runCommandLine takes as
    // standard output.
    result.exportFile = positional.value(0);
    return result;
}

int runCommandLine(const CommandLine& commandLine, const QString& storeFolder, std::FILE* out,
                   std::FILE* err) {
    return runCommandLine(commandLine, storeFolder, SyncSettings{}, out, err);
}

// Returns the exit status: 0 when done, 1 when stored data cannot be read or output cannot be
// written, 2 for a wrong command line. For Run it does nothing and returns 0; starting the pet is
// left to the caller.
int runCommandLine(const CommandLine& commandLine, const QString& storeFolder,
                   const SyncSettings& sync, std::FILE* out, std::FILE* err) {
    switch (commandLine.action) {
    case CommandLine::Action::Run:
        return 0;
    case CommandLine::Action::Help:
        print(out, commandLine.helpText);
        return 0;
    case CommandLine::Action::Version:
        print(out, QStringLiteral("%1 %2\n").arg(QLatin1String(buildinfo::kDisplayName),
                                                 QLatin1String(buildinfo::kVersion)));
        return 0;
    case CommandLine::Action::Error:
        print(err,
              QStringLiteral("kelpling: %1\n\n").arg(commandLine.error) + commandLine.helpText);
        return 2;
    // Only these two need the stored files, so the other actions work even when the store cannot
    // be read.
    case CommandLine::Action::Export:
    case CommandLine::Action::Today:
        break;
    }

    QString error;
    const auto stored = readStoredActivity(storeFolder, &error);
    const bool askedForToday = commandLine.action == CommandLine::Action::Today;
    if (!stored) {
        print(err, QStringLiteral("kelpling: cannot %1: %2\n")
                       .arg(askedForToday ? QStringLiteral("read today's counts")
                                          : QStringLiteral("export"),
                            error));
        return 1;
    }
    if (askedForToday)
        return printToday(*stored, sync, commandLine, out, err);
    // The hourly file holds the breakdown of the last day something was counted: today's
    // only when that day is today.
    const bool hourlyIsToday =
        stored->hourly && stored->hourly->date == dayKey(QDateTime::currentDateTime());
    // Points into `stored`, which must outlive every use of it below. Null means that there are no
    // hours for today.
    const HourlyActivityData* today = hourlyIsToday ? &*stored->hourly : nullptr;
    QByteArray bytes;
    // This computer alone: the history goes out as stored, and neither the baseline nor the sync
    // folder is consulted.
    if (sync.folder.isEmpty() || commandLine.device == CommandLine::Device::This) {
        bytes = exportActivity(stored->history, today, commandLine.format);
    } else {
        // Every computer: this one's files plus every other computer's folder that reads.
        const sync::Others others = readOtherComputers(sync, err);
        const QString todayKey = dayKey(QDateTime::currentDateTime());
        // This computer's part: its counts less what a copied home brought along.
        const QList<DailyActivityData> own = sync::lessBaseline(stored->history, sync.baseline);
        // Without hours of its own for today, this computer starts from an empty record under
        // today's key, so the other computers' hours still have something to be added to.
        HourlyActivityData hours =
            today ? sync::lessBaseline(*today, sync.baseline) : HourlyActivityData(todayKey);
        if (const auto it = others.hourlyByDay.constFind(todayKey); it != others.hourlyByDay.cend())
            hours = sync::sum(hours, *it);
        // This computer comes first, with the same reduced counts that enter the total. If a day
        // holds 900 key presses, 200 of them in the baseline, and another computer counted 300,
        // the list shows 700 and 300 and the total is 1000.
        QList<ExportedDevice> devices{{sync.deviceId, sync.hostName, own}};
        for (const sync::DeviceActivity& d : others.devices)
            devices.append({d.info.id, d.info.name, d.history});
        bytes = exportActivity(sync::addUp(own, others), &hours, devices, commandLine.format);
    }
    if (commandLine.exportFile.isEmpty()) {
        const bool written =
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) == size_t(bytes.size()) &&
            std::fflush(out) == 0;
        if (!written) {
            print(err, QStringLiteral("kelpling: cannot write the export to standard output\n"));
            return 1;
        }
        return 0;
    }
    // `error` is reused here; the read above succeeded, so it now carries the reason for the
    // failed write.
    if (!writeExportFile(commandLine.exportFile, bytes, &error)) {
        print(err, QStringLiteral("kelpling: cannot write \"%1\": %2\n")
                       .arg(commandLine.exportFile, error));
        return 1;
    }
    return 0;
}

} // namespace kelpling
