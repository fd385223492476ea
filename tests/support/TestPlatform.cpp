// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/TestPlatform.h"

#include "base/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelpling::test {

// Sets up the temporary platform, watches the log and reads and writes files for tests.
// `platform()` hands out pointers into the `TestPlatform`, which must therefore outlive whatever
// uses them. `QuietLog` and `LogCapture` both work through `setLogSink`, and their destructors set
// an empty sink instead of putting an earlier one back.
TestPlatform::TestPlatform(const QDateTime& start) : time(start) {
    EXPECT_TRUE(m_dir.isValid());
    QDir().mkpath(supportDir());
    QDir().mkpath(documentsDir());
    defaults = std::make_unique<UserDefaults>(m_dir.path() + QStringLiteral("/defaults.ini"));
}

TestPlatform::~TestPlatform() {
    // `m_dir` is declared after `defaults` and so would be destroyed before it; the explicit reset
    // turns that order round.
    defaults.reset();
}

Platform TestPlatform::platform() {
    // The same `ManualTime` serves as clock and as timers, so one `advance` moves both.
    return Platform{&time,
                    &time,
                    defaults.get(),
                    AppPaths{supportDir(), documentsDir(), KELPLING_FETCH_HELPER,
                             m_dir.path() + QStringLiteral("/cache")},
                    &notifications,
                    &workspace};
}

namespace {
// Every captured line goes out at the level its emoji says (a problem, "🔴", is a warning,
// any other line debug) and, for the tags the log's categories are documented with, under
// the category of its tag.
void expectRouted(const QLoggingCategory& category, QtMsgType level, const QString& line) {
    EXPECT_EQ(level, line.startsWith(QStringLiteral("🔴")) ? QtWarningMsg : QtDebugMsg)
        << qPrintable(line);
    static const struct {
        const char* tag;
        const char* category;
    } kCategoryOfTag[] = {
        {"UnifiedDataManager", "kelpling.store"},
        {"SaveData", "kelpling.store"},
        {"Save", "kelpling.store"},
        {"Load", "kelpling.store"},
        {"Migration", "kelpling.store"},
        {"AppDelegate", "kelpling.services"},
        {"Update", "kelpling.services"},
        {"Analytics", "kelpling.services"},
        {"Settings", "kelpling.services"},
        {"Fetch", "kelpling.services"},
        {"Input", "kelpling.input"},
        {"Sync", "kelpling.sync"},
        {"Pet", "kelpling.pet"},
        {"Skins", "kelpling.pet"},
        {"App", "kelpling.app"},
        {"Rest", "kelpling.app"},
    };
    const qsizetype open = line.indexOf(u'[');
    // In "🔴 [Save] done" the emoji takes two UTF-16 units, so the brackets are at 3 and 8 and the
    // tag is the 4 units from 4 on. Without a bracket pair the tag stays empty and matches no row.
    const qsizetype close = open >= 0 ? line.indexOf(u']', open) : -1;
    const QStringView tag =
        close > open ? QStringView(line).mid(open + 1, close - open - 1) : QStringView();
    // Tags are compared whole, so "SaveData" does not match "Save"; a tag that is not in the table
    // passes without a category check.
    for (const auto& r : kCategoryOfTag) {
        if (tag == QLatin1String(r.tag)) {
            EXPECT_STREQ(category.categoryName(), r.category) << qPrintable(line);
        }
    }
}
} // namespace

QuietLog::QuietLog() {
    setLogSink([](const QLoggingCategory&, QtMsgType, const QString&) {});
}

QuietLog::~QuietLog() {
    setLogSink({});
}

LogCapture::LogCapture() {
    setLogSink([this](const QLoggingCategory& category, QtMsgType level, const QString& line) {
        expectRouted(category, level, line);
        m_lines.append(line);
    });
}

LogCapture::~LogCapture() {
    // The sink holds `this`, so it has to go before `m_lines` does.
    setLogSink({});
}

QStringList LogCapture::startingWith(const QString& prefix) const {
    QStringList out;
    for (const QString& l : m_lines)
        if (l.startsWith(prefix))
            out.append(l);
    return out;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT returns from this helper only: the test is marked as failed, but its caller
    // runs on unless it checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QString artifactsDir() {
    QString dir = qEnvironmentVariable("KELPLING_TEST_ARTIFACTS");
    // A variable that is set but empty also falls back to the built-in default.
    if (dir.isEmpty())
        dir = QStringLiteral(KELPLING_TEST_ARTIFACTS_DEFAULT);
    QDir().mkpath(dir);
    return dir;
}

} // namespace kelpling::test
