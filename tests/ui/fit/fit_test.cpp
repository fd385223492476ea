// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The profile center's tabs at their design size (805 x 631) with the real string tables, in
// every language the program ships (the folder's CMakeLists.txt runs the file once a locale):
// today's cards at 242 x 174, the data tab without anything to scroll, the heatmap's legend
// and its whole last week inside the window, the twelve skins in view.
#include "app/ProfileCenterWindowManager.h"
#include "pet/SkinManager.h"
#include "platform/BundleInfo.h"
#include "platform/none/FixedBundleInfo.h"
#include "services/UpdateService.h"
#include "support/FakeDesktop.h"
#include "support/StoreFixtures.h"
#include "support/TestPlatform.h"
#include "text/Texts.h"
#include "ui/common/Symbol.h"
#include "ui/datacenter/DataCenterView.h"
#include "ui/datacenter/GitHubStyleHeatmapView.h"
#include "ui/datacenter/HeatmapCardView.h"
#include "ui/datacenter/HeatmapLegendView.h"
#include "ui/datacenter/HorizontalScrollArea.h"
#include "ui/datacenter/TodayInsightView.h"
#include "ui/datacenter/YearOverviewView.h"
#include "ui/profile/ProfileCenterView.h"
#include "ui/profile/SkinsView.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

class Translations : public ::testing::Environment {
public:
    void SetUp() override { text::installTranslations(*qApp); }
};
[[maybe_unused]] const auto* const translations =
    ::testing::AddGlobalTestEnvironment(new Translations);

// The language the run is in, for the screenshots' names.
QString language() {
    return qEnvironmentVariable("LANGUAGE").section(u'_', 0, 0);
}

// `w`'s rectangle in `window`'s coordinates.
QRect inWindow(const QWidget* w, const QWidget* window) {
    return {w->mapTo(window, QPoint(0, 0)), w->size()};
}

// The translations really are in: a text of the string table, not its key.
void expectTranslated() {
    ASSERT_NE(text::get(text::Key::mouse_clicks), QStringLiteral("mouse_clicks"))
        << "no string table loaded";
}

} // namespace

TEST(ProfileCenterWindow, TheDataTabAtTheDefaultSizeShowsEverythingAsDesigned) {
    expectTranslated();
    // Mid-December: today's column lies far beyond what the heatmap shows unscrolled.
    StoreOnHistory s(QDateTime(QDate(2024, 12, 16), QTime(12, 0)),
                     {dayRecord(QStringLiteral("2024-12-15"), 30000)});
    const DataCenterContext context{s.store.get(), &s.tp.time};
    ProfileCenterWindowManager manager([&](ProfileCenterView::Tab, double scale, QWidget* parent) {
        return ProfileCenterWindowManager::dataCenterTab(context, scale, parent);
    });
    QPalette light = QApplication::palette();
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    manager.showProfileCenter();
    QWidget* window = manager.window();
    window->setPalette(light);
    ASSERT_EQ(window->size(), QSize(805, 631));
    QTest::qWait(50); // the layout settles, the heatmap scrolls to today
    auto* data =
        qobject_cast<DataCenterView*>(qobject_cast<ProfileCenterView*>(window)->tabContent());
    ASSERT_TRUE(data);
    const QImage image = window->grab().toImage();
    image.save(artifactsDir() + QStringLiteral("/profile_center_805x631_%1.png").arg(language()));
    const QRect inside = window->rect();

    // Today's three designed cards, whole and at their size, in the window; the pointer card
    // tells the clicks.
    ASSERT_EQ(data->todayInsight()->visibleCards().size(), 3);
    for (MetricCardView* card : data->todayInsight()->visibleCards()) {
        const QRect r = inWindow(card, window);
        EXPECT_TRUE(inside.contains(r)) << r.x() << "," << r.y() << " " << r.width();
        EXPECT_EQ(card->size(), QSize(242, 174));
    }
    EXPECT_FALSE(data->todayInsight()->cards()[1]->clicksText().isEmpty());
    // Nothing to scroll: the tab holds everything at this size, in either language.
    EXPECT_EQ(data->scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(data->scrollArea()->horizontalScrollBar()->maximum(), 0);
    // The legend as wide as its content (its text's own width at this scale).
    HeatmapLegendView* legend = data->yearOverview()->legend();
    EXPECT_GE(legend->width(), qCeil(legend->layoutGeometry().size().width()));
    EXPECT_TRUE(inside.contains(inWindow(legend, window)))
        << "the legend ends at " << inWindow(legend, window).bottom() << " in a window "
        << window->height() << " high";
    // And not hidden by the tab's own scroll area either.
    EXPECT_TRUE(
        inWindow(data->scrollArea()->viewport(), window).contains(inWindow(legend, window)));
    // A near-white background, also behind the heatmap card's rounded corners.
    const QColor background = image.pixelColor(window->width() - 5, window->height() - 5);
    EXPECT_GE(background.lightness(), 250) << qPrintable(background.name());
    // Today's cell in view.
    HorizontalScrollArea* area = data->yearOverview()->scrollArea();
    GitHubStyleHeatmapView* heatmap = data->yearOverview()->heatmap();
    const QRectF cell = heatmap->layoutGeometry().cellRect(QDate(2024, 1, 1).dayOfWeek() % 7 +
                                                           QDate(2024, 12, 16).dayOfYear() - 1);
    const QRect inViewport(heatmap->mapTo(area->viewport(), cell.topLeft().toPoint()),
                           cell.size().toSize());
    EXPECT_TRUE(area->viewport()->rect().contains(inViewport))
        << inViewport.x() << " in a viewport " << area->viewport()->width() << " wide";
    // So is the year's whole last week: its column (from its Sunday to the year's last day)
    // inside the heatmap's viewport, and that inside the window.
    const int lastDay = QDate(2024, 1, 1).dayOfWeek() % 7 + QDate(2024, 12, 31).dayOfYear() - 1;
    const QRectF lastWeek = heatmap->layoutGeometry().cellRect(lastDay - lastDay % 7) |
                            heatmap->layoutGeometry().cellRect(lastDay);
    const QRect lastInViewport(heatmap->mapTo(area->viewport(), lastWeek.topLeft().toPoint()),
                               lastWeek.size().toSize());
    EXPECT_TRUE(area->viewport()->rect().contains(lastInViewport))
        << "the last week at " << lastInViewport.right() << " in a viewport "
        << area->viewport()->width() << " wide";
    const QRect lastInWindow = lastInViewport.translated(area->viewport()->mapTo(window, QPoint()));
    EXPECT_TRUE(inside.contains(lastInWindow))
        << "the last week ends at " << lastInWindow.right() << "," << lastInWindow.bottom();
    EXPECT_TRUE(inWindow(data->scrollArea()->viewport(), window).contains(lastInWindow));

    // Scrolled back to January: nothing but the window's background around the card's
    // rounded corners (no box).
    area->horizontalScrollBar()->setValue(0);
    const QImage start = window->grab().toImage();
    HeatmapCardView* card = data->yearOverview()->heatmapCard();
    const QRectF cardRect = card->cardRect();
    for (const QPoint at : {QPoint(1, 1), QPoint(1, int(cardRect.bottom()) - 1)})
        EXPECT_EQ(start.pixelColor(card->mapTo(window, at)), background)
            << "a box behind the rounded card at " << at.x() << "," << at.y();
}

TEST(ProfileCenterWindow, TheSkinsTabAtTheDefaultSizeShowsAllTwelveSkins) {
    expectTranslated();
    TestPlatform tp;
    FakeDesktop desktop;
    SkinManager skins(*tp.defaults);
    const FixedBundleInfo bundle;
    ProfileCenterWindowManager manager([&](ProfileCenterView::Tab, double, QWidget* parent) {
        return new SkinsView(skins, std::make_shared<UpdateService>(tp.platform(), bundle), desktop,
                             *tp.defaults, bundle, parent);
    });
    manager.showProfileCenter();
    auto* view = qobject_cast<ProfileCenterView*>(manager.window());
    ASSERT_TRUE(view);
    view->selectTab(ProfileCenterView::Tab::skins);
    ASSERT_EQ(view->size(), QSize(805, 631));
    QTest::qWait(50);
    auto* tab = qobject_cast<SkinsView*>(view->tabContent());
    ASSERT_TRUE(tab);
    view->grab().save(artifactsDir() +
                      QStringLiteral("/profile_center_skins_805x631_%1.png").arg(language()));
    ASSERT_EQ(tab->cards().size(), 12);
    for (SkinCardView* card : tab->cards()) {
        QWidget* viewport = card->parentWidget()->parentWidget();
        const QRect r(card->mapTo(viewport, QPoint(0, 0)), card->size());
        EXPECT_TRUE(viewport->rect().contains(r))
            << qPrintable(card->skin().id) << " at " << r.y() << " in " << viewport->height();
        EXPECT_TRUE(view->rect().contains(inWindow(card, view)))
            << qPrintable(card->skin().id) << " ends at " << inWindow(card, view).bottom();
    }
}

TEST(ProfileCenterWindow, TheDataTabGrowsWithTheWindowAndShrinksBackWithNothingOutOfReach) {
    expectTranslated();
    StoreOnHistory s(QDateTime(QDate(2024, 12, 16), QTime(12, 0)),
                     {dayRecord(QStringLiteral("2024-12-15"), 30000)});
    const DataCenterContext context{s.store.get(), &s.tp.time};
    ProfileCenterWindowManager manager([&](ProfileCenterView::Tab, double scale, QWidget* parent) {
        return ProfileCenterWindowManager::dataCenterTab(context, scale, parent);
    });
    manager.showProfileCenter();
    QWidget* window = manager.window();
    auto* data =
        qobject_cast<DataCenterView*>(qobject_cast<ProfileCenterView*>(window)->tabContent());
    ASSERT_TRUE(data);
    HeatmapLegendView* legend = data->yearOverview()->legend();
    // Everything the user needs is in the tab, or can be scrolled to.
    const auto reachable = [&](QWidget* w, const char* what) {
        QWidget* content = data->scrollArea()->widget();
        const QRect r(w->mapTo(content, QPoint(0, 0)), w->size());
        const QRect viewport = data->scrollArea()->viewport()->rect();
        EXPECT_LE(r.right(),
                  viewport.right() + data->scrollArea()->horizontalScrollBar()->maximum())
            << what << " at " << r.right() << " in a viewport " << viewport.width() << " wide";
        EXPECT_LE(r.bottom(),
                  viewport.bottom() + data->scrollArea()->verticalScrollBar()->maximum())
            << what;
    };
    for (const int scale : {1, 2, 3}) {
        for (const QSize size : {QSize(805, 631) * scale, QSize(805, 631)}) {
            window->resize(size);
            QTest::qWait(20);
            const LegendGeometry g = legend->layoutGeometry();
            // "Less" and "More" whole at this scale: as wide and as high as their text.
            EXPECT_GE(legend->width(), qCeil(g.size().width())) << size.width();
            EXPECT_GE(legend->height(), qCeil(g.lineHeight)) << size.width();
            reachable(data->yearOverview()->nextYearButton(), "the year switcher");
            // The three designed cards; the clicks card needs more width than these sizes have.
            ASSERT_EQ(data->todayInsight()->visibleCards().size(), 3) << size.width();
            for (MetricCardView* card : data->todayInsight()->visibleCards())
                reachable(card, "a today card");
            reachable(legend, "the legend");
        }
        // Back at the least size: the tab fits its width again, nothing to scroll sideways.
        EXPECT_EQ(data->scrollArea()->horizontalScrollBar()->maximum(), 0)
            << "after scale " << scale;
    }
    // Wide enough for four cards at their designed width: the clicks card joins them, and the
    // pointer card no longer tells the clicks.
    window->resize(1100, 631);
    QTest::qWait(20);
    const QList<MetricCardView*> four = data->todayInsight()->visibleCards();
    ASSERT_EQ(four.size(), 4);
    for (MetricCardView* card : four)
        EXPECT_EQ(card->size(), QSize(242, 174));
    EXPECT_TRUE(four[1]->clicksText().isEmpty());
    reachable(four[3], "the clicks card");
}
