// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The log is quiet by default: each category writes its warnings and holds its debug lines
// back until asked; every line goes under the category and level its call names.
#include "base/Log.h"

#include <QLoggingCategory>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace kelpling;

namespace {
// What `write` puts on standard output.
QByteArray printed(const std::function<void()>& write) {
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(file.handle(), STDOUT_FILENO);
    write();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    file.seek(0);
    return file.readAll();
}
} // namespace

TEST(Log, EachCategoryWritesItsWarningsByDefaultAndItsDebugLinesWhenAsked) {
    const struct {
        LogCategory category;
        const char* name;
    } rows[] = {
        {lcStore, "kelpling.store"}, {lcServices, "kelpling.services"}, {lcInput, "kelpling.input"},
        {lcSync, "kelpling.sync"},   {lcPet, "kelpling.pet"},           {lcApp, "kelpling.app"},
    };
    const auto writeAll = [&] {
        for (const auto& r : rows) {
            logWarning(r.category, QStringLiteral("🔴 [W] ") + QLatin1String(r.name));
            logDebug(r.category, QStringLiteral("🔵 [D] ") + QLatin1String(r.name));
        }
    };
    QByteArray expectedWarnings, expectedAll;
    for (const auto& r : rows) {
        expectedWarnings += "🔴 [W] " + QByteArray(r.name) + '\n';
        expectedAll += "🔴 [W] " + QByteArray(r.name) + "\n🔵 [D] " + r.name + '\n';
    }

    QLoggingCategory::setFilterRules(QString());
    for (const auto& r : rows) {
        EXPECT_STREQ(r.category().categoryName(), r.name);
        EXPECT_TRUE(logShown(r.category, QtWarningMsg)) << r.name;
        EXPECT_FALSE(logShown(r.category, QtDebugMsg)) << r.name;
    }
    EXPECT_EQ(printed(writeAll), expectedWarnings);

    // KELPLING_DEBUG=0 is off; KELPLING_DEBUG=1 (or QT_LOGGING_RULES) lets every line through.
    qputenv("KELPLING_DEBUG", "0");
    applyDebugSwitch();
    EXPECT_EQ(printed(writeAll), expectedWarnings);
    qputenv("KELPLING_DEBUG", "1");
    applyDebugSwitch();
    for (const auto& r : rows)
        EXPECT_TRUE(logShown(r.category, QtDebugMsg)) << r.name;
    EXPECT_EQ(printed(writeAll), expectedAll);
    QLoggingCategory::setFilterRules(QStringLiteral("kelpling.store.debug=true"));
    EXPECT_TRUE(logShown(lcStore, QtDebugMsg));
    EXPECT_FALSE(logShown(lcSync, QtDebugMsg));
    qunsetenv("KELPLING_DEBUG");
    QLoggingCategory::setFilterRules(QString());
}

// The call decides where a line goes, not its text: the sink gets the line as written, with
// the category and level it was logged under, shown or not.
TEST(Log, ALineGoesUnderTheCategoryAndLevelOfItsCall) {
    struct Entry {
        QString category;
        QtMsgType level;
        QString line;
        bool operator==(const Entry&) const = default;
    };
    QList<Entry> entries;
    const LogSink previous =
        setLogSink([&](const QLoggingCategory& category, QtMsgType level, const QString& line) {
            entries.append({QLatin1String(category.categoryName()), level, line});
        });
    logWarning(lcPet, QStringLiteral("🔴 [Skins] skipped a.svg: too big"));
    logDebug(lcPet, QStringLiteral("🐾 [Pet] dropped: from (0, 0) to (10, 10)"));
    // Whatever the text looks like.
    logDebug(lcStore, QStringLiteral("🔴 [Sync] x"));
    logWarning(lcApp, QStringLiteral("no tag at all"));
    setLogSink(previous);
    const QList<Entry> expected = {
        {QStringLiteral("kelpling.pet"), QtWarningMsg,
         QStringLiteral("🔴 [Skins] skipped a.svg: too big")},
        {QStringLiteral("kelpling.pet"), QtDebugMsg,
         QStringLiteral("🐾 [Pet] dropped: from (0, 0) to (10, 10)")},
        {QStringLiteral("kelpling.store"), QtDebugMsg, QStringLiteral("🔴 [Sync] x")},
        {QStringLiteral("kelpling.app"), QtWarningMsg, QStringLiteral("no tag at all")},
    };
    EXPECT_TRUE(entries == expected);
}

// Outside text in a log line: one line, a few hundred characters at most, and what was cut
// said; names that are not UTF-8 shown byte by byte.
TEST(Log, OutsideTextStaysOneShortLine) {
    const struct {
        QString text;
        QString shown;
    } rows[] = {
        {QStringLiteral("plain.svg"), QStringLiteral("plain.svg")},
        {QStringLiteral("two\nlines\r"), QStringLiteral("two\\u000alines\\u000d")},
        {QStringLiteral("中文.svg"), QStringLiteral("中文.svg")},
        {QString(10, u'a'), QString(10, u'a')},
        {QString(20, u'b'), QString(8, u'b') + QStringLiteral("… (12 more characters)")},
    };
    for (const auto& r : rows) {
        const qsizetype max = r.text.size() == 20 ? 8 : kMaxOutsideTextInLog;
        EXPECT_EQ(outsideText(r.text, max), r.shown) << qPrintable(r.text);
    }
    // Never cut inside a character made of two UTF-16 units.
    EXPECT_EQ(outsideText(QStringLiteral("a😀b"), 2), QStringLiteral("a😀… (1 more characters)"));
    EXPECT_LT(outsideText(QString(10 * 1024 * 1024, u'k')).size(), 200);

    EXPECT_EQ(outsideBytes("bad\xff\xfe.svg"), QStringLiteral("bad\\xff\\xfe.svg"));
    EXPECT_EQ(outsideBytes("ok-é.png"), QStringLiteral("ok-é.png"));
    EXPECT_EQ(outsideBytes(QByteArray(1000, '\xff'), 8),
              QStringLiteral("\\xff\\xff… (998 more bytes)"));

    // A line put together from anything is cut at the end, whatever it holds.
    QStringList lines;
    const LogSink previous =
        setLogSink([&](const QLoggingCategory&, QtMsgType, const QString& line) { lines << line; });
    logWarning(lcStore, QStringLiteral("🔴 [Load] ") + QString(1000000, u'z'));
    setLogSink(previous);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_LT(lines[0].size(), kMaxLogLine + 40);
}
