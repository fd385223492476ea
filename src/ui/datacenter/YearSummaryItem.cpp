// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/YearSummaryItem.h"

#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "ui/common/Painting.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kelpling {

namespace metrics = style::metrics;

// Draws a figure as a title above a value with its suffix, and reports the size that takes. The
// value is not stored: the constructor's callback runs at each size hint and each paint, and must
// not be empty. Both work out the same fonts and gaps from the current scale, so a layout change
// in one belongs in the other too. Nothing here watches the source, so its owner calls
// updateGeometry() and update() when it changes.
FigureFonts::FigureFonts(qreal s)
    : title(uiFont(style::font::figureTitle, s)), value(uiFont(style::font::figureValue, s)),
      suffix(uiFont(style::font::figureSuffix, s)) {}

YearSummaryItem::YearSummaryItem(const QString& title, std::function<QString()> value,
                                 const QString& suffix, qreal scale, QWidget* parent)
    : QWidget(parent), m_title(title), m_value(std::move(value)), m_suffix(suffix), m_scale(scale) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void YearSummaryItem::setScale(qreal scale) {
    m_scale = scale;
    // The size hint depends on the scale, so a repaint alone would leave the old size in the
    // layout.
    updateGeometry();
    update();
}

QSize YearSummaryItem::sizeHint() const {
    const FigureFonts f(m_scale);
    const QFontMetricsF v(f.value), s(f.suffix);
    const QString value = m_value();
    qreal row = textWidth(f.value, value);
    if (!suffixFor(value).isEmpty())
        row += metrics::year::figureSuffixGap * m_scale + textWidth(f.suffix, suffixFor(value));
    // Ascent and descent are maximised separately because the baseline is shared: ascents 20 and
    // 10 with descents 4 and 6 need 26, more than either font alone.
    const qreal rowHeight = std::max(v.ascent(), s.ascent()) + std::max(v.descent(), s.descent());
    return ceilSize(std::max(textWidth(f.title, m_title), row),
                    textHeight(f.title) + metrics::year::figureTitleGap * m_scale + rowHeight);
}

void YearSummaryItem::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const FigureFonts f(m_scale);
    const QColor secondary = namedColor(NamedColor::Secondary, dark);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawText(p, QPointF(0, textAscent(f.title)), f.title, secondary, m_title);
    // Value and suffix share the first baseline.
    const qreal baseline = textHeight(f.title) + metrics::year::figureTitleGap * m_scale +
                           std::max(textAscent(f.value), textAscent(f.suffix));
    // Read once per paint, so the number, its suffix and the spoken name agree.
    const QString value = m_value();
    const QString suffix = suffixFor(value);
    // For screen readers, what is drawn.
    setAccessibleName(m_title + QStringLiteral(": ") + value +
                      (suffix.isEmpty() ? QString() : QString(u' ' + suffix)));
    drawText(p, QPointF(0, baseline), f.value, namedColor(NamedColor::Primary, dark), value);
    if (!suffix.isEmpty())
        drawText(
            p,
            QPointF(textWidth(f.value, value) + metrics::year::figureSuffixGap * m_scale, baseline),
            f.suffix, secondary, suffix);
}

} // namespace kelpling
