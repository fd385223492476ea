// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ProfileCenterWindowManager.h"
#include "pet/FloatingPetView.h"
#include "pet/PetViewModel.h"
#include "pet/PetVisualView.h"
#include "pet/SkinManager.h"
#include "platform/BundleInfo.h"
#include "platform/Desktop.h"
#include "platform/LoginItem.h"
#include "platform/none/FixedBundleInfo.h"
#include "services/LaunchAtLoginManager.h"
#include "services/UpdateService.h"
#include "support/FakeDesktop.h"
#include "support/StoreFixtures.h"
#include "support/TestPlatform.h"
#include "text/Texts.h"
#include "ui/common/Popover.h"
#include "ui/common/Symbol.h"
#include "ui/datacenter/DataCenterView.h"
#include "ui/datacenter/GitHubStyleHeatmapView.h"
#include "ui/datacenter/HeatmapCardView.h"
#include "ui/datacenter/HeatmapLegendView.h"
#include "ui/datacenter/HorizontalScrollArea.h"
#include "ui/datacenter/TodayInsightView.h"
#include "ui/datacenter/YearOverviewView.h"
#include "ui/profile/ProfileCenterView.h"
#include "ui/profile/SettingsView.h"
#include "ui/profile/SkinsView.h"
#include "ui/profile/StatsPopover.h"
#include "ui/profile/SymbolTextButton.h"

#include <QAccessible>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

// Tests the profile centre from plain functions up to whole windows: scale, grid columns and
// distance text, then the popover's content, the skins tab with its update check, and the window
// that holds the tabs. The widgets are real, while the login item and the desktop are fakes that
// record what they are asked, so a test works a control and then reads a manager's setting or a
// fake's list. Without string tables, most expected labels are the text keys themselves. Results
// that arrive later, such as a new picture or a finished check, are waited for.
TEST(ProfileModels, ScaleAndAdaptiveColumns) {
    EXPECT_DOUBLE_EQ(profileCenterScale({805, 631}), 1.0);
    // The smaller of the two ratios to 805 by 631 decides: here width gives 2 and height gives 1,
    // so the scale is 1 and the content still fits the shorter side.
    EXPECT_DOUBLE_EQ(profileCenterScale({1610, 631}), 1.0);
    EXPECT_DOUBLE_EQ(profileCenterScale({1610, 1262}), 2.0);
    EXPECT_DOUBLE_EQ(profileCenterScale({805, 1262}), 1.0);

    struct Case {
        double width;
        int count;
        double each;
    };
    // The widths leave a gap of 20 between columns: 709 with four columns is (709 - 3 * 20) / 4 =
    // 162.25. At 300 two columns of 140 just fit. A single column stops growing at 180, so 200
    // leaves room over, while 100 gives the column the whole width.
    for (const Case& c : {Case{709, 4, 162.25}, Case{480, 3, 146.6667}, Case{300, 2, 140},
                          Case{900, 5, 164}, Case{200, 1, 180}, Case{100, 1, 100}}) {
        const GridColumns g = adaptiveColumns(c.width);
        EXPECT_EQ(g.count, c.count) << c.width;
        EXPECT_NEAR(g.width, c.each, 1e-3) << c.width;
    }
}

TEST(ProfileModels, FormatDistanceSwitchesToKilometresAtAMillionPoints) {
    // No string tables here: units read as their keys.
    struct Case {
        double points;
        const char* text;
    };
    // The unit is chosen from the raw points, before rounding: 999'999 is still below the limit,
    // so it stays in metres and rounds up to 1000.00. Both units keep two decimals, a metre being
    // 1000 points.
    for (const Case& c :
         {Case{0, "0.00 unit_meters"}, Case{999'999, "1000.00 unit_meters"},
          Case{1'000'000, "1.00 unit_kilometers"}, Case{2'345'678, "2.35 unit_kilometers"},
          Case{1234.5, "1.23 unit_meters"}})
        EXPECT_EQ(formatDistance(c.points), QString::fromLatin1(c.text)) << c.points;
}

namespace {
// The popover's content with a launch-at-login manager on a fake login item.
struct PopoverFixture {
    // Members are built in this order: launch takes references to the defaults in tp and to item,
    // so both must come before it.
    TestPlatform tp;
    FakeLoginItem item;
    LaunchAtLoginManager launch{*tp.defaults, item};
    int profileRequests = 0, quits = 0;
    // Both callbacks capture this, so the fixture has to stay where it was built for as long as
    // the buttons can be clicked.
    StatsPopoverView* content = new StatsPopoverView(
        launch, [this] { ++profileRequests; }, [this] { ++quits; });
};
} // namespace

TEST(StatsPopoverView, LaunchAtLoginIsACheckBoxWhoseStateFollowsTheSetting) {
    PopoverFixture f;
    QAccessibleInterface* i =
        QAccessible::queryAccessibleInterface(f.content->launchAtLoginButton());
    EXPECT_EQ(i->role(), QAccessible::CheckBox);
    EXPECT_FALSE(i->state().checked);
    ASSERT_FALSE(i->actionInterface()->actionNames().isEmpty());
    i->actionInterface()->doAction(i->actionInterface()->actionNames().first());
    // The action may take effect after doAction returns, so the setting is polled for up to three
    // seconds instead of being read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.launch.isEnabled(); }, 3000));
    EXPECT_TRUE(i->state().checked);
    // Changed elsewhere (the settings tab): the control follows.
    f.launch.setIsEnabled(false);
    // The same interface object is asked again, so the checked state has to be read from the live
    // control and not remembered from the first query.
    EXPECT_FALSE(i->state().checked);
}

TEST(StatsPopoverView, ShowsCountersAndKeysAsLabelsWithoutTables) {
    PopoverFixture f;
    // The second argument is a distance in points and goes through formatDistance; the others are
    // shown as plain integers, without digit grouping and with a minus sign kept.
    f.content->setCounts(1234567, 2'345'678, -3, 42);
    EXPECT_EQ(f.content->valueText(0), QStringLiteral("1234567"));
    EXPECT_EQ(f.content->valueText(1), QStringLiteral("2.35 unit_kilometers"));
    EXPECT_EQ(f.content->valueText(2), QStringLiteral("-3"));
    EXPECT_EQ(f.content->valueText(3), QStringLiteral("42"));
    EXPECT_EQ(f.content->labelText(0), QStringLiteral("keyboard_strokes:"));
    EXPECT_EQ(f.content->labelText(1), QStringLiteral("mouse_movement:"));
    EXPECT_EQ(f.content->labelText(3), QStringLiteral("mouse_clicks:"));
    EXPECT_EQ(f.content->profileCenterButton()->text(), QStringLiteral("profile_center"));
    EXPECT_EQ(f.content->launchAtLoginButton()->text(), QStringLiteral("launch_at_login"));
    EXPECT_EQ(f.content->quitButton()->text(), QStringLiteral("quit"));

    f.content->profileCenterButton()->click();
    f.content->quitButton()->click();
    // Each counter is exactly one after both clicks, which also shows that neither button runs the
    // other's callback.
    EXPECT_EQ(f.profileRequests, 1);
    EXPECT_EQ(f.quits, 1);
    delete f.content;
}

TEST(StatsPopoverView, TheRestLineShowsTheStretchOnlyWhileRemindersAreOn) {
    PopoverFixture f;
    EXPECT_TRUE(f.content->restLineText().isEmpty());
    // The stretch is optional: a number fills the line and std::nullopt empties it again, so "off"
    // needs no special number.
    f.content->setRestStretch(23);
    EXPECT_EQ(f.content->restLineText(), text::format(text::Key::rest_stretch_line, {"23"}));
    f.content->setRestStretch(std::nullopt);
    EXPECT_TRUE(f.content->restLineText().isEmpty());
    delete f.content;
}

TEST(StatsPopoverView, LaunchAtLoginTogglesTwiceBackToItsFirstValue) {
    PopoverFixture f;
    EXPECT_EQ(f.content->launchAtLoginButton()->symbol(), QStringLiteral("circle"));
    f.content->launchAtLoginButton()->click();
    EXPECT_TRUE(f.launch.isEnabled());
    EXPECT_EQ(f.content->launchAtLoginButton()->symbol(), QStringLiteral("checkmark.circle.fill"));
    f.content->launchAtLoginButton()->click();
    EXPECT_FALSE(f.launch.isEnabled());
    // The login item hears each click once and in order. A refresh of the button that wrote the
    // setting back would show up here as an extra call.
    EXPECT_EQ(f.item.calls, (QList<bool>{true, false}));
    delete f.content;
}

TEST(SkinsView, CardsFollowTheChosenSkinAndTheFooterReadsSettings) {
    TestPlatform tp;
    FakeDesktop desktop;
    SkinManager skins(*tp.defaults);
    tp.defaults->setValue(QStringLiteral("feedbackAddress"), QStringLiteral("hello@example.org"));
    const FixedBundleInfo bundle; // no version: the footer says 1.0.0
    SkinsView view(skins, std::make_shared<UpdateService>(tp.platform(), bundle), desktop,
                   *tp.defaults, bundle);
    // 757 is the width the skins tab gets in a window of the smallest size: 805 less a margin of
    // 24 on both sides.
    view.resize(757, 500);
    view.show();
    // Lets pending show and layout events run before the column count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.versionText(), QStringLiteral("app_name_with_version"));
    EXPECT_TRUE(view.feedbackText().endsWith(QStringLiteral("hello@example.org")));
    EXPECT_EQ(view.columns().count, 4);

    // Gathers every selected card and not just the first, so a card left selected after a change
    // makes the comparison fail.
    auto selected = [&] {
        QStringList ids;
        for (auto* c : view.cards())
            if (c->isSelected())
                ids << c->skin().id;
        return ids;
    };
    // Nothing was chosen in these defaults, so skin_6 is the skin a new user starts with.
    EXPECT_EQ(selected(), QStringList{QStringLiteral("skin_6")});
    view.cards()[2]->click();
    EXPECT_EQ(selected(), QStringList{QStringLiteral("skin_3")});
    EXPECT_EQ(skins.currentSkinImageName(), QStringLiteral("pet_skin_3"));
    view.grab().save(artifactsDir() + QStringLiteral("/skins_view.png"));
}

TEST(SkinsView, TheUsersOwnSkinsComeAfterTheBuiltInOnesAndTheirFolderOpensFromTheTab) {
    TestPlatform tp;
    FakeDesktop desktop;
    const QString folder = tp.root() + QStringLiteral("/data/Kelpling/Skins");
    SkinManager skins(*tp.defaults, nullptr, folder);
    const FixedBundleInfo bundle;
    SkinsView view(skins, std::make_shared<UpdateService>(tp.platform(), bundle), desktop,
                   *tp.defaults, bundle);
    view.resize(757, 500);
    view.show();
    // The skins folder does not exist yet; that adds no cards and leaves the twelve built-in ones.
    EXPECT_EQ(view.cards().size(), 12);
    // Opened (from the settings tab) before it exists: it is made, and handed to the file
    // manager.
    SettingsView settings(skins, *tp.defaults, nullptr,
                          [&](const QString& f) { desktop.openUrl(QUrl::fromLocalFile(f)); }, {});
    // The settings tab and the skins tab share one SkinManager, so a folder made through the first
    // is the one whose pictures the second shows.
    settings.openSkinsFolderButton()->click();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    // A picture dropped in is a card at once, after the twelve.
    writeFile(
        folder + QStringLiteral("/mine.svg"),
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#00aa00"/></svg>)");
    // The new file is noticed some time after it is written, so events have to run until the
    // thirteenth card appears. The assertion stops the test here, because the lines below take the
    // last card to be the user's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.cards().size() == 13; }, 5000));
    // A user's skin gets its id from the file name without the suffix, behind "user:", which keeps
    // it apart from built-in ids such as skin_3.
    EXPECT_EQ(view.cards().last()->skin().id, QStringLiteral("user:mine"));
    view.cards().last()->click();
    EXPECT_EQ(skins.currentSkinId(), QStringLiteral("user:mine"));
    EXPECT_TRUE(view.cards().last()->isSelected());
}

TEST(SkinsView, AManualCheckDisablesTheButtonAndReportsTheOutcome) {
    TestPlatform tp;
    FakeDesktop desktop;
    SkinManager skins(*tp.defaults);
    // An endpoint that is not an http(s) address: the check fails without sending.
    tp.defaults->setValue(QStringLiteral("updateEndpoint"), QStringLiteral("ftp://nowhere"));
    const FixedBundleInfo bundle;
    SkinsView view(skins, std::make_shared<UpdateService>(tp.platform(), bundle), desktop,
                   *tp.defaults, bundle);
    view.checkForUpdates();
    // These three checks hold right after the call returns, before any event has run: the busy
    // state is set at once, not when the check gets going.
    EXPECT_TRUE(view.isCheckingUpdate());
    EXPECT_FALSE(view.checkButton()->isEnabled());
    EXPECT_EQ(view.checkButton()->text(), QStringLiteral("checking_for_updates"));
    view.checkForUpdates(); // ignored while running
    // The outcome arrives through the event loop. The count is one although the check was asked
    // for twice.
    QTRY_COMPARE_WITH_TIMEOUT(desktop.alerts.size(), 1, 5000);
    EXPECT_FALSE(view.isCheckingUpdate());
    EXPECT_TRUE(view.checkButton()->isEnabled());
    EXPECT_EQ(desktop.alerts[0].style, AlertSpec::Style::Warning);
    EXPECT_EQ(desktop.alerts[0].title, QStringLiteral("update_check_failed_title"));
}

TEST(SkinsView, UpdateAlertOpensTheDownloadOnlyOnTheFirstButton) {
    const UpdateInfo info{QStringLiteral("1.5"), QStringLiteral("2.0"),
                          QUrl(QStringLiteral("https://example.org/kelpling-2.0.tar.gz"))};
    // The answer is the index of the button pressed: 0 takes the download and 1 cancels.
    for (int answer : {0, 1}) {
        FakeDesktop desktop;
        desktop.answer = answer;
        showManualCheckResult(desktop, QStringLiteral("Kelpling"),
                              ManualCheckResult::updateAvailable(info));
        ASSERT_EQ(desktop.alerts.size(), 1);
        // The order matters as much as the texts, since the answer is matched by position.
        EXPECT_EQ(desktop.alerts[0].buttons,
                  (QStringList{QStringLiteral("update_download_now"), QStringLiteral("cancel")}));
        EXPECT_EQ(desktop.opened.size(), answer == 0 ? 1 : 0);
    }
}

TEST(ProfileCenterView, ScalesTheTabBarAndKeepsTheTabAcrossCloseAndReopen) {
    int built = 0;
    // The factory makes the content of a tab. Plain widgets do here, as the test looks only at
    // their geometry and at how often one is built.
    ProfileCenterWindowManager manager([&](ProfileCenterView::Tab, double, QWidget* parent) {
        ++built;
        return new QWidget(parent);
    });
    manager.showProfileCenter();
    auto* view = qobject_cast<ProfileCenterView*>(manager.window());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->size(), QSize(805, 631));
    EXPECT_EQ(view->minimumSize(), QSize(805, 631));
    // The width is 3 * 102 for the tabs plus 4 * 4 for the gaps, 322 in all; the height is 36 plus
    // 4 above and below, 44.
    EXPECT_EQ(view->pillRect(), QRectF(24, 16, 322, 44)); // three tabs of 102, 4 around each
    EXPECT_EQ(view->tabButton(ProfileCenterView::Tab::dataCenter)->size(), QSize(102, 36));
    // The data centre fills all the room below the header, which is 72 high.
    EXPECT_EQ(view->tabContent()->geometry(), QRect(0, 72, 805, 631 - 72));

    view->tabButton(ProfileCenterView::Tab::skins)->click();
    EXPECT_EQ(view->selectedTab(), ProfileCenterView::Tab::skins);
    // Unlike the data centre, this tab is inset by 24 on every side, which leaves 757 by 511.
    EXPECT_EQ(view->tabContent()->geometry(), QRect(24, 72 + 24, 805 - 48, 631 - 72 - 48));
    view->tabButton(ProfileCenterView::Tab::skins)->click(); // already selected: nothing
    // One build for the first tab and one for skins; the click on the selected tab added none.
    EXPECT_EQ(built, 2);

    view->resize(1610, 1262);
    EXPECT_DOUBLE_EQ(view->scale(), 2.0);
    // Everything in the header doubles with the scale: offsets, gaps and tab sizes.
    EXPECT_EQ(view->pillRect(), QRectF(48, 32, 644, 88));
    EXPECT_EQ(view->tabButton(ProfileCenterView::Tab::skins)->size(), QSize(204, 72));

    view->close();
    EXPECT_FALSE(view->isVisible());
    manager.showProfileCenter();
    // Closing only hides the window, so pointers to the view stay good and the manager shows the
    // same object again.
    EXPECT_EQ(manager.window(), view); // the same window, its tab kept
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->selectedTab(), ProfileCenterView::Tab::skins);
}

TEST(ProfileCenterView, ExportSitsAtTheHeadersTrailingEdgeAndRunsItsAction) {
    QWidget* exported = nullptr;
    ProfileCenterWindowManager manager(
        [](ProfileCenterView::Tab, double, QWidget* parent) { return new QWidget(parent); },
        [&](QWidget* window) { exported = window; });
    manager.showProfileCenter();
    auto* view = qobject_cast<ProfileCenterView*>(manager.window());
    ASSERT_TRUE(view);
    QAbstractButton* button = view->exportButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), text::get(text::Key::export_history));
    EXPECT_EQ(button->accessibleName(), text::get(text::Key::export_history));
    // Inside the header, 24 from the right edge, clear of the tab bar, on the pill's middle.
    const QRect r = button->geometry();
    // QRect::right() is left + width - 1, hence the 1 added to get the true edge. The QRectF of
    // the pill needs no such step.
    EXPECT_EQ(r.right() + 1, 805 - 24);
    EXPECT_GT(r.left(), view->pillRect().right());
    // The centre of a QRect is rounded to whole pixels, so a difference of one is allowed.
    EXPECT_NEAR(r.center().y(), view->pillRect().center().y(), 1);
    view->resize(1610, 1262);
    // The margin scales too: 24 becomes 48 at scale 2.
    EXPECT_EQ(button->geometry().right() + 1, 1610 - 48);
    button->click();
    // The action receives the profile centre window itself.
    EXPECT_EQ(exported, view);

    ProfileCenterView bare; // no action: no button
    // This view is never shown, so isVisible() would be false for any child. isVisibleTo() asks
    // whether the button would appear if its parent did.
    EXPECT_FALSE(bare.exportButton()->isVisibleTo(&bare));
}
