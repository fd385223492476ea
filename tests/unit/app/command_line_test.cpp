// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/CommandLine.h"
#include "app/HistoryExportDialog.h"
#include "BuildInfo.h"
#include "platform/BundleInfo.h"
#include "text/Texts.h"

#include <gtest/gtest.h>

using namespace kelpling;

TEST(CommandLineParsing, EachOptionAndEachMistake) {
    using Action = CommandLine::Action;
    struct Row {
        QStringList arguments; // after the program's name
        Action action;
        ExportFormat format = ExportFormat::Csv;
        QString file = {};
    };
    const Row rows[] = {
        {{}, Action::Run},
        {{"--help"}, Action::Help},
        {{"-h"}, Action::Help},
        {{"--version"}, Action::Version},
        {{"--export", "csv"}, Action::Export, ExportFormat::Csv},
        {{"--export=JSON", "out.json"}, Action::Export, ExportFormat::Json, "out.json"},
        {{"--export", "json", "-"}, Action::Export, ExportFormat::Json, "-"},
        {{"--bogus"}, Action::Error},
        {{"--export"}, Action::Error},
        {{"--export", "xml"}, Action::Error},
        {{"--export", "csv", "a", "b"}, Action::Error},
        {{"stray"}, Action::Error},
    };
    for (const Row& r : rows) {
        const QString line = r.arguments.join(u' ');
        SCOPED_TRACE(line.toStdString());
        const CommandLine c = parseCommandLine(QStringList{"kelpling"} + r.arguments);
        EXPECT_EQ(c.action, r.action);
        if (r.action == Action::Export) {
            EXPECT_EQ(c.format, r.format);
            EXPECT_EQ(c.exportFile, r.file);
        }
        if (r.action == Action::Error) {
            EXPECT_FALSE(c.error.isEmpty());
        }
        EXPECT_TRUE(c.helpText.startsWith(QStringLiteral("Usage: kelpling")));
    }
}

TEST(ExportDialog, TheFilesSuffixWinsElseTheFiltersIsAdded) {
    struct Row {
        const char* chosen;
        ExportFormat filter;
        const char* path;
        ExportFormat format;
    };
    const Row rows[] = {
        {"/d/history.csv", ExportFormat::Json, "/d/history.csv", ExportFormat::Csv},
        {"/d/history.JSON", ExportFormat::Csv, "/d/history.JSON", ExportFormat::Json},
        {"/d/history", ExportFormat::Json, "/d/history.json", ExportFormat::Json},
        {"/d/history.txt", ExportFormat::Csv, "/d/history.txt.csv", ExportFormat::Csv},
    };
    for (const Row& r : rows) {
        const ExportTarget t = exportTarget(QString::fromLatin1(r.chosen), r.filter);
        EXPECT_EQ(t.path, QString::fromLatin1(r.path));
        EXPECT_EQ(t.format, r.format) << r.chosen;
    }
}

TEST(BundleInformation, TheProgramsOwnIsTheBuilds) {
    const BundleInfo& own = BundleInfo::current();
    EXPECT_EQ(own.value(bundlekeys::kShortVersion).toString(),
              QString::fromUtf8(buildinfo::kVersion));
    EXPECT_EQ(text::appDisplayName(own), QString::fromUtf8(buildinfo::kDisplayName));
}
