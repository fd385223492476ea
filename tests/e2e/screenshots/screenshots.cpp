// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's screenshots from the real program: on an Xvfb screen with openbox and
// a plain desktop colour, with a year of made-up history and a busy day, in the light and
// the dark appearance: the pet with its popover, and the profile center's data tab (today's
// cards and the year heatmap). Run through scripts/screenshots.sh, which names the folder
// (KELPLING_SCREENSHOTS); each picture is a PNG there. A GoogleTest program only for its
// Xvfb and screen helpers: a failed step fails it.
#include "data/ActivityRecords.h"
#include "support/desktop/ScreenDriver.h"
#include "support/desktop/WindowManager.h"
#include "support/StoreFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace kelpling;
using namespace kelpling::test;

namespace {

QString outputFolder() {
    const QString folder = qEnvironmentVariable("KELPLING_SCREENSHOTS");
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

// A year of days up to yesterday, and today until this hour, busy in the working hours.
void writeHistory(const QString& store) {
    const QDate today = QDate::currentDate();
    QList<DailyActivityData> history = generatedHistory(today.addDays(-365), today);
    for (int i = 0; i < history.size(); ++i)
        if (i % 7 == 5 || i % 7 == 6 || i % 23 == 0) // quiet weekends, a few days off
            history[i] = dayRecord(history[i].id, (i * 37) % 900);
    HourlyActivityData hourly(dayKey(today));
    DailyActivityData day(dayKey(today));
    const int now = QTime::currentTime().hour();
    for (int hour = 0; hour <= now; ++hour) {
        const bool working = hour >= 8 && hour <= 18 && hour != 12;
        HourlyActivityMetrics m{working ? 900 + (hour * 131) % 700 : (hour * 17) % 60,
                                working ? 14000.0 + (hour * 977) % 9000 : 400.0, hour % 3};
        hourly.hourlyMetrics.insert(hour, m);
        day.keystrokes += m.keystrokes;
        day.mouseDistance += m.mouseDistance;
        day.scrollLaps += m.scrollLaps;
    }
    day.updateActivityScore();
    history.append(day);
    QDir().mkpath(store);
    writeFile(store + QStringLiteral("/activity_history.json"), encodeHistory(history));
    writeFile(store + QStringLiteral("/hourly_activity.json"), encodeHourly(hourly));
}

// The frame of the first window whose title matches, from xdotool.
std::optional<QRect> windowFrame(const XvfbDisplay& display, const QString& title) {
    QByteArray out;
    if (display.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--name"), title,
                     QStringLiteral("getwindowgeometry"), QStringLiteral("--shell")},
                    &out) != 0)
        return std::nullopt;
    const QString text = QString::fromUtf8(out);
    const auto value = [&](const char* key) {
        const QRegularExpression re(QStringLiteral("^%1=(\\d+)$").arg(QLatin1String(key)),
                                    QRegularExpression::MultilineOption);
        return re.match(text).captured(1).toInt();
    };
    const QRect r(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    return r.isEmpty() ? std::nullopt : std::optional<QRect>(r);
}

// The largest mapped window of the program (the profile center, or an alert): names in
// Chinese are not matched reliably by xdotool's patterns, the class is.
std::optional<QRect> largestProgramWindow(const XvfbDisplay& display) {
    QByteArray ids;
    if (display.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--class"), QStringLiteral("kelpling")},
                    &ids) != 0)
        return std::nullopt;
    std::optional<QRect> largest;
    for (const QByteArray& id : ids.split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        QByteArray out;
        display.run(QStringLiteral("xdotool"),
                    {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                     QString::fromLatin1(id.trimmed())},
                    &out);
        const QString text = QString::fromUtf8(out);
        const auto value = [&](const char* key) {
            const QRegularExpression re(QStringLiteral("^%1=(\\d+)$").arg(QLatin1String(key)),
                                        QRegularExpression::MultilineOption);
            return re.match(text).captured(1).toInt();
        };
        const QRect r(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
        if (r.width() > 100 &&
            (!largest || r.width() * r.height() > largest->width() * largest->height()))
            largest = r;
    }
    return largest;
}

void save(const QImage& screen, const QRect& area, const QString& name) {
    const QString path = outputFolder() + u'/' + name + QStringLiteral(".png");
    ASSERT_TRUE(screen.copy(area).save(path)) << qPrintable(path);
    std::printf("screenshots: %s\n", qPrintable(path));
}

class Screenshots : public DesktopTest, public ::testing::WithParamInterface<const char*> {};

} // namespace

TEST_P(Screenshots, PetPopoverAndProfileCenter) {
    const QString appearance = QString::fromLatin1(GetParam());
    startDisplay(QStringLiteral("screenshots_") + appearance);
    if (IsSkipped() || HasFatalFailure())
        return;
    if (findProgram(QStringLiteral("openbox")).isEmpty())
        GTEST_SKIP() << "openbox is not installed";
    WindowManager openbox(*m_display, QStringLiteral("openbox"));
    ASSERT_TRUE(openbox.error().isEmpty()) << qPrintable(openbox.error());
    m_display->run(QStringLiteral("xsetroot"),
                   {QStringLiteral("-solid"), appearance == QLatin1String("dark")
                                                  ? QStringLiteral("#2B3A4A")
                                                  : QStringLiteral("#7FA7C9")});

    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display,
                             {QStringLiteral("KELPLING_APPEARANCE=") + appearance,
                              QStringLiteral("LANGUAGE=en"), QStringLiteral("LANG=en_US.UTF-8")});
    writeHistory(program.dataHome() + QStringLiteral("/Kelpling"));
    ScreenDriver& screen = *m_screen;
    screen.moveTo({300, 700});
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);
    ASSERT_TRUE(screen.waitForScreen(petIsBlue, {})) << program.output().constData();

    // The pointer on the pet: the popover opens to its left.
    screen.moveTo(kPetWindow.center());
    waitUntil([] { return false; }, 1500);
    const QRect petAndPopover(kPetWindow.right() - 420, 0, 420 + 40, 260);
    save(screen.screenshot(), petAndPopover, QStringLiteral("pet-popover-") + appearance);

    // A second start opens the first one's profile center.
    screen.moveTo({300, 900});
    waitUntil([] { return false; }, 800);
    ASSERT_EQ(program.runAnotherCopy(nullptr), 0);
    std::optional<QRect> frame;
    ASSERT_TRUE(waitUntil(
        [&] {
            frame = windowFrame(*m_display, QStringLiteral("^Profile Center"));
            return frame.has_value();
        },
        kScreenWaitMs));
    waitUntil([] { return false; }, 1500); // drawn, today's column scrolled into view
    save(screen.screenshot(), frame->intersected(QRect(QPoint(), kScreen)),
         QStringLiteral("profile-center-") + appearance);
    EXPECT_TRUE(program.stop()) << program.output().constData();
}

INSTANTIATE_TEST_SUITE_P(Appearances, Screenshots, ::testing::Values("light", "dark"));

// In Simplified Chinese: the data tab at its default size, and an alert the program raises
// (its data folder cannot be made: a file stands in its place).
TEST_F(DesktopTest, ChineseDataTabAndAlert) {
    startDisplay(QStringLiteral("screenshots_zh"));
    if (IsSkipped() || HasFatalFailure())
        return;
    if (findProgram(QStringLiteral("openbox")).isEmpty())
        GTEST_SKIP() << "openbox is not installed";
    WindowManager openbox(*m_display, QStringLiteral("openbox"));
    ASSERT_TRUE(openbox.error().isEmpty()) << qPrintable(openbox.error());
    m_display->run(QStringLiteral("xsetroot"),
                   {QStringLiteral("-solid"), QStringLiteral("#7FA7C9")});
    const QStringList chinese = {QStringLiteral("KELPLING_APPEARANCE=light"),
                                 QStringLiteral("LANGUAGE=zh_CN"),
                                 QStringLiteral("LANG=zh_CN.UTF-8")};
    {
        ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display, chinese);
        writeHistory(program.dataHome() + QStringLiteral("/Kelpling"));
        QString error;
        ASSERT_TRUE(program.start(&error)) << qPrintable(error);
        ASSERT_TRUE(m_screen->waitForScreen(petIsBlue, {})) << program.output().constData();
        ASSERT_EQ(program.runAnotherCopy(nullptr), 0);
        std::optional<QRect> frame;
        ASSERT_TRUE(waitUntil(
            [&] {
                frame = largestProgramWindow(*m_display);
                return frame.has_value();
            },
            kScreenWaitMs));
        waitUntil([] { return false; }, 1500);
        save(m_screen->screenshot(), frame->intersected(QRect(QPoint(), kScreen)),
             QStringLiteral("profile-center-zh"));
        EXPECT_TRUE(program.stop());
    }
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display, chinese);
    QDir().mkpath(QFileInfo(program.dataHome()).path());
    writeFile(program.dataHome(), "a file where the data folder belongs");
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);
    std::optional<QRect> frame;
    ASSERT_TRUE(waitUntil(
        [&] {
            frame = largestProgramWindow(*m_display);
            return frame.has_value();
        },
        kScreenWaitMs))
        << program.output().constData();
    waitUntil([] { return false; }, 800);
    save(m_screen->screenshot(),
         frame->adjusted(-4, -28, 4, 4).intersected(QRect(QPoint(), kScreen)),
         QStringLiteral("alert-zh"));
    program.kill(SIGTERM);
}
