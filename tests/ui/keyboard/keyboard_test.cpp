// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The profile center without a mouse and with a screen reader, and the texts that must fit:
// - keys only: Tab reaches every control in order, Ctrl+Tab and the arrows switch tabs, Space
//   and Enter choose a skin, the arrows move across skins and heatmap days (the day popover
//   follows), Escape and Ctrl+W close the window;
// - the accessibility tree: no interactive element without a name, selected states read;
// - every alert the program raises: the title on one line, a short message unwrapped, no
//   break inside a word;
// - the data tab at 805 x 631 and 1600 x 1000: the legend below the heatmap card with its
//   spacing, nothing overlapping.
// The whole file runs in English and, registered again, in Simplified Chinese.
#include "app/ProfileCenterWindowManager.h"
#include "app/RestSettingsControls.h"
#include "pet/SkinManager.h"
#include "platform/BundleInfo.h"
#include "platform/none/FixedBundleInfo.h"
#include "platform/qt/QtDesktop.h"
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
#include "ui/profile/AccessibleRoles.h"
#include "ui/profile/ProfileCenterView.h"
#include "ui/profile/SettingsView.h"
#include "ui/profile/SkinsView.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextLayout>
#include <QtMath>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

class Translations : public ::testing::Environment {
public:
    // Installing waits for SetUp because it needs the application object, which main makes just
    // before the tests run.
    void SetUp() override { text::installTranslations(*qApp); }
};
[[maybe_unused]] const auto* const translations =
    ::testing::AddGlobalTestEnvironment(new Translations);

// test_main.cpp sets LANGUAGE from the run's locale, so this follows the language the texts are
// shown in. "zh_CN" gives true; an unset variable reads as empty and gives false.
bool chinese() {
    return qEnvironmentVariable("LANGUAGE").startsWith(QLatin1String("zh"));
}

// A profile center with both real tabs on a year of history.
struct ProfileCenter {
    StoreOnHistory history{QDateTime(QDate(2024, 6, 12), QTime(12, 0)),
                           generatedHistory(QDate(2024, 1, 1), QDate(2024, 6, 12))};
    DataCenterContext context{history.store.get(), &history.tp.time};
    FakeDesktop desktop;
    SkinManager skins{*history.tp.defaults};
    FixedBundleInfo bundle;
    int exports = 0;
    int quits = 0;
    int restChanges = 0;
    RestSettingsControls* rest = nullptr;
    ProfileCenterWindowManager manager{
        [this](ProfileCenterView::Tab tab, double scale, QWidget* parent) -> QWidget* {
            if (tab == ProfileCenterView::Tab::dataCenter)
                return ProfileCenterWindowManager::dataCenterTab(context, scale, parent);
            if (tab == ProfileCenterView::Tab::settings) {
                // As the program makes it: with the rest reminders' controls.
                auto* settings = new SettingsView(
                    skins, *history.tp.defaults, nullptr, {}, [this] { ++quits; }, parent);
                rest = new RestSettingsControls(*history.tp.defaults, [this] { ++restChanges; });
                settings->addPetSetting(rest, rest->focusOrder());
                return settings;
            }
            return new SkinsView(skins,
                                 std::make_shared<UpdateService>(history.tp.platform(), bundle),
                                 desktop, *history.tp.defaults, bundle, parent);
        },
        [this](QWidget*) {
            ++exports;
        }};

    ProfileCenter() {
        installAccessibleRoles();
        manager.showProfileCenter();
        QApplication::setActiveWindow(window());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
        QTest::qWait(20);
    }
    ProfileCenterView* view() const { return qobject_cast<ProfileCenterView*>(manager.window()); }
    QWidget* window() const { return manager.window(); }
    DataCenterView* data() const { return qobject_cast<DataCenterView*>(view()->tabContent()); }
    SkinsView* skinsTab() const { return qobject_cast<SkinsView*>(view()->tabContent()); }
    SettingsView* settingsTab() const { return qobject_cast<SettingsView*>(view()->tabContent()); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(ProfileCenterByKeyboard, TabReachesEveryControlInOrderAndShowsWhereItIs) {
    ProfileCenter p;
    const YearOverviewView* year = p.data()->yearOverview();
    const QList<QWidget*> expected = {
        p.view()->tabButton(ProfileCenterView::Tab::dataCenter),
        p.view()->tabButton(ProfileCenterView::Tab::skins),
        p.view()->tabButton(ProfileCenterView::Tab::settings),
        p.view()->exportButton(),
        year->previousYearButton(),
        year->nextYearButton(),
        year->heatmap(),
    };
    expected.first()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> reached = {QApplication::focusWidget()};
    for (int i = 1; i < expected.size(); ++i) {
        p.key(Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    EXPECT_EQ(reached, expected);
    p.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected.first()); // round again
    p.key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), expected.last()); // and back

    // The focus is drawn: the focused tab looks different from the same tab unfocused.
    QWidget* tab = expected.first();
    tab->setFocus(Qt::TabFocusReason);
    const QImage focused = tab->grab().toImage();
    p.key(Qt::Key_Tab);
    EXPECT_NE(tab->grab().toImage(), focused);
    // A click gives no focus ring.
    for (QWidget* w : expected)
        EXPECT_EQ(w->focusPolicy(), Qt::TabFocus) << w->metaObject()->className();

    // Enter presses the focused button.
    p.view()->exportButton()->setFocus(Qt::TabFocusReason);
    p.key(Qt::Key_Return);
    // The button is pressed as by animateClick, 100 ms later (more on a busy machine); once.
    EXPECT_TRUE(QTest::qWaitFor([&p] { return p.exports > 0; }, 5000));
    QTest::qWait(150);
    EXPECT_EQ(p.exports, 1);
}

TEST(ProfileCenterByKeyboard, TabsSwitchWithTheDesktopsKeysAndEscapeCloses) {
    ProfileCenter p;
    using Tab = ProfileCenterView::Tab;
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        Tab expected;
    };
    const Row rows[] = {
        {Qt::Key_Tab, Qt::ControlModifier, Tab::skins},
        {Qt::Key_Tab, Qt::ControlModifier, Tab::settings},
        {Qt::Key_Tab, Qt::ControlModifier, Tab::dataCenter},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, Tab::settings},
        {Qt::Key_PageUp, Qt::ControlModifier, Tab::skins},
        {Qt::Key_PageUp, Qt::ControlModifier, Tab::dataCenter},
        {Qt::Key_PageDown, Qt::ControlModifier, Tab::skins},
    };
    for (const Row& r : rows) {
        p.key(r.key, r.modifiers);
        EXPECT_EQ(p.view()->selectedTab(), r.expected) << r.key;
    }
    // The arrows on the tab bar move the selection and the focus.
    p.view()->tabButton(Tab::skins)->setFocus(Qt::TabFocusReason);
    p.key(Qt::Key_Left);
    EXPECT_EQ(p.view()->selectedTab(), Tab::dataCenter);
    EXPECT_EQ(QApplication::focusWidget(), p.view()->tabButton(Tab::dataCenter));
    EXPECT_TRUE(p.view()->tabButton(Tab::dataCenter)->isChecked());
    EXPECT_FALSE(p.view()->tabButton(Tab::skins)->isChecked());

    p.key(Qt::Key_Escape);
    EXPECT_FALSE(p.window()->isVisible());
    p.manager.showProfileCenter();
    QApplication::setActiveWindow(p.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.window()));
    p.key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(p.window()->isVisible());
}

TEST(ProfileCenterByKeyboard, ArrowsMoveAcrossSkinsAndSpaceOrEnterChooses) {
    ProfileCenter p;
    // The fixture opens on the data tab. This switches to the skins, and only then does skinsTab()
    // give a view.
    p.key(Qt::Key_Tab, Qt::ControlModifier);
    SkinsView* skins = p.skinsTab();
    ASSERT_TRUE(skins);
    // Gives the grid time to lay itself out, since the number of columns read below depends on it.
    QTest::qWait(20);
    const QList<SkinCardView*>& cards = skins->cards();
    cards[0]->setFocus(Qt::TabFocusReason);
    p.key(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), cards[1]);
    p.key(Qt::Key_Down);
    // Down moves by one row, which is as many cards as there are columns. With 4 columns, card 1
    // leads to card 5.
    const int columns = skins->columns().count;
    EXPECT_EQ(QApplication::focusWidget(), cards[1 + columns]);
    p.key(Qt::Key_Space);
    // Space takes effect at once, so no wait is needed here, unlike for Return below.
    EXPECT_EQ(p.skins.currentSkinId(), cards[1 + columns]->skin().id);
    // From card 1 + columns to card columns, the first one in the second row.
    p.key(Qt::Key_Left);
    p.key(Qt::Key_Return);
    // (Return presses the button after a short animation; a loaded machine takes longer.)
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return p.skins.currentSkinId() == cards[columns]->skin().id; }, 3000));
    // The wait only yields true or false; this check prints both ids when it fails.
    EXPECT_EQ(p.skins.currentSkinId(), cards[columns]->skin().id);
    EXPECT_TRUE(cards[columns]->isChecked());
    // Choosing a skin unchecks the one chosen before, so a single card stays marked.
    EXPECT_FALSE(cards[1 + columns]->isChecked());
    // At the grid's first card the focus stays.
    cards[0]->setFocus(Qt::TabFocusReason);
    p.key(Qt::Key_Up);
    p.key(Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), cards[0]);
}

TEST(ProfileCenterByKeyboard, ArrowsMoveAcrossHeatmapDaysWithTheDayPopover) {
    ProfileCenter p;
    GitHubStyleHeatmapView* heatmap = p.data()->yearOverview()->heatmap();
    heatmap->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // On today (12 June 2024, nothing counted yet: no popover, as on hovering).
    const qsizetype first = QDate(2024, 1, 1).dayOfWeek() % 7;
    const qsizetype today = first + QDate(2024, 6, 12).dayOfYear() - 1;
    EXPECT_EQ(heatmap->focusedCell(), today);
    EXPECT_TRUE(heatmap->hoveredCellId().isEmpty());
    p.key(Qt::Key_Left); // a week back, a day with activity: its popover opens
    EXPECT_EQ(heatmap->focusedCell(), today - 7);
    EXPECT_EQ(heatmap->hoveredCellId(), QStringLiteral("2024-06-05"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heatmap->popover()->isVisible(); }, 2000));
    // The popover's window is named by its day, read as a date.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(heatmap->popover())->text(QAccessible::Name),
              QLocale::system().toString(QDate(2024, 6, 5), QLocale::LongFormat));
    p.key(Qt::Key_Up); // a day back
    EXPECT_EQ(heatmap->hoveredCellId(), QStringLiteral("2024-06-04"));
    p.key(Qt::Key_Home);
    EXPECT_EQ(heatmap->focusedCell(), first);
    p.key(Qt::Key_Up); // before 1 January: stays
    EXPECT_EQ(heatmap->focusedCell(), first);
    // The day in view: January is at the scroll area's start.
    EXPECT_EQ(p.data()->yearOverview()->scrollArea()->horizontalScrollBar()->value(), 0);
    p.key(Qt::Key_End);
    EXPECT_EQ(heatmap->focusedCell(), first + QDate(2024, 12, 31).dayOfYear() - 1);
    EXPECT_TRUE(heatmap->hoveredCellId().isEmpty()); // no activity on 31 December: no popover
    // Leaving the grid closes the popover.
    p.key(Qt::Key_Home);
    p.key(Qt::Key_Tab);
    EXPECT_FALSE(heatmap->popover()->isVisible());
}

// (Focus events are told only where a platform accessibility bridge is active: the order in
// which entering the heatmap tells the list and its day is checked on a real bus, in
// tests/e2e/atspi.)
TEST(ProfileCenterAccessibility, DaysScrolledOutOfTheHeatmapsViewAreOffscreen) {
    ProfileCenter p;
    GitHubStyleHeatmapView* heatmap = p.data()->yearOverview()->heatmap();
    // Days scrolled out of the card's view are offscreen; those in view are not.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(heatmap);
    QScrollBar* scroll = p.data()->yearOverview()->scrollArea()->horizontalScrollBar();
    ASSERT_GT(scroll->maximum(), scroll->minimum());
    for (const int value : {scroll->minimum(), scroll->maximum()}) {
        scroll->setValue(value);
        QCoreApplication::processEvents();
        const QRect shown(heatmap->mapToGlobal(heatmap->visibleRegion().boundingRect().topLeft()),
                          heatmap->visibleRegion().boundingRect().size());
        int inView = 0, outOfView = 0;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* day = list->child(i);
            const bool visible = shown.contains(day->rect().center());
            EXPECT_EQ(day->state().offscreen, !visible) << qPrintable(day->text(QAccessible::Name));
            (visible ? inView : outOfView) += 1;
        }
        EXPECT_GT(inView, 0) << scroll->minimum() << ".." << scroll->maximum();
        if (scroll->maximum() > scroll->minimum()) {
            EXPECT_GT(outOfView, 0) << "at " << value;
        }
    }
}

TEST(ProfileCenterAccessibility, EveryInteractiveElementHasANameAndStates) {
    ProfileCenter p;
    const auto walk = [](QAccessibleInterface* root) {
        QStringList nameless;
        int interactive = 0;
        std::function<void(QAccessibleInterface*, int)> visit = [&](QAccessibleInterface* i,
                                                                    int depth) {
            if (!i || depth > 12)
                return;
            const QAccessible::Role role = i->role();
            const bool acts = i->state().focusable || role == QAccessible::Button ||
                              role == QAccessible::PushButton || role == QAccessible::CheckBox ||
                              role == QAccessible::PageTab || role == QAccessible::ListItem;
            if (acts && !i->state().invisible) {
                ++interactive;
                if (i->text(QAccessible::Name).trimmed().isEmpty())
                    nameless << QStringLiteral("%1 (role %2)")
                                    .arg(i->object() ? QString::fromLatin1(
                                                           i->object()->metaObject()->className())
                                                     : QStringLiteral("item"))
                                    .arg(int(role));
            }
            // The heatmap's days: a few are enough to read.
            const int children = std::min(i->childCount(), 40);
            for (int c = 0; c < children; ++c)
                visit(i->child(c), depth + 1);
        };
        visit(root, 0);
        return std::make_pair(interactive, nameless);
    };
    for (const auto tab : {ProfileCenterView::Tab::dataCenter, ProfileCenterView::Tab::skins}) {
        p.view()->selectTab(tab);
        QTest::qWait(20);
        p.window()->repaint(); // figures name themselves as they are drawn
        const auto [interactive, nameless] =
            walk(QAccessible::queryAccessibleInterface(p.window()));
        EXPECT_GT(interactive, 5);
        EXPECT_TRUE(nameless.isEmpty()) << qPrintable(nameless.join(u'\n'));
    }

    // Names and states a screen reader reads out.
    p.view()->selectTab(ProfileCenterView::Tab::dataCenter);
    QTest::qWait(20);
    YearOverviewView* year = p.data()->yearOverview();
    const auto name = [](QObject* o) {
        return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(year->previousYearButton()), text::get(text::Key::year_previous));
    EXPECT_EQ(name(year->nextYearButton()), text::get(text::Key::year_next));
    // Tabs are page tabs: the selected one says so, and activating another selects it.
    QAccessibleInterface* statsTab = QAccessible::queryAccessibleInterface(
        p.view()->tabButton(ProfileCenterView::Tab::dataCenter));
    QAccessibleInterface* skinsTab =
        QAccessible::queryAccessibleInterface(p.view()->tabButton(ProfileCenterView::Tab::skins));
    EXPECT_EQ(statsTab->role(), QAccessible::PageTab);
    EXPECT_TRUE(statsTab->state().selected);
    EXPECT_FALSE(skinsTab->state().selected);
    // The window is a window named by its title, not a filler.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(p.window());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), p.window()->windowTitle());
    // Drawn figures have names: the year, its heading, the charts, the legend.
    p.window()->repaint();
    EXPECT_EQ(name(year->findChildren<QWidget*>().value(0)), text::get(text::Key::yearly_overview));
    EXPECT_EQ(name(year->legend()).isEmpty(), false);
    for (MetricCardView* card : p.data()->todayInsight()->visibleCards())
        EXPECT_TRUE(name(card->chart()).startsWith(card->title()))
            << qPrintable(name(card->chart()));
    const QString yearName = year->yearText();
    year->previousYearButton()->click();
    EXPECT_NE(year->yearText(), yearName);
    bool yearNamed = false;
    for (QWidget* w : year->findChildren<QWidget*>())
        yearNamed = yearNamed || name(w) == year->yearText();
    EXPECT_TRUE(yearNamed) << "the year shown is not named at once";
    year->nextYearButton()->click();
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(year->heatmap());
    ASSERT_EQ(grid->childCount(), 366); // 2024
    const QString june11 = grid->child(162)->text(QAccessible::Name);
    EXPECT_TRUE(
        june11.startsWith(QLocale::system().toString(QDate(2024, 6, 11), QLocale::LongFormat)))
        << qPrintable(june11);
    EXPECT_TRUE(june11.contains(text::get(text::Key::keystrokes_count))) << qPrintable(june11);
    EXPECT_TRUE(grid->child(163)->text(QAccessible::Name).endsWith(text::get(text::Key::no_data)));
    MetricCardView* keys = p.data()->todayInsight()->cards().first();
    keys->repaint();
    EXPECT_TRUE(name(keys).startsWith(keys->title())) << qPrintable(name(keys));

    skinsTab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(p.view()->selectedTab(), ProfileCenterView::Tab::skins);
    QTest::qWait(20);
    ASSERT_EQ(p.skinsTab()->cards().size(), 12);
    for (SkinCardView* card : p.skinsTab()->cards()) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(card);
        EXPECT_EQ(i->role(), QAccessible::RadioButton);
        EXPECT_EQ(i->text(QAccessible::Name), card->skin().name);
        EXPECT_EQ(i->state().checked, card->isSelected()) << qPrintable(card->skin().id);
    }
    // Activating a skin card applies its skin.
    SkinCardView* third = p.skinsTab()->cards()[2];
    QAccessible::queryAccessibleInterface(third)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(p.skins.currentSkinId(), third->skin().id);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(third)->state().checked);
}

TEST(Alerts, EveryAlertFitsItsTitleAndBreaksOnlyBetweenWords) {
    using text::Key;
    const QString name = text::appDisplayName(FixedBundleInfo());
    const AlertSpec alerts[] = {
        {AlertSpec::Style::Informational,
         text::get(Key::update_available_title),
         text::format(Key::update_available_message,
                      {name, QStringLiteral("1.2.0"), QStringLiteral("1.0.0")}),
         {text::get(Key::update_download_now), text::get(Key::update_remind_later)}},
        {AlertSpec::Style::Informational,
         text::get(Key::update_already_latest_title),
         text::format(Key::update_already_latest_message, {QStringLiteral("1.0.0")}),
         {text::get(Key::ok)}},
        {AlertSpec::Style::Warning,
         text::get(Key::update_check_failed_title),
         text::format(Key::update_check_failed_message, {QStringLiteral("Connection refused")}),
         {text::get(Key::ok)}},
        {AlertSpec::Style::Warning,
         text::get(Key::accessibility_permission_title),
         text::format(Key::accessibility_permission_message, {name}),
         {text::get(Key::open_system_settings), text::get(Key::setup_later)}},
        {AlertSpec::Style::Warning,
         text::get(Key::counting_unavailable_title),
         text::format(Key::counting_service_missing_message, {name}),
         {text::get(Key::ok)}},
        {AlertSpec::Style::Warning,
         text::get(Key::save_problem_title),
         text::format(
             Key::save_problem_message,
             {name, QStringLiteral("\"/home/u/.local/share/Kelpling\": Read-only file system")}),
         {text::get(Key::ok)}},
        {AlertSpec::Style::Warning,
         text::get(Key::export_failed_title),
         text::format(Key::export_failed_message,
                      {QStringLiteral("/home/u/history.csv"), QStringLiteral("Permission denied")}),
         {text::get(Key::ok)}},
        {AlertSpec::Style::Informational,
         text::get(Key::rest_due_title),
         text::format(Key::rest_due_message, {QStringLiteral("50")}),
         {text::get(Key::rest_snooze), text::get(Key::rest_skip)}},
    };
    for (const AlertSpec& alert : alerts) {
        SCOPED_TRACE(alert.title.toStdString());
        const std::unique_ptr<QMessageBox> box = makeAlertBox(alert);
        box->show();
        QCoreApplication::processEvents();
        auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_TRUE(title && message);
        // The title on one line, whole.
        EXPECT_GE(title->contentsRect().width(),
                  QFontMetrics(title->font()).horizontalAdvance(alert.title));
        // The message as the label lays it out.
        const qreal width = message->contentsRect().width();
        const QFontMetrics fm(message->font());
        for (const QString& paragraph : alert.text.split(u'\n')) {
            QTextLayout layout(paragraph, message->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QList<int> breaks;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                breaks << line.textStart();
            }
            layout.endLayout();
            // A short paragraph is not wrapped at all.
            if (fm.horizontalAdvance(paragraph) <= 480) {
                EXPECT_EQ(breaks.size(), 1) << qPrintable(paragraph);
            }
            // A line never starts inside a Latin word.
            for (const int at : breaks.mid(1)) {
                const QChar before = paragraph[at - 1], after = paragraph[at];
                const bool latinWordSplit = before.isLetterOrNumber() && after.isLetterOrNumber() &&
                                            before.script() == QChar::Script_Latin &&
                                            after.script() == QChar::Script_Latin;
                EXPECT_FALSE(latinWordSplit) << qPrintable(paragraph) << " at " << at;
            }
        }
        box->grab().save(artifactsDir() +
                         QStringLiteral("/alert_%1_%2.png")
                             .arg(chinese() ? QStringLiteral("zh") : QStringLiteral("en"))
                             .arg(int(&alert - alerts)));
    }
}

TEST(DataTab, TheLegendKeepsItsPlaceBelowTheCardAndNothingOverlaps) {
    for (const QSize size : {QSize(805, 631), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        ProfileCenter p;
        p.window()->resize(size);
        QTest::qWait(50);
        DataCenterView* data = p.data();
        YearOverviewView* year = data->yearOverview();
        const auto inContent = [&](QWidget* w) {
            return QRect(w->mapTo(data->scrollArea()->widget(), QPoint(0, 0)), w->size());
        };
        const QRect scroll = inContent(year->scrollArea());
        const QRect card =
            QRect(year->heatmapCard()->mapTo(data->scrollArea()->widget(), QPoint(0, 0)),
                  year->heatmapCard()->cardRect().toAlignedRect().size());
        const QRect legend = inContent(year->legend());
        EXPECT_GE(scroll.height(), year->heatmapCard()->height()); // the card whole
        EXPECT_GE(legend.top(), card.bottom() + 4) << legend.top() << " vs " << card.bottom();
        // The sections keep their spacing: a short window scrolls rather than squeezes them.
        EXPECT_GE(inContent(year).top() - inContent(data->todayInsight()).bottom() - 1,
                  qFloor(DataCenterView::sectionSpacing * data->scale()));
        // Taller than the window it would scroll (the legend still reachable); at the default
        // size it fits, in either language, without a scroll bar taking width from the cards.
        const int contentHeight = data->scrollArea()->widget()->height();
        EXPECT_GE(contentHeight, legend.bottom());
        EXPECT_FALSE(data->scrollArea()->verticalScrollBar()->isVisible());
        EXPECT_EQ(data->scrollArea()->verticalScrollBar()->maximum(), 0);
        p.window()->grab().save(artifactsDir() +
                                QStringLiteral("/data_tab_%1_%2.png")
                                    .arg(chinese() ? QStringLiteral("zh") : QStringLiteral("en"))
                                    .arg(size.width()));
    }
}

TEST(ProfileCenterByKeyboard, ThePetsSettingsAreATabOfTheirOwnReachedAndChangedByKeys) {
    ProfileCenter p;
    using Tab = ProfileCenterView::Tab;
    p.view()->selectTab(Tab::settings);
    SettingsView* settings = p.settingsTab();
    ASSERT_TRUE(settings);
    QTest::qWait(20);
    // Every control in the tab order, each named by its text.
    QList<QWidget*> reached;
    settings->sizeChoice()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 8 && settings->isAncestorOf(QApplication::focusWidget()); ++i) {
        reached << QApplication::focusWidget();
        p.key(Qt::Key_Tab);
    }
    // (No skins folder here: its button is not shown.)
    ASSERT_TRUE(settings->openSkinsFolderButton()->isHidden());
    // (Rest reminders are off: their minutes are not reached.)
    ASSERT_TRUE(p.rest);
    const QList<QWidget*> expected{settings->sizeChoice(),      settings->hideInFullScreenSwitch(),
                                   settings->napsSwitch(),      p.rest->enabledSwitch(),
                                   settings->heartbeatSwitch(), settings->quitButton()};
    EXPECT_EQ(reached, expected);
    // Switched on, the minutes follow the switch in the tab order, and keys change them.
    p.rest->enabledSwitch()->setFocus(Qt::TabFocusReason);
    p.key(Qt::Key_Space);
    EXPECT_TRUE(p.history.tp.defaults->value(QStringLiteral("restReminder")).toBool());
    p.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), p.rest->everyMinutesChoice());
    p.key(Qt::Key_Up);
    EXPECT_EQ(p.history.tp.defaults->value(QStringLiteral("restEveryMinutes")).toInt(), 51);
    p.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), p.rest->restMinutesChoice());
    p.key(Qt::Key_Down);
    EXPECT_EQ(p.history.tp.defaults->value(QStringLiteral("restMinutes")).toInt(), 4);
    EXPECT_EQ(p.restChanges, 3);
    p.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), settings->heartbeatSwitch());
    // Space switches the switch, and the setting follows.
    settings->hideInFullScreenSwitch()->setFocus(Qt::TabFocusReason);
    p.key(Qt::Key_Space);
    EXPECT_TRUE(p.skins.hidesInFullScreen());
    settings->napsSwitch()->setFocus(Qt::TabFocusReason);
    p.key(Qt::Key_Space);
    EXPECT_TRUE(p.skins.naps());
    settings->quitButton()->setFocus(Qt::TabFocusReason);
    p.key(Qt::Key_Space);
    EXPECT_EQ(p.quits, 1);
}
