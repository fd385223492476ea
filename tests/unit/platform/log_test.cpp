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
    // Category and visibility are decided separately. Several tags share one category, and a line
    // without a tag goes to kelpling.app, while the red mark alone makes a line visible: [Load]
    // appears here both hidden and shown.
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
    // Drops rules set earlier in the process, so that the defaults are what gets measured.
    QLoggingCategory::setFilterRules(QString());
    for (const Row& r : rows) {
        const QString line = QString::fromUtf8(r.line);
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(logRouteOf(line).category->categoryName(), r.category) << r.line;
        EXPECT_EQ(logLineShown(line), r.shownByDefault) << r.line;
    }
    // KELPLING_DEBUG=1 (or QT_LOGGING_RULES) lets every line through.
    qputenv("KELPLING_DEBUG", "1");
    // Has to follow the qputenv call, as the variable must be in place when the switch is applied.
    applyDebugSwitch();
    for (const Row& r : rows)
        EXPECT_TRUE(logLineShown(QString::fromUtf8(r.line))) << r.line;
    // New rules replace the previous set as a whole, so the debug switch no longer counts: store
    // lines are still let through, while the [Sync] line is hidden again.
    QLoggingCategory::setFilterRules(QStringLiteral("kelpling.store.debug=true"));
    EXPECT_TRUE(logLineShown(QStringLiteral("📖 [Load] x")));
    EXPECT_FALSE(logLineShown(QStringLiteral("🔵 [Sync] x")));
    // The variable and the rules are both process-wide and would otherwise change what later tests
    // see.
    qunsetenv("KELPLING_DEBUG");
    QLoggingCategory::setFilterRules(QString());
}
