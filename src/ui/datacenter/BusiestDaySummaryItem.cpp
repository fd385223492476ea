// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/BusiestDaySummaryItem.h"

#include "style/Metrics.h"
#include "style/Theme.h"
#include "ui/common/Painting.h"
#include "ui/common/Popover.h"
#include "ui/datacenter/DayDetailPopoverView.h"
#include "ui/datacenter/YearHeatmapModel.h"
#include "ui/datacenter/YearSummaryItem.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace kelpling {

namespace metrics = style::metrics;

// Shows a title above a date and opens that day's details in a popover while the pointer is on the
// date. The date is not stored: measuring, painting and hovering each ask the m_date callback
// again. mouseMoveEvent() notices the pointer crossing the edge of the text and calls
// setHovered(), which fills and opens the popover or dismisses it; leaving, hiding and rescaling
// close it the same way. m_pointerOnValue follows the pointer and m_isHovered the popover, and the
// two can differ.
QString spokenDate(const QDate& date) {
    return heatmap::prefersChinese()
               ? date.toString(QStringLiteral("M月d日"))
               : QLocale(QLocale::English).toString(date, QStringLiteral("MMMM d"));
}

BusiestDaySummaryItem::BusiestDaySummaryItem(const QString& title,
                                             std::function<std::optional<QDateTime>()> date,
                                             const DataCenterContext& context, qreal scale,
                                             QWidget* parent)
    : QWidget(parent), m_title(title), m_date(std::move(date)), m_context(context), m_scale(scale),
      m_popover(new Popover(this, context.windows)) {
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_popover->setPreferredEdge(PopoverEdge::Right);
    // The popover can also close by itself, on a click outside it. m_pointerOnValue stays set
    // then, so it opens again only after the pointer has left the date and come back.
    connect(m_popover, &Popover::closed, this, [this] { m_isHovered = false; });
}

void BusiestDaySummaryItem::setScale(qreal scale) {
    // Closed first, because it was placed beside the date at the old scale.
    setHovered(false);
    m_scale = scale;
    updateGeometry();
    update();
}

QRectF BusiestDaySummaryItem::valueRect() const {
    return valueRect(heatmap::busiestDayText(m_date()));
}

// Takes the text so that paintEvent() places exactly the string it draws, without asking for the
// date again.
QRectF BusiestDaySummaryItem::valueRect(const QString& text) const {
    const FigureFonts f(m_scale);
    return {0, textHeight(f.title) + metrics::year::figureTitleGap * m_scale,
            textWidth(f.value, text), textHeight(f.value)};
}

QSize BusiestDaySummaryItem::sizeHint() const {
    const FigureFonts f(m_scale);
    const QRectF value = valueRect();
    return ceilSize(std::max(textWidth(f.title, m_title), value.width()), value.bottom());
}

void BusiestDaySummaryItem::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const FigureFonts f(m_scale);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawText(p, QPointF(0, textAscent(f.title)), f.title, namedColor(NamedColor::Secondary, dark),
             m_title);
    const QString text = heatmap::busiestDayText(m_date());
    // What is drawn, the date read as a date ("December 8", "12月8日"), not as a number.
    const std::optional<QDateTime> day = m_date();
    // Converted to local time before the date is taken, so the day named is the reader's own.
    // Without a day, the drawn text is spoken instead.
    setAccessibleName(m_title + QStringLiteral(": ") +
                      (day ? spokenDate(day->toLocalTime().date()) : text));
    drawText(p, QPointF(0, valueRect(text).top() + textAscent(f.value)), f.value,
             namedColor(NamedColor::Primary, dark), text);
}

void BusiestDaySummaryItem::mouseMoveEvent(QMouseEvent* event) {
    const bool onValue = valueRect().contains(event->position());
    // Acts only on a crossing, so moving about within the date does not build the details anew.
    if (onValue != m_pointerOnValue) {
        m_pointerOnValue = onValue;
        // Entering the date shows the day, if there is one; leaving hides it.
        setHovered(onValue && m_date().has_value());
    }
    QWidget::mouseMoveEvent(event);
}

void BusiestDaySummaryItem::leaveEvent(QEvent* event) {
    m_pointerOnValue = false;
    setHovered(false);
    QWidget::leaveEvent(event);
}

void BusiestDaySummaryItem::hideEvent(QHideEvent* event) {
    m_pointerOnValue = false;
    setHovered(false);
    QWidget::hideEvent(event);
}

void BusiestDaySummaryItem::setHovered(bool hovered) {
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    if (!hovered) {
        m_popover->dismiss();
        return;
    }
    const std::optional<QDateTime> day = m_date();
    if (!day) {
        m_isHovered = false;
        return;
    }
    // Each opening gets a new view for the current day; the popover owns it and deletes the one
    // before.
    m_popover->setContentWidget(new DayDetailPopoverView(*day, m_context));
    // toAlignedRect() rounds outwards, so the anchor covers the whole text.
    m_popover->showFor(this, valueRect().toAlignedRect());
}

} // namespace kelpling
