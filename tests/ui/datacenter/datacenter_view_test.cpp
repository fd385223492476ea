// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/UnifiedDataManager.h"
#include "style/Theme.h"
#include "support/StoreFixtures.h"
#include "text/Texts.h"
#include "ui/common/Painting.h"
#include "ui/common/Popover.h"
#include "ui/common/Symbol.h"
#include "ui/datacenter/BusiestDaySummaryItem.h"
#include "ui/datacenter/DataCenterView.h"
#include "ui/datacenter/DayDetailPopoverView.h"
#include "ui/datacenter/GitHubStyleHeatmapView.h"
#include "ui/datacenter/HeatmapCardView.h"
#include "ui/datacenter/HeatmapLegendView.h"
#include "ui/datacenter/HorizontalScrollArea.h"
#include "ui/datacenter/TodayInsightView.h"
#include "ui/datacenter/YearOverviewView.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// A store started on a history file, at noon on `today`.
struct Store : StoreOnHistory {
    // Starting at 12:00 makes bar 12 the current hour's, and lets a test advance a few seconds
    // without reaching another hour or day.
    Store(const QDate& today, const QList<DailyActivityData>& history)
        : StoreOnHistory(QDateTime(today, QTime(12, 0)), history) {}
    // The context holds plain pointers into this Store, so the Store must be declared before the
    // views that use it and outlive them.
    DataCenterContext context() { return {store.get(), &tp.time}; }
};

constexpr auto record = dayRecord;

// The views show the English string table, as the program does for an English user.
class Translations : public ::testing::Environment {
public:
    // Runs inside RUN_ALL_TESTS, when main has already made the application object that qApp
    // stands for.
    void SetUp() override { text::installTranslations(*qApp); }
};
// GoogleTest takes ownership of the environment. The variable exists so that the registration runs
// during static initialisation, before main starts the tests.
[[maybe_unused]] const auto* const translations =
    ::testing::AddGlobalTestEnvironment(new Translations);

// Only these two roles differ from the application's palette; the tests below expect that to be
// enough to switch a view between light and dark.
QPalette appearance(bool dark) {
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
    p.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return p;
}

// The image has size times dpr pixels, and its ratio is set before painting so that the widget
// still draws in its own units. It is filled first because a new QImage holds undefined pixels.
QImage render(QWidget& widget, qreal dpr) {
    QImage image(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image);
    return image;
}

// The colour at a point given in `from`'s coordinates, of an image of `root`.
QColor pixelAt(const QImage& image, const QWidget& root, const QWidget& from, const QPointF& p) {
    // `root` must be `from` itself or one of its ancestors. The mapping includes any scrolling in
    // between, and the result is then scaled to device pixels: 10.5 at dpr 2 reads pixel 21.
    const QPointF inRoot = QPointF(from.mapTo(&root, QPoint(0, 0))) + p;
    const qreal dpr = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(inRoot.x() * dpr), int(inRoot.y() * dpr)));
}

// The tolerance is inclusive and alpha is ignored: with 2, a channel expected to be 238 may be 236
// to 240.
bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string str(const QColor& c) {
    return c.name(QColor::HexArgb).toStdString();
}

// The grid index of a day of 2024 (one placeholder before Monday 1 January).
qsizetype index2024(const QDate& day) {
    // 1 January gives 1, and 30 April, 120 days later, gives 121.
    return 1 + QDate(2024, 1, 1).daysTo(day);
}

// The event is delivered directly, without a real pointer or the event loop, so the widget has
// handled it when this returns.
void moveTo(QWidget& widget, const QPointF& p) {
    QMouseEvent move(QEvent::MouseMove, p, widget.mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
}

} // namespace

TEST(DataCenterView, LaysOutAndColoursBothSectionsAtEveryScaleAndAppearance) {
    struct Case {
        qreal scale, dpr;
    };
    // The scale enlarges the layout itself, while dpr only changes how many pixels it is drawn
    // with. That is why the expected sizes below use the scale alone.
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{1, 2}}) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "scale " << c.scale << " dpr " << c.dpr << (dark ? " dark" : " light"));
            Store s(QDate(2024, 5, 1), {record("2024-04-30", 30000)});
            for (int i = 0; i < 5; ++i)
                s.store->recordKeystroke();
            s.tp.time.advanceSeconds(5); // the save tick scores today and folds it in
            // Checked first because the colour expected of today's cell rests on it: five
            // keystrokes make a score of 5.
            ASSERT_EQ(s.store->historyRecord("2024-05-01")->activityScore, 5);

            // The last argument is the side inset. It is expected to stay 20 at every scale,
            // whereas the vertical distances grow with the scale.
            DataCenterView view(s.context(), c.scale, 20);
            view.setPalette(appearance(dark));
            view.resize(QSize(805, 631) * c.scale);
            view.show();
            const QImage image = render(view, c.dpr);
            image.save(artifactsDir() + QStringLiteral("/datacenter_%1_scale%2_dpr%3.png")
                                            .arg(dark ? "dark" : "light")
                                            .arg(c.scale)
                                            .arg(c.dpr));

            // Layout: 13 down and 20 in, 26 between the sections, three cards at their
            // designed 242 x 174, 19 apart; the clicks card waits for a wider window and the
            // pointer card tells the clicks meanwhile.
            TodayInsightView* today = view.todayInsight();
            YearOverviewView* year = view.yearOverview();
            EXPECT_EQ(today->pos(), QPoint(20, qRound(13 * c.scale)));
            // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the
            // first row below. At scale 2 the gap is 52.
            EXPECT_EQ(year->y(), today->geometry().bottom() + 1 + qRound(26 * c.scale));
            EXPECT_EQ(year->x(), 20);
            ASSERT_EQ(today->visibleCards().size(), 3);
            for (MetricCardView* card : today->visibleCards()) {
                EXPECT_EQ(card->height(), qRound(174 * c.scale));
                EXPECT_NEAR(card->width(), 242 * c.scale, 1);
                EXPECT_LE(card->geometry().right(), today->width());
            }
            EXPECT_EQ(today->cards()[1]->x() - today->cards()[0]->geometry().right() - 1,
                      qRound(19 * c.scale));
            // No click was recorded, so the text must end in 0 whatever words stand before the
            // number.
            EXPECT_TRUE(today->cards()[1]->clicksText().endsWith(u'0'))
                << qPrintable(today->cards()[1]->clicksText());
            EXPECT_TRUE(today->cards()[0]->clicksText().isEmpty());
            // The legend sits 19 + 4 below the heatmap's area.
            EXPECT_EQ(year->legend()->y() - year->scrollArea()->geometry().bottom() - 1,
                      qRound(19 * c.scale) + 4);

            // Today's cell is coloured by today's score, yesterday's by its own; an empty
            // day is level 0 over the card.
            GitHubStyleHeatmapView* heatmap = year->heatmap();
            const HeatmapGeometry g = heatmap->layoutGeometry();
            // Samples the middle of a cell, away from its edges. The cell has to lie inside the
            // scroll area's visible part, or the pixel would belong to something else.
            auto cellColour = [&](const QDate& d) {
                return pixelAt(image, view, *heatmap, g.cellRect(index2024(d)).center());
            };
            EXPECT_EQ(cellColour(QDate(2024, 5, 1)), hexColor("E7C8FC"));
            EXPECT_EQ(cellColour(QDate(2024, 4, 30)), hexColor("9F5CC0"));
            // 2 May is the day after the store's today and has no record. In light mode the blend
            // is 142 * 0.15 + 255 * 0.85 = 238.05 for red and green, and 238.8 for blue.
            const QColor empty = cellColour(QDate(2024, 5, 2));
            if (dark)
                EXPECT_EQ(empty, hexColor("2A3240")) << str(empty);
            else // gray (142, 142, 147) at 0.15 over white
                EXPECT_TRUE(near(empty, QColor(238, 238, 239))) << str(empty);

            // The keystroke card: the current hour's bar is full height in full colour; an
            // empty hour is a faint 2-point stub, so halfway up there is only the card.
            MetricCardView* keys = today->cards()[0];
            SimpleBarChartView* chart = keys->chart();
            // The bars are worked out again from the chart's own data and size, so the sampled
            // points follow the scale without fixed pixel numbers.
            const QList<insight::Bar> bars =
                insight::barLayout(chart->data(), QSizeF(chart->size()));
            // The keystrokes were recorded at noon, so they fall in hour 12.
            EXPECT_EQ(pixelAt(image, view, *chart, bars[12].rect.center()), hexColor("3B82F6"));
            const QColor cardFill = dark ? hexColor("161A22") : QColor(Qt::white);
            EXPECT_EQ(pixelAt(image, view, *chart,
                              QPointF(bars[3].rect.center().x(), chart->height() / 2.0)),
                      cardFill);
        }
    }
}

TEST(DataCenterView, EveryNewViewShowsTheCurrentYear) {
    Store s(QDate(2024, 2, 29), {});
    auto view = std::make_unique<DataCenterView>(s.context(), 1, 20);
    YearOverviewView* year = view->yearOverview();
    EXPECT_EQ(year->shownYear(), 2024);
    EXPECT_EQ(year->yearText(), QStringLiteral("2024"));

    year->previousYearButton()->click();
    EXPECT_EQ(year->shownYear(), 2023);
    // 2023 has no 29 February, so the step back lands on the 28th and keeps the time of day.
    EXPECT_EQ(view->selectedDate(), QDateTime(QDate(2023, 2, 28), QTime(12, 0)));
    EXPECT_EQ(year->heatmap()->year(), 2023);
    // 1 January 2023 is a Sunday, the first day of a column, so no placeholder is added to the 365
    // days.
    EXPECT_EQ(year->heatmap()->cells().size(), 365);
    year->nextYearButton()->click();
    // The step forward starts from the 28th, so the 29th does not come back.
    EXPECT_EQ(view->selectedDate(), QDateTime(QDate(2024, 2, 28), QTime(12, 0)));
    // Leaves the old view on 2023, so that a year carried over to the next view would be noticed.
    year->previousYearButton()->click();

    // Leaving the tab discards the view; the next one starts at the current instant.
    view = std::make_unique<DataCenterView>(s.context(), 1, 20);
    // The assignment destroyed the old view, and `year` with it, so the new view is asked for its
    // own overview.
    EXPECT_EQ(view->yearOverview()->shownYear(), 2024);
    EXPECT_EQ(view->selectedDate(), s.tp.time.now());
}

TEST(DataCenterView, TheHeatmapCardScrollsSideways) {
    Store s(QDate(2024, 5, 1), {});
    DataCenterView view(s.context(), 1, 20);
    view.resize(805, 631);
    view.show();
    HorizontalScrollArea* area = view.yearOverview()->scrollArea();
    // The card must be wider than the viewport, or the wheel turn below would have nothing to
    // scroll.
    EXPECT_GT(view.yearOverview()->heatmapCard()->width(), area->viewport()->width());
    EXPECT_EQ(area->height(), view.yearOverview()->heatmapCard()->height());
    QScrollBar* bar = area->horizontalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    // An ordinary wheel turn (downwards) moves the content sideways.
    QWheelEvent wheel(QPointF(10, 10), area->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event has one notch of vertical turn and no horizontal part, so a move of the horizontal
    // bar can only come from the area turning one into the other.
    QCoreApplication::sendEvent(area->viewport(), &wheel);
    EXPECT_GT(bar->value(), 0);
}

TEST(DataCenterView, ScrolledToTodayTheLeftEdgeCutsNoMonthNameNorCell) {
    // Days through the year, at widths that scroll: today is in view, the left edge is at
    // the start of a column, and no month's name is cut there.
    for (const QDate today : {QDate(2026, 12, 16), QDate(2026, 9, 30), QDate(2026, 7, 1),
                              QDate(2027, 2, 3), QDate(2028, 12, 31)}) {
        for (const int width : {805, 700, 620}) {
            SCOPED_TRACE(qPrintable(today.toString(Qt::ISODate) + u' ' + QString::number(width)));
            Store s(today, {});
            DataCenterView view(s.context(), 1, 20);
            view.resize(width, 631);
            view.show();
            // Lets pending layout and scrolling work finish before positions are read.
            QCoreApplication::processEvents();
            YearOverviewView* year = view.yearOverview();
            GitHubStyleHeatmapView* heatmap = year->heatmap();
            QWidget* viewport = year->scrollArea()->viewport();
            // Turns a rectangle of the heatmap into viewport coordinates, where anything scrolled
            // off to the left has a negative x.
            const auto inViewport = [&](const QRectF& r) {
                return QRectF(heatmap->mapTo(viewport, r.topLeft()), r.size());
            };
            const QRectF shown(viewport->rect());
            const HeatmapGeometry g = heatmap->layoutGeometry();
            // The remainder makes Sunday 0 and so counts the placeholders before 1 January. For 16
            // December 2026, that is 4 for a Thursday plus day 350 minus 1, which is 353.
            const qsizetype index =
                QDate(today.year(), 1, 1).dayOfWeek() % 7 + today.dayOfYear() - 1;
            EXPECT_TRUE(shown.contains(inViewport(g.cellRect(index))));
            // Scrolled to the end, the edge is where the end puts it.
            const QScrollBar* bar = year->scrollArea()->horizontalScrollBar();
            const qreal left = heatmap->mapFrom(viewport, QPoint(0, 0)).x();
            // Divides by the width of a cell and its gap, so a whole number means that the
            // viewport's left edge is at the start of a column.
            const qreal column = (left - g.gridLeft()) / (g.cell() + g.gap());
            EXPECT_TRUE(left <= 0 || bar->value() == bar->maximum() ||
                        std::abs(column - std::round(column)) < 0.1)
                << column;
            for (const QRectF& name : heatmap->monthLabelRects()) {
                // A name must be either entirely past the left edge or start at it, with half a
                // point allowed for rounding.
                const QRectF r = inViewport(name);
                EXPECT_TRUE(r.right() <= 0 || r.left() >= -0.5) << r.left() << ".." << r.right();
            }
        }
    }
}

TEST(Heatmap, HoverOpensTheDayPopoverOnlyOnActiveDays) {
    // Scores 0 and 1 are the two sides of the limit: a recorded day with 0 must stay quiet, while
    // 1 is enough to open the popover.
    Store s(QDate(2024, 5, 10),
            {record("2024-04-29", 0), record("2024-04-30", 1), record("2024-05-02", 20000)});
    GitHubStyleHeatmapView heatmap(2024, s.context(), 1);
    heatmap.show();
    const HeatmapGeometry g = heatmap.layoutGeometry();
    Popover* popover = heatmap.popover();
    auto hover = [&](qsizetype index) {
        moveTo(heatmap, g.cellRect(index).center());
    };

    hover(index2024(QDate(2024, 4, 30)));
    EXPECT_TRUE(popover->isOpen());
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(heatmap.hoveredCellId(), QStringLiteral("2024-04-30"));
    auto* detail = qobject_cast<DayDetailPopoverView*>(popover->contentWidget());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->date(), QDate(2024, 4, 30).startOfDay());
    // Beside the cell, towards the trailing side, its arrow on the cell.
    const QRect cell(
        heatmap.mapToGlobal(g.cellRect(index2024(QDate(2024, 4, 30))).toAlignedRect().topLeft()),
        g.cellRect(0).toAlignedRect().size());
    EXPECT_EQ(popover->placement().edge, PopoverEdge::Right);
    // QRect::right() is the last column inside the cell, so the popover starts in the very next
    // one.
    EXPECT_EQ(popover->geometry().left(), cell.right() + 1);

    struct Case {
        const char* name;
        qsizetype index;
    };
    const Case quiet[] = {
        {"score 0", index2024(QDate(2024, 4, 29))},
        {"no record", index2024(QDate(2024, 4, 28))},
        {"future day", index2024(QDate(2024, 6, 1))},
        {"placeholder", 0},
    };
    for (const Case& c : quiet) {
        SCOPED_TRACE(c.name);
        hover(index2024(QDate(2024, 5, 2))); // open on an active day first
        // If the popover had not opened here, the checks after the next hover would pass without
        // showing that anything closed it.
        ASSERT_TRUE(popover->isOpen());
        hover(c.index);
        EXPECT_FALSE(popover->isOpen());
        EXPECT_FALSE(popover->isVisible());
        EXPECT_TRUE(heatmap.hoveredCellId().isEmpty());
    }

    // Leaving the heatmap closes it; so does a click elsewhere.
    hover(index2024(QDate(2024, 4, 30)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&heatmap, &leave);
    EXPECT_FALSE(popover->isOpen());
    hover(index2024(QDate(2024, 5, 2)));
    QWidget elsewhere;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(-500, -500), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press goes to an unrelated widget, so the popover has to notice input that is not sent
    // to it or to the heatmap.
    QCoreApplication::sendEvent(&elsewhere, &press);
    EXPECT_FALSE(popover->isOpen());
    EXPECT_TRUE(heatmap.hoveredCellId().isEmpty());
}

TEST(Heatmap, BusiestDayOpensThePopoverOnlyWithADay) {
    Store s(QDate(2024, 5, 10), {record("2024-05-02", 20000)});
    std::optional<QDateTime> busiest;
    // The lambda captures `busiest` by reference, so the item sees the day that is assigned later.
    BusiestDaySummaryItem item(
        QStringLiteral("Busiest Day"), [&] { return busiest; }, s.context(), 1);
    item.show();
    moveTo(item, item.valueRect().center());
    EXPECT_FALSE(item.isHovered()); // "--"
    EXPECT_FALSE(item.popover()->isOpen());
    // Moves off the item, so that the next move onto the value is a new entry.
    moveTo(item, QPointF(item.width() + 5, 0));

    busiest = QDate(2024, 5, 2).startOfDay();
    // Assigning `busiest` notifies nobody, so the item is told that its content changed before its
    // value rectangle is asked for again.
    item.updateGeometry();
    moveTo(item, item.valueRect().center());
    EXPECT_TRUE(item.isHovered());
    ASSERT_TRUE(item.popover()->isOpen());
    EXPECT_EQ(qobject_cast<DayDetailPopoverView*>(item.popover()->contentWidget())->date(),
              *busiest);
    // Hovering belongs to the value's rectangle, so it must end 20 to the right of it on the same
    // line.
    moveTo(item, QPointF(item.valueRect().right() + 20, item.valueRect().center().y()));
    EXPECT_FALSE(item.isHovered());
    EXPECT_FALSE(item.popover()->isOpen());
}

TEST(DayDetailPopover, ShowsTheLiveRecordOrNoData) {
    Store s(QDate(2024, 1, 1), {});
    // No save tick follows, so the popover has to show a count that so far exists only in the
    // running store.
    s.store->recordKeystroke();
    for (bool dark : {false, true}) {
        QWidget owner;
        owner.setPalette(appearance(dark));
        owner.show();
        Popover popover(&owner);
        auto* detail = new DayDetailPopoverView(QDate(2024, 1, 1).startOfDay(), s.context());
        popover.setContentWidget(detail);
        popover.showFor(&owner, QRect(10, 10, 13, 13));
        EXPECT_GE(detail->width(), 180);
        const QImage image = render(popover, 2);
        image.save(artifactsDir() +
                   QStringLiteral("/day_detail_%1.png").arg(dark ? "dark" : "light"));
        // The bubble is filled in the appearance's colour.
        const QColor fill =
            pixelAt(image, popover, popover,
                    QPointF(popover.bubbleRect().center().x(), popover.bubbleRect().bottom() - 4));
        // Only the side of the middle lightness is compared, not an exact colour. The sample lies
        // 4 above the bubble's lower edge.
        EXPECT_EQ(fill.lightness() < 128, dark) << str(fill);
    }

    // Without a record the body is one line of "no data": shorter than three rows.
    DayDetailPopoverView missing(QDate(2023, 7, 7).startOfDay(), s.context());
    DayDetailPopoverView today(QDate(2024, 1, 1).startOfDay(), s.context());
    EXPECT_LT(missing.sizeHint().height(), today.sizeHint().height());
    // The one line is narrower than the least width, so the hint is exactly 180; a view with a
    // record may be wider.
    EXPECT_EQ(missing.sizeHint().width(), 180);
}

TEST(DataCenterView, FollowsTheAppearanceAndTheStoreAtTheNextRedraw) {
    Store s(QDate(2024, 5, 1), {});
    DataCenterView view(s.context(), 1, 20);
    view.setPalette(appearance(false));
    view.resize(805, 631);
    view.show();
    GitHubStyleHeatmapView* heatmap = view.yearOverview()->heatmap();
    const QPointF todayCell =
        heatmap->layoutGeometry().cellRect(index2024(QDate(2024, 5, 1))).center();
    EXPECT_TRUE(near(pixelAt(render(view, 1), view, *heatmap, todayCell), QColor(238, 238, 239)));

    // Nothing asks the view to update: the next render alone must pick up the new palette, and
    // likewise the new counts further down.
    view.setPalette(appearance(true));
    EXPECT_EQ(pixelAt(render(view, 1), view, *heatmap, todayCell), hexColor("2A3240"));

    // Counted, then scored by the save tick: today's cell takes its level.
    s.store->recordKeystroke();
    // The movement is 8,000,000 units. At 800 to a point it scores 10000, and the keystroke adds
    // 1.
    s.store->recordMouseMovement(10000 * 800.0); // score 10001: level 2
    s.tp.time.advanceSeconds(5);
    EXPECT_EQ(pixelAt(render(view, 1), view, *heatmap, todayCell), hexColor("CCA4E1"));
    EXPECT_EQ(view.todayInsight()->cards()[0]->totalValue(), 1);
    // The pointer card shows the same 8,000,000 units in thousands, hence 8000.
    EXPECT_EQ(view.todayInsight()->cards()[1]->totalValue(), 8000);
}

// A shadow under an opaque card skips the card's inside; what shows is the same, at every
// scale a screen may have and in both appearances' strengths.
TEST(CardShadow, UnderAnOpaqueCardOnlyTheRimIsPaintedAndTheResultIsTheSame) {
    struct Row {
        qreal dpr;
        qreal radius;
        qreal blur;
        QPointF offset;
        int alpha;
    };
    const Row rows[] = {
        {1, 19, 2, {0, 1}, 13},   {2, 19, 2, {0, 1}, 46},   {1.25, 12, 2.5, {0, 1.25}, 46},
        {1.5, 20, 4, {0, 4}, 64}, {2, 20.5, 4, {0, 4}, 89}, {3, 4, 6, {2, 3}, 200},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dpr);
        // Paints the same scene for both values of `above`, so a difference between the images can
        // only come from paintShadow.
        const auto paint = [&](ShapeAbove above) {
            QImage image(QSize(200, 120) * r.dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(r.dpr);
            image.fill(QColor(0xF4, 0xF1, 0xFA));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // The fractional position puts card edges between pixels, where antialiasing mixes the
            // card with the shadow below and a rim skipped too widely would show.
            const QRectF card(20.5, 15.25, 150, 80);
            paintShadow(p, card, r.radius, r.blur, r.offset, QColor(0, 0, 0, r.alpha), above);
            // The outline is almost see-through (alpha 13 of 255) and its outer half lies beyond
            // the white fill, so the shadow must still be painted under the card's very edge.
            p.setPen(QPen(QColor(0x91, 0x4B, 0xE2, 13), 1));
            p.setBrush(Qt::white);
            p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), r.radius, r.radius);
            return image;
        };
        // QImage's comparison allows no tolerance: a single differing pixel fails the row.
        EXPECT_EQ(paint(ShapeAbove::Opaque), paint(ShapeAbove::SeeThrough));
    }
}
