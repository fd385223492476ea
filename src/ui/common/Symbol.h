// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace kelpling {

// System-symbol names ("keyboard", "chevron.left", ...) are our own one-colour SVG icons at
// ":/images/icons/<name>.svg". This draws one fitted into `box` (aspect kept, centred) and
// tinted with `color`, crisp at the painter's device pixel ratio. A missing icon draws
// nothing.
void drawSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);
bool hasSymbol(const QString& name);

// A borderless button whose label is a symbol icon in the secondary text colour.
class SymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    SymbolButton(const QString& symbol, QWidget* parent = nullptr);

    // Edge of the icon in logical pixels; the button adds a quarter of it around.
    void setSymbolSize(qreal size);
    qreal symbolSize() const { return m_size; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_symbol;
    qreal m_size = 12;
};

} // namespace kelpling
