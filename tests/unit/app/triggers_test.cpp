// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/BuildBundleInfo.h"
#include "app/CalendarDayWatcher.h"
#include "app/ServiceTriggers.h"
#include "base/NotificationCenter.h"
#include "platform/Desktop.h"
#include "services/UpdateService.h"
#include "support/FakeDesktop.h"
#include "support/TestPlatform.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {

struct Triggers {
    TestPlatform tp{QDateTime(QDate(2025, 3, 7), QTime(23, 0))};
    FakeDesktop desktop;
    const FixedBundleInfo bundle = buildBundleInfo();
    int asks = 0;
    std::unique_ptr<UpdateService> update;
    std::unique_ptr<ServiceTriggers> triggers;
    LogCapture log;
    Triggers() {
        // No usable endpoint: the automatic check completes with nothing, silently.
        tp.defaults->setValue(QStringLiteral("updateEndpoint"), QStringLiteral("not a url"));
        update = std::make_unique<UpdateService>(tp.platform(), bundle);
        triggers = std::make_unique<ServiceTriggers>(
            ServiceTriggers::Dependencies{[this] { ++asks; }, update.get(), &desktop, &tp.time,
                                          &tp.time, &tp.notifications, &tp.workspace});
    }
};
} // namespace

TEST(ServiceTriggers, AskForTheHeartbeatAtLaunchEveryHalfHourOnDayChangeAndWake) {
    Triggers t;
    t.triggers->launch();
    EXPECT_EQ(t.asks, 1);
    EXPECT_TRUE(t.log.contains(
        QStringLiteral("🚀 [AppDelegate] calling AnalyticsService.shared.trackDAUIfNeeded()")));
    EXPECT_TRUE(t.log.contains(
        QStringLiteral("🚀 [AppDelegate] starting DAU background timer, interval=1800s")));
    // One second short of the 1800 nothing happens; the next second completes the interval.
    t.tp.time.advance(1799s);
    EXPECT_EQ(t.asks, 1);
    t.tp.time.advance(1s);
    EXPECT_EQ(t.asks, 2);
    EXPECT_TRUE(
        t.log.contains(QStringLiteral("🚀 [AppDelegate] DAU timer fired, checking heartbeat")));

    // The day change and the wake come through different centers, and each asks once: 2 + 2 = 4.
    t.tp.notifications.post(notifications::kCalendarDayChanged);
    t.tp.workspace.post(notifications::kDidWake);
    EXPECT_EQ(t.asks, 4);

    // The calendar watcher posts at local midnight.
    CalendarDayWatcher watcher(t.tp.time, t.tp.time, t.tp.notifications, t.tp.workspace);
    t.tp.time.advance(30min); // 00:00:00 passed
    EXPECT_EQ(t.asks, 5);

    // This is real time, not the test clock's: the event loop has to run for the check to finish.
    QTest::qWait(50); // the failed automatic check completes with nothing
    EXPECT_TRUE(t.desktop.alerts.isEmpty());

    t.triggers->terminate();
    // Long enough for two timer intervals, and the watcher is still alive; neither may reach the
    // counter after terminate().
    t.tp.time.advance(3600s);
    t.tp.notifications.post(notifications::kCalendarDayChanged);
    t.tp.workspace.post(notifications::kDidWake);
    EXPECT_EQ(t.asks, 5);
}

TEST(CalendarDayWatcher, PostsAtMidnightAndWithinTheHourAfterTheClockIsSetPastIt) {
    TestPlatform tp; // 2024-05-01 12:00
    int posts = 0;
    QObject context;
    tp.notifications.observe(notifications::kCalendarDayChanged, &context,
                             [&](const QVariant&) { ++posts; });
    CalendarDayWatcher watcher(tp.time, tp.time, tp.notifications, tp.workspace);
    // 12:00 plus 11 h 59 min is 23:59, a minute before the day ends.
    tp.time.advance(11h + 59min);
    EXPECT_EQ(posts, 0);
    tp.time.advance(2min); // 00:01
    EXPECT_EQ(posts, 1);

    // Set forward by two days while awake: no wake notification, the timer finds it.
    tp.time.setWallClock(QDateTime(QDate(2024, 5, 4), QTime(9, 0)));
    // From 05-02 to 05-04 two midnights were skipped, yet only one post follows: it tells that the
    // day is another one, not how many went by.
    tp.time.advance(1h);
    EXPECT_EQ(posts, 2);
    tp.time.advance(24h); // the next midnight, once
    EXPECT_EQ(posts, 3);
}

TEST(ServiceTriggers, UpdateAlertDownloadsOrRemindsLaterForADay) {
    const UpdateInfo info{QStringLiteral("1.0.0"), QStringLiteral("1.4.0"),
                          QUrl(QStringLiteral("https://example.org/kelpling-1.4.0.tar.gz"))};
    // Download, or closed unanswered: no reminder is set, and nothing waited for an answer.
    for (const int answer : {0, -1}) {
        // A new fixture for each answer, since alerts and opened links add up in the fake desktop.
        Triggers t;
        t.desktop.answer = answer;
        t.triggers->showUpdateAlert(info);
        EXPECT_EQ(t.desktop.alerts.size(), 1);
        EXPECT_EQ(t.desktop.waitedFor, 0);
        EXPECT_EQ(t.desktop.opened, answer == 0 ? QList<QUrl>{info.downloadURL} : QList<QUrl>{});
        EXPECT_FALSE(t.tp.defaults->contains(QStringLiteral("update_remind_later_version_1.4.0")));
    }
    // The answer is left at the fake's default here, and that one leads to the reminder.
    Triggers t;
    t.triggers->showUpdateAlert(info);
    ASSERT_EQ(t.desktop.alerts.size(), 1);
    EXPECT_EQ(t.desktop.alerts[0].style, AlertSpec::Style::Informational);
    EXPECT_TRUE(t.desktop.opened.isEmpty());
    // The moment of the answer is stored, not the end of the wait; at exactly 86400 s the reminder
    // has already run out.
    EXPECT_EQ(
        t.tp.defaults->value(QStringLiteral("update_remind_later_version_1.4.0")).toDateTime(),
        t.tp.time.now());
    EXPECT_TRUE(t.update->isRemindLaterActive(QStringLiteral("1.4.0")));
    t.tp.time.advance(86400s);
    EXPECT_FALSE(t.update->isRemindLaterActive(QStringLiteral("1.4.0")));
}
