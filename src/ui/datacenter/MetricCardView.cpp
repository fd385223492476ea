// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/MetricCardView.h"

#include "ui/common/AccessibleRole.h"

#include "style/Colors.h"
#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "ui/common/Painting.h"
#include "ui/common/Symbol.h"

#include <QPainter>

#include <algorithm>
#include <QPaintEvent>

namespace kelpling {

namespace metrics = style::metrics;

// ---- chart -------------------------------------------------------------------------------

SimpleBarChartView::SimpleBarChartView(QWidget* parent) : QWidget(parent) {
    // The chart fills nothing behind its bars, so the card that holds it shows through between
    // them.
    setAttribute(Qt::WA_TranslucentBackground);
}

// The source is stored and called again by data() at every paint, so whatever it captures must
// stay alive as long as it is set here. Replacing it repaints at once.
void SimpleBarChartView::setDataSource(std::function<QList<HourlyChartData>()> source) {
    m_source = std::move(source);
    update();
}

void SimpleBarChartView::setColor(const QColor& color) {
    m_color = color;
    update();
}

// Without a source the list is empty; barLayout() then returns no bars and the chart paints
// nothing.
QList<HourlyChartData> SimpleBarChartView::data() const {
    return m_source ? m_source() : QList<HourlyChartData>{};
}

// Draws on the caller's painter, so the pen, brush and hints changed here are put back by the
// closing restore(). barLayout() works from (0, 0) with the area's size alone, which is why each
// bar is moved by the area's top left corner before it is drawn.
void SimpleBarChartView::paintBars(QPainter& p, const QRectF& area,
                                   const QList<HourlyChartData>& data, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const insight::Bar& bar : insight::barLayout(data, area.size())) {
        p.setBrush(withOpacity(color, bar.opacity));
        p.drawRoundedRect(bar.rect.translated(area.topLeft()), insight::barRadius,
                          insight::barRadius);
    }
    p.restore();
}

void SimpleBarChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBars(p, QRectF(rect()), data(), m_color);
}

// ---- card --------------------------------------------------------------------------------

MetricCardView::MetricCardView(insight::Metric metric, const DataCenterContext& context,
                               qreal scale, QWidget* parent)
    : QWidget(parent), m_metric(metric), m_context(context), m_scale(scale),
      m_chart(new SimpleBarChartView(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_chart->setColor(iconColor());
    // The chart pulls its hours from the card whenever it paints, so it needs no push when the
    // data changes. It is the card's child and does not outlive the `this` held here.
    m_chart->setDataSource([this] { return hourlyData(); });
    setAccessibleRole(m_chart, QAccessible::Chart);
    setAccessibleRole(this, QAccessible::Grouping);
    // Gives the card its designed size before a parent places it. The chart must already exist,
    // because resizeEvent() positions it.
    resize(sizeHint());
}

// The new scale is stored first: sizeHint() and resizeEvent() both read it, and would otherwise
// work with the old one.
void MetricCardView::setScale(qreal scale) {
    m_scale = scale;
    updateGeometry();
    resize(sizeHint());
    update();
}

QString MetricCardView::icon() const {
    return insight::metricStyle(m_metric).icon;
}

QColor MetricCardView::iconColor() const {
    return insight::metricStyle(m_metric).iconColor;
}

QString MetricCardView::title() const {
    return text::get(insight::metricStyle(m_metric).title);
}

// Read from the context at each call and not kept, so the card follows today's record without a
// setter.
qint64 MetricCardView::totalValue() const {
    return insight::totalValue(m_metric, m_context.shown().today());
}

QString MetricCardView::unit() const {
    return insight::metricStyle(m_metric).hasUnit ? text::get(text::Key::unit_meters) : QString();
}

// The context's clock decides which bar is the current hour, so the highlight moves on with the
// next paint after the hour changes. Each call builds a new list with new ids.
QList<HourlyChartData> MetricCardView::hourlyData() const {
    return insight::hourlyChartData(m_metric, m_context.shown().todayHourly(),
                                    m_context.now().time().hour());
}

QColor MetricCardView::strokeColor() const {
    return insight::metricStyle(m_metric).strokeColor;
}

// TodayInsightView::placeCards() calls this at every resize, so an unchanged value returns early
// and costs no repaint.
void MetricCardView::setShowsClicks(bool shows) {
    if (shows == m_showsClicks)
        return;
    m_showsClicks = shows;
    update();
}

// The empty text is the signal paintEvent() uses to leave the clicks out of both the drawn header
// and the accessible name.
QString MetricCardView::clicksText() const {
    if (!m_showsClicks)
        return {};
    return text::format(text::Key::clicks_in_card,
                        {insight::totalText(insight::totalValue(insight::Metric::Clicks,
                                                                m_context.shown().today()))});
}

// Rounded to whole pixels: 242 × 174 at scale 1.25 is 302.5 × 217.5 and becomes 303 × 218.
QSize MetricCardView::sizeHint() const {
    return {qRound(cardWidth * m_scale), qRound(cardHeight * m_scale)};
}

// Only the chart's width follows the card, which its parent may make narrower than designed. The
// chart's height and the margins depend on the scale alone.
void MetricCardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const qreal m = margin * m_scale;
    const qreal h = chartHeight * m_scale;
    // The chart sits at the bottom of the content, as wide as it.
    m_chart->setGeometry(pixelRect(m, height() - m - h, width() - 2 * m, h));
}

void MetricCardView::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const qreal s = m_scale;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Card: fill and a 1-pixel border along the same rounded rectangle.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The pen is centred on its path, so the half-pixel inset above keeps the whole line inside
    // the widget. The width is not multiplied by the scale.
    p.setPen(QPen(strokeColor(), metrics::card::borderWidth));
    p.setBrush(style::color::metricCardFill(dark));
    p.drawRoundedRect(card, cornerRadius * s, cornerRadius * s);

    const qreal m = margin * s;
    const QColor primary = namedColor(NamedColor::Primary, dark);
    const QColor secondary = namedColor(NamedColor::Secondary, dark);

    // Header row: icon, 8, title; vertically centred.
    const qreal iconSize = metrics::card::icon * s;
    const QFont titleFont = uiFont(style::font::cardTitle, s);
    // The taller of icon and title sets the row height and the other is centred in it: a 16-high
    // icon beside a 20-high title starts 2 lower.
    const qreal headerHeight = std::max(iconSize, textHeight(titleFont));
    drawSymbol(p, QRectF(m, m + (headerHeight - iconSize) / 2, iconSize, iconSize), icon(),
               iconColor());
    drawText(p,
             QPointF(m + iconSize + metrics::card::iconGap * s,
                     m + (headerHeight - textHeight(titleFont)) / 2 + textAscent(titleFont)),
             titleFont, secondary, title());
    // Placed from the right edge inwards by its own width, in the title's font and on the title's
    // baseline, so the two read as one line.
    if (const QString clicks = clicksText(); !clicks.isEmpty())
        drawText(p,
                 QPointF(width() - m - textWidth(titleFont, clicks),
                         m + (headerHeight - textHeight(titleFont)) / 2 + textAscent(titleFont)),
                 titleFont, secondary, clicks);

    // Total row on one baseline: the total, 4, then " unit".
    const QFont totalFont = uiFont(style::font::cardTotal, s);
    const QFont unitFont = uiFont(style::font::cardUnit, s);
    // Measured from the top down through the header row, so a taller title or icon pushes the
    // total down with it.
    const qreal baseline = m + headerHeight + rowSpacing * s + textAscent(totalFont);
    const QString total = insight::totalText(totalValue());
    // For screen readers, what is drawn.
    // The chart, for screen readers: its busiest hour and what it holds.
    const QList<HourlyChartData> hours = hourlyData();
    // Of several equally busy hours max_element gives the first, so the earliest one is named.
    const auto busiest = std::max_element(
        hours.cbegin(), hours.cend(),
        [](const HourlyChartData& a, const HourlyChartData& b) { return a.value < b.value; });
    // The end test must come before the value is read. The value test is needed too: on a day of
    // zeros max_element still points at hour 0, which must not be named as busiest. Hour 9 is
    // written "09:00".
    const QString chartName =
        busiest == hours.cend() || busiest->value <= 0
            ? text::format(text::Key::chart_by_hour_none, {title()})
            : text::format(text::Key::chart_by_hour,
                           {title(),
                            QStringLiteral("%1:00").arg(busiest->hour, 2, 10, QLatin1Char('0')),
                            insight::totalText(busiest->value)});
    // Set only when it differs, so that repainting the same figures does not tell screen readers
    // of a new name.
    if (m_chart->accessibleName() != chartName)
        m_chart->setAccessibleName(chartName);
    const QString clicks = clicksText();
    setAccessibleName(title() + QStringLiteral(": ") + total +
                      (unit().isEmpty() ? QString() : QString(u' ' + unit())) +
                      (clicks.isEmpty() ? QString() : QStringLiteral(", ") + clicks));
    drawText(p, QPointF(m, baseline), totalFont, primary, total);
    const QString unitText = unit();
    // The unit starts where the total ends, so its x needs the total's width measured in the
    // total's own font.
    if (!unitText.isEmpty())
        drawText(p, QPointF(m + textWidth(totalFont, total) + metrics::card::unitGap * s, baseline),
                 unitFont, secondary, QLatin1Char(' ') + unitText);
}

} // namespace kelpling
