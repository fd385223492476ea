// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common/Keyboard.h"

#include "style/Metrics.h"
#include "style/Theme.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>

namespace kelpling {

namespace metrics = style::metrics;

// Gives the views' controls one way of taking focus, being pressed and showing a focus ring, and
// builds the scroll area that holds them. The functions keep no state; a control calls them from
// its setup, key handling and painting.
void acceptKeyboardFocus(QWidget* control) {
    control->setFocusPolicy(Qt::TabFocus);
}

bool pressOnEnter(QAbstractButton* button, QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // The keypad's Enter carries KeypadModifier and still counts; with Ctrl, Shift or Alt held the
    // key is left to the caller.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    // Shows the button pressed and releases it shortly after, so clicked arrives after this
    // function has returned.
    button->animateClick();
    event->accept();
    return true;
}

QScrollArea* newVerticalScrollArea(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An unfilled viewport lets the window's background show through.
    area->viewport()->setAutoFillBackground(false);
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

void paintFocusRing(QPainter& painter, const QWidget* control, const QRectF& rect, double radius) {
    if (!control->hasFocus())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(namedColor(NamedColor::Accent, isDarkAppearance(control)), metrics::focusRing::width));
    const qreal inset = metrics::focusRing::inset;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

} // namespace kelpling
