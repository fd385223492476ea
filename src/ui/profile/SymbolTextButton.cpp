// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/profile/SymbolTextButton.h"

#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "ui/common/Keyboard.h"
#include "ui/common/Symbol.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kelpling {

namespace metrics = style::metrics;

// Paints an icon box at the left edge and one line of text beside it, both centred vertically.
// sizeHint() and paintEvent() build on the same icon width, gap and font, so a layout change in
// one needs the same change in the other.
SymbolTextButton::SymbolTextButton(const QString& symbol, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    acceptKeyboardFocus(this);
    setFontSize(style::font::symbolButton.size);
}

void SymbolTextButton::keyPressEvent(QKeyEvent* event) {
    // Keys that pressOnEnter() declines go to the base class, which handles Space.
    if (!pressOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void SymbolTextButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    // The icon's box has a fixed width whatever the symbol, so a repaint is enough.
    update();
}

void SymbolTextButton::setColors(const QColor& iconColor, const QColor& textColor) {
    m_iconColor = iconColor;
    m_textColor = textColor;
    update();
}

void SymbolTextButton::setFontSize(qreal size) {
    setFont(uiFont(size));
    // The size hint is measured from the font, so layouts must ask for it again.
    updateGeometry();
}

QSize SymbolTextButton::sizeHint() const {
    const QFontMetricsF fm(font());
    // Rounded up, so that a fractional text width is not cut off.
    return QSize(qCeil(m_iconWidth + m_spacing + fm.horizontalAdvance(text())),
                 qCeil(qMax(fm.height(), m_iconWidth)) + metrics::symbolButton::extraHeight);
}

void SymbolTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = height();
    drawSymbol(p, QRectF(0, (h - m_iconWidth) / 2, m_iconWidth, m_iconWidth), m_symbol,
               m_iconColor);
    const QFontMetricsF fm(font());
    p.setFont(font());
    p.setPen(m_textColor);
    // drawText() takes the baseline, hence the ascent: height 20, line height 16 and ascent 12
    // give y = 2 + 12 = 14.
    p.drawText(QPointF(m_iconWidth + m_spacing, (h - fm.height()) / 2 + fm.ascent()), text());
    paintFocusRing(p, this, QRectF(rect()), metrics::symbolButton::focusRadius);
}

} // namespace kelpling
