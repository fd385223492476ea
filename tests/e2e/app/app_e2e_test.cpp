// The whole program on an Xvfb display of its own, used as a person would: rest the
// pointer on the pet, read the popover, open the profile center from it, switch to the
// skins tab, choose skin 3 and see the pet change, then quit from the popover and find
// every key press in the history file. Screenshots of each step are kept.
#include "support/desktop/ScreenDriver.h"
#include "support/SavedCounts.h"
#include "support/TestPlatform.h"

#include <QElapsedTimer>
#include <QSettings>

#include <cstdio>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

class AppEndToEnd : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (!IsSkipped())
            startDisplay(QStringLiteral("app_e2e"));
    }
};

} // namespace

TEST_F(AppEndToEnd, PopoverProfileCenterSkinChoiceAndQuit) {
    ScreenDriver& screen = *m_screen;
    screen.moveTo({200, 900});
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);

    // The pet appears in the top-right corner wearing the default ocean-blue skin.
    ASSERT_TRUE(screen.waitForScreen(petIsBlue, QStringLiteral("1_pet")))
        << program.output().constData();

    // Keys typed anywhere count; then the pointer rests on the pet and the popover opens.
    screen.xdotool({QStringLiteral("type"), QStringLiteral("hello")});
    screen.moveTo(kPetWindow.center());
    std::optional<QRect> popover = screen.waitForPopover(QStringLiteral("2_popover"));
    ASSERT_TRUE(popover);
    EXPECT_LE(popover->right(), kPetWindow.left()); // beside the pet, on screen

    // The profile center button: the dark icon below the orange scroll icon, left column.
    const auto profileButton = findProfileButton(screen.screenshot(), *popover);
    ASSERT_TRUE(profileButton) << "no profile-center button";
    screen.clickAt(*profileButton);

    // The profile center opens, centred, on the data center; switch to the skins tab.
    ASSERT_TRUE(screen.waitForScreen(
        [](const QImage& s) {
            return meanColor(s, kProfileWindow.adjusted(300, 20, -300, -500)).lightness() > 200;
        },
        QStringLiteral("3_profile_center")));
    screen.clickAt(kSkinsTab);
    // The third card: the grid is 709 wide (inset 24 in a tab inset 24): 4 columns of 162.25.
    const double column = (805 - 48 - 48 - 3 * 20) / 4.0;
    const QPoint thirdCard =
        kProfileWindow.topLeft() +
        QPoint(qRound(24 + 24 + 2 * (column + 20) + column / 2), 72 + 24 + 24 + 58);
    ASSERT_TRUE(screen.waitForScreen(
        [&](const QImage& s) {
            const QColor c = meanColor(s, QRect(thirdCard - QPoint(20, 20), QSize(40, 40)));
            return c.red() > c.blue() + 20; // the cherry-pink card
        },
        QStringLiteral("4_skins_tab")));
    screen.clickAt(thirdCard);

    // The pet changes at once.
    ASSERT_TRUE(screen.waitForScreen(petIsPink, QStringLiteral("5_pet_in_skin_3")));

    // Quit from the popover right after typing: the flush on quit writes every key press.
    screen.xdotool({QStringLiteral("type"), QStringLiteral("world")});
    screen.moveTo(kPetWindow.center());
    popover = screen.waitForPopover(QStringLiteral("6_popover_again"));
    ASSERT_TRUE(popover);
    const auto quit = findQuitButton(screen.screenshot(), *popover);
    ASSERT_TRUE(quit) << "no quit button";
    screen.clickAt(*quit);
    EXPECT_TRUE(program.waitForExit(kScreenWaitMs)) << program.output().constData();

    EXPECT_EQ(savedHistoryKeystrokes(program.historyFile()), 10);
    QSettings settings(program.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("currentSkinId")).toString(), QStringLiteral("skin_3"));
}

// One copy per user and display, whatever the display's name: on a display named with 100
// characters (":000…0N", which X reads as display N), a second start opens the first copy's
// profile center and ends.
TEST_F(AppEndToEnd, ASecondStartOnADisplayWithALongNameOpensTheFirstCopysProfileCenter) {
    ScreenDriver& screen = *m_screen;
    const QString number = m_display->name().mid(1);
    const QString longName = u':' + QString(99 - number.size(), u'0') + number; // 100 characters
    ASSERT_EQ(longName.size(), 100);
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), longName);
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);
    ASSERT_TRUE(screen.waitForScreen(petIsBlue, QStringLiteral("long_display_pet")))
        << program.output().constData();
    ASSERT_EQ(screen.x11().viewableWindows(kProfileSize), 0);

    QElapsedTimer clock;
    clock.start();
    QByteArray output;
    EXPECT_EQ(program.runAnotherCopy(&output), 0) << output.constData();
    const qint64 ended = clock.elapsed();
    EXPECT_TRUE(output.contains("already running")) << output.constData();
    EXPECT_TRUE(
        waitUntil([&] { return screen.x11().viewableWindows(kProfileSize) == 1; }, kScreenWaitMs));
    const qint64 shown = clock.elapsed();
    std::printf("display name of %lld characters: the second copy ended after %lld ms, the "
                "profile center was on screen after %lld ms\n",
                static_cast<long long>(longName.size()), static_cast<long long>(ended),
                static_cast<long long>(shown));
    EXPECT_TRUE(program.isRunning());
}
