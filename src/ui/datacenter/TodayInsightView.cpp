// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/TodayInsightView.h"

#include "ui/common/AccessibleRole.h"

#include "style/Colors.h"
#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "ui/common/Painting.h"
#include "ui/datacenter/YearHeatmapModel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPaintEvent>

#include <cmath>
#include <iterator>

namespace kelpling {

namespace metrics = style::metrics;

namespace {
constexpr int kCards = 3; // the designed row; the clicks card joins where four fit
} // namespace

TodayInsightView::TodayInsightView(const DataCenterContext& context, qreal scale, QWidget* parent)
    : QWidget(parent), m_context(context), m_scale(scale) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::Grouping);
    for (insight::Metric metric : insight::metrics)
        m_cards.append(new MetricCardView(metric, context, scale, this));
    placeCards();
    // Totals, bars, the highlighted hour and the date are taken afresh at every paint.
    auto repaint = [this] {
        update();
    };
    connect(&m_context.shown(), &ActivityHistory::changed, this, repaint);
}

void TodayInsightView::setScale(qreal scale) {
    // Set first, because placeCards and the size hints read m_scale. The updateGeometry call below
    // then tells an enclosing layout that the hints have changed.
    m_scale = scale;
    for (MetricCardView* card : m_cards)
        card->setScale(scale);
    placeCards();
    updateGeometry();
    update();
}

QString TodayInsightView::dateText() const {
    return insight::todayDateText(m_context.now(), heatmap::prefersChinese());
}

qreal TodayInsightView::headerHeight() const {
    // Title and date share a baseline.
    const QFontMetricsF title(uiFont(style::font::sectionTitle, m_scale));
    const QFontMetricsF date(uiFont(style::font::todayDate, m_scale));
    return std::max(title.ascent(), date.ascent()) + std::max(title.descent(), date.descent());
}

qreal TodayInsightView::cardWidth(qreal available, qreal scale, int cards) {
    const qreal fitting = (available - (cards - 1) * minimumCardSpacing * scale) / cards;
    return std::clamp(fitting, minimumCardWidth * scale, MetricCardView::cardWidth * scale);
}

int TodayInsightView::shownCards(qreal available, qreal scale) {
    const qreal four = (4 * MetricCardView::cardWidth + 3 * minimumCardSpacing) * scale;
    return available + 0.5 >= four ? 4 : 3;
}

QList<MetricCardView*> TodayInsightView::visibleCards() const {
    QList<MetricCardView*> out;
    for (MetricCardView* card : m_cards)
        if (!card->isHidden())
            out.append(card);
    return out;
}

void TodayInsightView::placeCards() {
    const qreal top = headerHeight() + headerSpacing * m_scale;
    // The designed 242 points where there is room; narrower cards where there is not, so all
    // cards are always seen whole.
    const int shown = shownCards(width(), m_scale);
    const qreal w = cardWidth(width(), m_scale, shown);
    const qreal h = MetricCardView::cardHeight * m_scale;
    // A few points short of the designed row (the profile center's 24-point insets leave 757
    // of the 764 it takes): the gaps give them, down to 12, so the cards keep their size.
    const qreal gap = std::clamp((width() - shown * w) / (shown - 1), minimumCardSpacing * m_scale,
                                 cardSpacing * m_scale);
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        m_cards[i]->setVisible(i < shown);
        m_cards[i]->setGeometry(pixelRect(qreal(i) * (w + gap), top, w, h));
    }
    // Clicks are told by the pointer card while their own card is away.
    for (MetricCardView* card : m_cards)
        if (card->metric() == insight::Metric::Distance)
            card->setShowsClicks(shown < int(m_cards.size()));
    update();
}

void TodayInsightView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCards();
}

QSize TodayInsightView::sizeHint() const {
    const qreal w = (kCards * MetricCardView::cardWidth + (kCards - 1) * cardSpacing) * m_scale;
    const qreal h = headerHeight() + (headerSpacing + MetricCardView::cardHeight) * m_scale;
    return {int(std::ceil(w)), int(std::ceil(h))};
}

QSize TodayInsightView::minimumSizeHint() const {
    const qreal w = (kCards * minimumCardWidth + (kCards - 1) * minimumCardSpacing) * m_scale;
    return {int(std::ceil(w)), sizeHint().height()};
}

void TodayInsightView::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const qreal s = m_scale;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QFont titleFont = uiFont(style::font::sectionTitle, s);
    const QFont dateFont = uiFont(style::font::todayDate, s);
    const qreal baseline = std::max(textAscent(titleFont), textAscent(dateFont));
    const QString title = text::get(text::Key::today_data);
    // The drawn header, for screen readers: the section is named by it.
    if (const QString name = title + QStringLiteral(", ") + dateText(); accessibleName() != name)
        setAccessibleName(name);
    drawText(p, QPointF(0, baseline), titleFont, namedColor(NamedColor::Primary, dark), title);
    drawText(p, QPointF(textWidth(titleFont, title) + metrics::today::dateGap * s, baseline),
             dateFont, style::color::subtleLabel(dark), dateText());

    // The cards' shadows fall outside them, so they are painted here, behind the cards.
    const QColor shadow = style::color::cardShadow(dark);
    for (const MetricCardView* card : visibleCards())
        paintShadow(p, QRectF(card->geometry()), MetricCardView::cornerRadius * s,
                    metrics::card::shadowBlur * s, QPointF(0, metrics::card::shadowOffsetY * s),
                    shadow, ShapeAbove::Opaque);
}

} // namespace kelpling
