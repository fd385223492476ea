// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/YearOverviewView.h"

#include "ui/common/AccessibleRole.h"

#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "text/Texts.h"
#include "ui/common/Painting.h"
#include "ui/common/Symbol.h"
#include "ui/datacenter/BusiestDaySummaryItem.h"
#include "ui/datacenter/GitHubStyleHeatmapView.h"
#include "ui/datacenter/HeatmapCardView.h"
#include "ui/datacenter/HeatmapLegendView.h"
#include "ui/datacenter/HorizontalScrollArea.h"
#include "ui/datacenter/YearHeatmapModel.h"
#include "ui/datacenter/YearSummaryItem.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kelpling {

namespace metrics = style::metrics;

namespace {

// A line of text read from its source at every paint, optionally at least `minWidth` wide
// and centred in it.
class TextItem : public QWidget {
public:
    TextItem(std::function<QString()> text, style::FontStyle font, NamedColor color, qreal minWidth,
             qreal scale, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_font(font), m_color(color),
          m_minWidth(minWidth), m_scale(scale) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setScale(qreal scale) {
        m_scale = scale;
        updateGeometry();
        update();
    }
    QFont font() const { return uiFont(m_font, m_scale); }
    QSize sizeHint() const override {
        const QFont f = font();
        return ceilSize(std::max(m_minWidth * m_scale, textWidth(f, m_text())), textHeight(f));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QFont f = font();
        const QString text = m_text();
        if (accessibleName() != text)
            setAccessibleName(text); // what is drawn, told again when it changes (the year)
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const qreal x = m_minWidth > 0 ? (width() - textWidth(f, text)) / 2 : 0;
        drawText(p, QPointF(x, centredBaseline(0, height(), f)), f,
                 namedColor(m_color, isDarkAppearance(this)), text);
    }

private:
    std::function<QString()> m_text;
    style::FontStyle m_font;
    NamedColor m_color;
    qreal m_minWidth;
    qreal m_scale;
};

} // namespace

YearOverviewView::YearOverviewView(QDateTime& selectedDate, const DataCenterContext& context,
                                   qreal scale, QWidget* parent)
    : QWidget(parent), m_selectedDate(selectedDate), m_context(context), m_scale(scale) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Header: title, then the year switcher at the trailing edge.
    m_title = new TextItem([] { return text::get(text::Key::yearly_overview); },
                           style::font::sectionTitle, NamedColor::Primary, 0, scale, this);
    m_previous = new SymbolButton(QStringLiteral("chevron.left"), this);
    m_year = new TextItem([this] { return yearText(); }, style::font::yearSwitcher,
                          NamedColor::Primary, metrics::year::yearMinimumWidth, scale, this);
    m_next = new SymbolButton(QStringLiteral("chevron.right"), this);
    setAccessibleRole(m_title, QAccessible::Heading);
    m_title->setAccessibleName(text::get(text::Key::yearly_overview));
    setAccessibleRole(m_year, QAccessible::StaticText);
    m_previous->setAccessibleName(text::get(text::Key::year_previous));
    m_next->setAccessibleName(text::get(text::Key::year_next));
    connect(m_previous, &QAbstractButton::clicked, this, [this] { shiftYear(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { shiftYear(+1); });
    m_header = new QHBoxLayout;
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->addWidget(m_title);
    m_header->addStretch(1);
    m_header->addWidget(m_previous);
    m_header->addWidget(m_year);
    m_header->addWidget(m_next);

    // Figures, at the leading edge. Each reads the shown year's records when it paints.
    auto records = [this] {
        return heatmap::yearRecords(m_context.shown(), m_selectedDate);
    };
    m_activeDays = new YearSummaryItem(
        text::get(text::Key::yearly_active_days),
        [this, records] {
            return QString::number(heatmap::activeDayCount(records(), m_context.now()));
        },
        text::get(text::Key::unit_days), scale, this);
    m_activeDays->setSingularSuffix(text::get(text::Key::unit_day));
    m_streak = new YearSummaryItem(
        text::get(text::Key::longest_streak_days),
        [this, records] {
            return QString::number(heatmap::longestStreak(records(), m_context.now()));
        },
        text::get(text::Key::unit_days), scale, this);
    m_streak->setSingularSuffix(text::get(text::Key::unit_day));
    m_busiest = new BusiestDaySummaryItem(
        text::get(text::Key::busiest_day),
        [this, records] { return heatmap::busiestDay(records(), m_context.now()); }, m_context,
        scale, this);
    m_figures = new QHBoxLayout;
    m_figures->setContentsMargins(0, 0, 0, 0);
    m_figures->addWidget(m_activeDays, 0, Qt::AlignVCenter);
    m_figures->addWidget(m_streak, 0, Qt::AlignVCenter);
    m_figures->addWidget(m_busiest, 0, Qt::AlignVCenter);
    m_figures->addStretch(1);

    // The heatmap card scrolls sideways when the section is narrower than the card.
    m_heatmap = new GitHubStyleHeatmapView(shownYear(), m_context, scale);
    m_card = new HeatmapCardView(m_heatmap, scale);
    m_scroll = new HorizontalScrollArea(this);
    m_scroll->setWidget(m_card);
    m_card->setAutoFillBackground(false); // setWidget turned it on: no box behind the card
    // Content moving under a resting pointer: the day under it is the hovered one.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, m_heatmap,
            &GitHubStyleHeatmapView::followPointer);
    // The day the keyboard is on stays in view.
    connect(m_heatmap, &GitHubStyleHeatmapView::focusedCellMoved, this, [this](const QRect& cell) {
        const QPoint centre = m_heatmap->mapTo(m_card, cell.center());
        m_scroll->ensureVisible(centre.x(), centre.y(), cell.width(), 0);
    });

    m_legend = new HeatmapLegendView(scale, this);
    setAccessibleRole(m_legend, QAccessible::StaticText);
    m_legend->setAccessibleName(
        text::format(text::Key::legend_spoken, {text::drawTime("Less"), text::drawTime("More")}));
    m_scroll->horizontalScrollBar()->setAccessibleName(text::get(text::Key::heatmap_scroll));

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addLayout(m_header);
    m_layout->addLayout(m_figures);
    m_layout->addWidget(m_scroll);
    m_layout->addSpacing(metrics::year::legendGap); // fixed, on top of the section spacing
    m_layout->addWidget(m_legend);

    connect(&m_context.shown(), &ActivityHistory::changed, this, &YearOverviewView::historyChanged);
    applyScale();
}

void YearOverviewView::setScale(qreal scale) {
    m_scale = scale;
    applyScale();
}

void YearOverviewView::applyScale() {
    const qreal s = m_scale;
    m_layout->setSpacing(qRound(spacing * s));
    m_header->setSpacing(qRound(metrics::year::headerSpacing * s));
    m_figures->setSpacing(qRound(metrics::year::figureSpacing * s));
    static_cast<TextItem*>(m_title)->setScale(s);
    static_cast<TextItem*>(m_year)->setScale(s);
    m_previous->setSymbolSize(metrics::year::chevron * s);
    m_next->setSymbolSize(metrics::year::chevron * s);
    m_activeDays->setScale(s);
    m_streak->setScale(s);
    m_busiest->setScale(s);
    m_heatmap->setScale(s);
    m_card->setScale(s);
    m_scroll->fitHeightToContent();
    m_legend->setScale(s);
    updateGeometry();
}

int YearOverviewView::shownYear() const {
    return m_selectedDate.toLocalTime().date().year();
}

QString YearOverviewView::yearText() const {
    return heatmap::yearTitle(m_selectedDate);
}

void YearOverviewView::shiftYear(int step) {
    const QDateTime shifted = heatmap::shiftYear(m_selectedDate, step);
    if (shifted == m_selectedDate)
        return;
    m_selectedDate = shifted;
    // The whole overview follows the new year.
    m_heatmap->setYear(shownYear());
    m_card->relayout();
    scrollToShownDayLater();
    m_year->updateGeometry();
    m_year->setAccessibleName(yearText()); // told at once, drawn or not
    historyChanged();
    update();
    Q_EMIT selectedDateChanged(m_selectedDate);
}

void YearOverviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_scrolledOnce) {
        m_scrolledOnce = true;
        scrollToShownDayLater();
    }
}

void YearOverviewView::scrollToShownDayLater() {
    // Once the scroll area has its size and its range.
    QTimer::singleShot(0, this, [this] { scrollToShownDay(); });
}

void YearOverviewView::scrollToShownDay() {
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    const QDate today = m_context.now().date();
    if (shownYear() != today.year()) {
        bar->setValue(bar->minimum()); // another year opens at January
        return;
    }
    // Today's column in view, a column of room to its right.
    const qsizetype index = QDate(today.year(), 1, 1).dayOfWeek() % 7 + today.dayOfYear() - 1;
    const QRectF cell = m_heatmap->layoutGeometry().cellRect(index);
    const QPoint inCard = m_heatmap->mapTo(m_card, cell.center().toPoint());
    m_scroll->ensureVisible(inCard.x(), inCard.y(), qRound(cell.width() * 3), 0);

    // The left edge then goes to the start of a whole column and never through a month's
    // name: back to the start of a name it would cut while today stays in view, else on
    // past the name.
    const qreal offset = m_heatmap->mapTo(m_card, QPoint(0, 0)).x();
    const qreal left = bar->value() - offset; // in the heatmap's coordinates
    if (left <= 0)
        return;
    const HeatmapGeometry g = m_heatmap->layoutGeometry();
    const qreal step = g.cell() + g.gap();
    const auto wholeColumnFrom = [&](qreal x) {
        return g.gridLeft() + std::ceil((x - g.gridLeft()) / step - 1e-9) * step;
    };
    qreal edge = wholeColumnFrom(left);
    for (const QRectF& name : m_heatmap->monthLabelRects()) {
        if (name.left() >= edge || name.right() <= edge)
            continue;
        const bool todayStaysInView = cell.right() <= name.left() + m_scroll->viewport()->width();
        edge = todayStaysInView ? name.left() : wholeColumnFrom(name.right());
        break;
    }
    bar->setValue(qRound(edge + offset));
}

void YearOverviewView::historyChanged() {
    for (QWidget* item : {static_cast<QWidget*>(m_activeDays), static_cast<QWidget*>(m_streak),
                          static_cast<QWidget*>(m_busiest)}) {
        item->updateGeometry(); // a longer number needs more room
        item->update();
    }
}

} // namespace kelpling
