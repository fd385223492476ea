// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The log is quiet by default: problems ("🔴 …") are shown, the rest only when asked for,
// each line under the category of its tag.
#include "base/Log.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

using namespace kelpling;

TEST(Log, LinesGoOutUnderTheirTagsCategoryAndOnlyProblemsByDefault) {
    struct Row {
        const char* line;
        const char* category;
        bool shownByDefault;
    };
    const Row rows[] = {
        {"🔵 [UnifiedDataManager] 初始化完成！", "kelpling.store", false},
        {"💾 [SaveData] 开始保存数据...", "kelpling.store", false},
        {"📖 [Load] 文件不存在，跳过加载", "kelpling.store", false},
        {"🔴 [Load] 加载失败: x", "kelpling.store", true},
        {"🟡 [Migration] 步骤1", "kelpling.store", false},
        {"🚀 [Analytics] trackDAUIfNeeded() called", "kelpling.services", false},
        {"🔴 [Update] request failed", "kelpling.services", true},
        {"🔴 [Input] the input service sent a message that does not decode", "kelpling.input", true},
        {"🔵 [Sync] forgot computer", "kelpling.sync", false},
        {"no tag at all", "kelpling.app", false},
    };
    QLoggingCategory::setFilterRules(QString());
    for (const Row& r : rows) {
        const QString line = QString::fromUtf8(r.line);
        EXPECT_STREQ(logRouteOf(line).category->categoryName(), r.category) << r.line;
        EXPECT_EQ(logLineShown(line), r.shownByDefault) << r.line;
    }
    // KELPLING_DEBUG=1 (or QT_LOGGING_RULES) lets every line through.
    qputenv("KELPLING_DEBUG", "1");
    applyDebugSwitch();
    for (const Row& r : rows)
        EXPECT_TRUE(logLineShown(QString::fromUtf8(r.line))) << r.line;
    QLoggingCategory::setFilterRules(QStringLiteral("kelpling.store.debug=true"));
    EXPECT_TRUE(logLineShown(QStringLiteral("📖 [Load] x")));
    EXPECT_FALSE(logLineShown(QStringLiteral("🔵 [Sync] x")));
    qunsetenv("KELPLING_DEBUG");
    QLoggingCategory::setFilterRules(QString());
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
    const LogSink previous = setLogSink([&](const QString& line) { lines << line; });
    logLine(QStringLiteral("🔴 [Load] ") + QString(1000000, u'z'));
    setLogSink(previous);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_LT(lines[0].size(), kMaxLogLine + 40);
}
