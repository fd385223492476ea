// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "style/Metrics.h"

#include <QAbstractButton>
#include <QColor>

namespace kelpling {

// A borderless button: a symbol icon, then a text, with no background and no press effect.
class SymbolTextButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolTextButton(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setColors(const QColor& iconColor, const QColor& textColor);
    void setIconWidth(qreal width) { m_iconWidth = width; }
    void setSpacing(qreal spacing) { m_spacing = spacing; }
    void setFontSize(qreal size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_symbol;
    QColor m_iconColor;
    QColor m_textColor;
    qreal m_iconWidth = style::metrics::symbolButton::icon;
    qreal m_spacing = style::metrics::symbolButton::iconGap;
};

} // namespace kelpling
