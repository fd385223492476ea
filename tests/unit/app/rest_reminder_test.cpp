// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Rest reminders from real activity: timelines of inputs, locks, snoozes and skips, and the
// moments a rest falls due, driven as the program drives the reminder (a check after each
// input and at the moment msUntilNextCheck() names, nothing in between).
#include "app/RestReminder.h"
#include "app/RestReminderController.h"
#include "app/RestSettingsControls.h"
#include "platform/Clock.h"
#include "support/FakeDesktop.h"
#include "support/ManualTime.h"
#include "support/TestPlatform.h"
#include "text/Texts.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace kelpling;

namespace {

class SetClock final : public Clock {
public:
    qint64 nowMSecs() const override { return ms; }
    qint64 ms = 1'800'000'000'000;
};

enum class Kind { Input, Lock, Unlock, Snooze, Skip, Pause };
struct Event {
    int second;
    Kind kind;
    int minutes = 0; // for Snooze and Pause
};

constexpr int min(int m, int s = 0) {
    return m * 60 + s;
}

// An input every 10 seconds from `from` up to (not including) `to`.
std::vector<Event> typing(int from, int to) {
    std::vector<Event> events;
    for (int s = from; s < to; s += 10)
        events.push_back({s, Kind::Input});
    return events;
}

std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The seconds at which check() answered true, up to `end`.
std::vector<int> remindersOf(std::vector<Event> events, RestSettings settings, int end) {
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.second < b.second; });
    SetClock clock;
    const qint64 start = clock.ms;
    RestReminder reminder(clock, settings);
    std::vector<int> told;
    std::optional<qint64> checkAt;
    size_t next = 0;
    for (;;) {
        const qint64 eventAt =
            next < events.size() ? start + events[next].second * 1000LL : start + end * 1000LL;
        const qint64 at = checkAt ? std::min(*checkAt, eventAt) : eventAt;
        if (at > start + end * 1000LL)
            break;
        clock.ms = at;
        if (at == eventAt && next < events.size()) {
            const Event& e = events[next++];
            switch (e.kind) {
            case Kind::Input:
                reminder.activity();
                break;
            case Kind::Lock:
                reminder.setSessionActive(false);
                break;
            case Kind::Unlock:
                reminder.setSessionActive(true);
                break;
            case Kind::Snooze:
                reminder.snooze(e.minutes);
                break;
            case Kind::Skip:
                reminder.skip();
                break;
            case Kind::Pause:
                reminder.pause(e.minutes);
                break;
            }
        } else if (at == eventAt) {
            break; // the end
        }
        if (reminder.check())
            told.push_back(int((at - start) / 1000));
        const auto wait = reminder.msUntilNextCheck();
        checkAt = wait ? std::optional<qint64>(at + std::max<qint64>(*wait, 1)) : std::nullopt;
    }
    return told;
}

} // namespace

TEST(RestReminder, InputTimelinesAndWhenARestFallsDue) {
    struct Row {
        const char* what;
        std::vector<Event> events;
        std::vector<int> due;
        RestSettings settings = {true, 50, 5};
        int end = min(120);
    };
    const Row rows[] = {
        {"steady typing: at 50 minutes, again every 10",
         typing(0, min(75)),
         {min(50), min(60), min(70)}},
        {"typing stops before the stretch is long enough", typing(0, min(44)), {}},
        {"a stretch goes on through a pause shorter than the rest", typing(0, min(46)), {min(50)}},
        {"a pause just under the rest keeps the stretch",
         typing(0, min(30)) + typing(min(34, 40), min(55)),
         {min(50)}},
        {"a pause just over the rest starts a new one",
         typing(0, min(30)) + typing(min(35, 10), min(90)),
         {min(85, 10)}},
        {"a pause of exactly the rest is one",
         typing(0, min(30)) + typing(min(34, 50), min(90)),
         {min(84, 50)}},
        {"nothing while locked; told when unlocked",
         typing(0, min(49)) + std::vector<Event>{{min(49), Kind::Lock}, {min(52), Kind::Unlock}} +
             typing(min(52), min(55)),
         {min(52)}},
        {"a lock as long as the rest is the rest",
         typing(0, min(30)) + std::vector<Event>{{min(30), Kind::Lock}, {min(40), Kind::Unlock}} +
             typing(min(40), min(95)),
         {min(90)}},
        {"snooze 5 minutes, then every 10 again",
         typing(0, min(70)) + std::vector<Event>{{min(50, 5), Kind::Snooze, 5}},
         {min(50), min(55, 5), min(65, 5)}},
        {"skip: the next after another whole stretch",
         typing(0, min(105)) + std::vector<Event>{{min(50, 5), Kind::Skip}},
         {min(50), min(100, 5)}},
        {"a rest after the reminder ends it",
         typing(0, min(52)) + typing(min(58), min(110)),
         {min(50), min(108)}},
        {"paused for an hour: nothing in it, not even in a new stretch; then at once",
         typing(0, min(20)) + std::vector<Event>{{min(5), Kind::Pause, 60}} +
             typing(min(30), min(95)),
         {min(65), min(75), min(85), min(95)},
         {true, 10, 5},
         min(100)},
        {"off: never", typing(0, min(120)), {}, {false, 50, 5}},
        {"every minute, typing for two and a half",
         typing(0, min(2, 30)),
         {min(1)},
         {true, 1, 5},
         min(8)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(remindersOf(r.events, r.settings, r.end), r.due);
    }
}

TEST(RestReminder, TheStretchAndWhetherARestIsDue) {
    SetClock clock;
    RestReminder reminder(clock, {true, 2, 5});
    EXPECT_EQ(reminder.stretchMinutes(), 0);
    EXPECT_FALSE(reminder.msUntilNextCheck()); // no stretch: only an input wakes it
    reminder.activity();
    EXPECT_EQ(*reminder.msUntilNextCheck(), 2 * 60 * 1000);
    clock.ms += 90 * 1000;
    reminder.activity();
    EXPECT_EQ(reminder.stretchMinutes(), 1);
    EXPECT_FALSE(reminder.check());
    EXPECT_FALSE(reminder.restDue());
    clock.ms += 30 * 1000;
    EXPECT_TRUE(reminder.check());
    EXPECT_TRUE(reminder.restDue());
    EXPECT_EQ(reminder.stretchMinutes(), 2);
    reminder.snooze(10);
    EXPECT_FALSE(reminder.restDue());
    clock.ms += 5 * 60 * 1000; // no input: the pause was the rest
    EXPECT_EQ(reminder.stretchMinutes(), 0);
    EXPECT_FALSE(reminder.check());
    EXPECT_FALSE(reminder.msUntilNextCheck());

    reminder.setSettings({false, 2, 5});
    reminder.activity();
    EXPECT_FALSE(reminder.msUntilNextCheck()); // off: no timer
}

// In the program: the notice with its two buttons, its answers, the session's lock, and no
// timer left once the stretch is over.
TEST(RestReminderController, TellsOnceAnswersAndSleepsAtRest) {
    test::ManualTime time(QDateTime(QDate(2026, 5, 2), QTime(9, 0)));
    test::FakeDesktop desktop;
    desktop.answer = -1; // closed unanswered
    QObject context;
    RestReminderController rest(time, time, desktop, {true, 1, 2});
    const auto typeFor = [&](int seconds) {
        for (int s = 0; s < seconds; s += 10) {
            rest.activity();
            time.advanceSeconds(10);
        }
    };

    // Locked when the stretch reaches the minute: nothing until it is unlocked, within the
    // rest's length, and then at once.
    typeFor(50);
    rest.setSessionInUse(false);
    time.advanceSeconds(40);
    EXPECT_TRUE(desktop.alerts.isEmpty());
    rest.setSessionInUse(true);
    ASSERT_EQ(desktop.alerts.size(), 1);
    EXPECT_EQ(desktop.waitedFor, 0); // a notice, never a dialog that waits
    EXPECT_EQ(desktop.alerts[0].title, text::get(text::Key::rest_due_title));
    EXPECT_EQ(desktop.alerts[0].buttons,
              (QStringList{text::get(text::Key::rest_snooze), text::get(text::Key::rest_skip)}));
    EXPECT_TRUE(rest.reminder().restDue());

    // A rest, then a new stretch answered "Skip": the next after another whole stretch.
    time.advanceSeconds(3 * 60);
    EXPECT_FALSE(rest.reminder().restDue());
    EXPECT_EQ(rest.reminder().stretchMinutes(), 0);
    desktop.answer = 1;
    typeFor(70);
    ASSERT_EQ(desktop.alerts.size(), 2);
    EXPECT_FALSE(rest.reminder().restDue()); // answered at once
    time.advanceSeconds(40);
    EXPECT_EQ(desktop.alerts.size(), 2);
    // The stretch goes on through the pause until it is as long as the rest: one more whole
    // stretch after the skip, then nothing, and no timer.
    time.advanceSeconds(60 * 60);
    EXPECT_EQ(desktop.alerts.size(), 3);
    EXPECT_EQ(rest.reminder().stretchMinutes(), 0);
    EXPECT_EQ(time.activeTimers(), 0);
}

// Switched on and off while the program runs (the settings tab): followed at once, and off,
// nothing is left running.
TEST(RestReminderController, FollowsSettingsChangedWhileRunning) {
    test::ManualTime time(QDateTime(QDate(2026, 5, 2), QTime(9, 0)));
    test::FakeDesktop desktop;
    RestReminderController rest(time, time, desktop, {false, 1, 2});
    QSignalSpy changed(&rest, &RestReminderController::changed);
    const auto typeFor = [&](int seconds) {
        for (int s = 0; s < seconds; s += 10) {
            rest.activity();
            time.advanceSeconds(10);
        }
    };
    typeFor(90);
    EXPECT_TRUE(desktop.alerts.isEmpty()); // off
    EXPECT_EQ(time.activeTimers(), 0);

    rest.setSettings({true, 1, 2}); // the stretch so far counts
    EXPECT_GE(changed.count(), 1);
    time.advanceSeconds(1);
    EXPECT_EQ(desktop.alerts.size(), 1);

    rest.setSettings({false, 1, 2});
    EXPECT_FALSE(rest.reminder().restDue());
    typeFor(15 * 60);
    EXPECT_EQ(desktop.alerts.size(), 1);
    time.advanceSeconds(15 * 60); // whatever was on its way has come and gone
    EXPECT_EQ(time.activeTimers(), 0);
}

// The settings tab's controls show the settings as the reminder reads them, and write each
// change.
TEST(RestSettingsControls, ShowTheSettingsAsReadAndWriteEachChange) {
    test::TestPlatform tp;
    tp.defaults->setValue(RestSettings::everyMinutesKey, 500); // out of range: 180 is used
    tp.defaults->setValue(RestSettings::restMinutesKey, QStringLiteral("soon"));
    int changes = 0;
    RestSettingsControls controls(*tp.defaults, [&] { ++changes; });
    EXPECT_FALSE(controls.enabledSwitch()->isChecked());
    EXPECT_EQ(controls.everyMinutesChoice()->value(), 180);
    EXPECT_EQ(controls.restMinutesChoice()->value(), RestSettings::defaultRest);
    EXPECT_FALSE(controls.everyMinutesChoice()->isEnabled()); // only while reminders are on

    controls.enabledSwitch()->setChecked(true);
    EXPECT_TRUE(controls.everyMinutesChoice()->isEnabled());
    controls.everyMinutesChoice()->setValue(25);
    controls.restMinutesChoice()->setValue(40); // kept within 1 to 30
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(RestSettings::read(*tp.defaults), (RestSettings{true, 25, 30}));

    // A number typed is taken whole, never digit by digit ("45" over "25" is not 4 first).
    QSpinBox* every = controls.everyMinutesChoice();
    every->selectAll();
    QTest::keyClicks(every, QStringLiteral("45"));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(RestSettings::read(*tp.defaults).everyMinutes, 25);
    QTest::keyClick(every, Qt::Key_Return);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(RestSettings::read(*tp.defaults).everyMinutes, 45);
}
