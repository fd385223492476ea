// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/HorizontalScrollArea.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace kelpling {

HorizontalScrollArea::HorizontalScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The heatmap inside takes the focus and keeps its day in view; the area is no stop.
    setFocusPolicy(Qt::NoFocus);
}

void HorizontalScrollArea::fitHeightToContent() {
    if (QWidget* content = widget())
        setFixedHeight(content->height());
}

void HorizontalScrollArea::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = horizontalScrollBar();
    QPoint delta = event->pixelDelta();
    const bool pixels = !delta.isNull();
    if (!pixels)
        delta = event->angleDelta();
    // Whichever direction the wheel turns, the content moves sideways.
    const int amount = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (amount == 0 || bar->maximum() == bar->minimum()) {
        event->ignore();
        return;
    }
    const int step =
        pixels ? amount : amount * bar->singleStep() * QApplication::wheelScrollLines() / 120;
    bar->setValue(bar->value() - step);
    event->accept();
}

} // namespace kelpling
