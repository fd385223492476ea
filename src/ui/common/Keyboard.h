// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QRectF;
class QScrollArea;
class QWidget;

namespace kelpling {

// Keyboard use of the views' own controls, the same everywhere: they take the focus from
// Tab (not from a click, so a click never leaves a ring behind), show it with a ring in the
// accent colour, and a focused button is pressed with Space (Qt's own) or Enter.

// Tab focus for a control drawn by the views.
void acceptKeyboardFocus(QWidget* control);

// Presses `button` on Enter or Return; true when the key was that.
bool pressOnEnter(QAbstractButton* button, QKeyEvent* event);

// A borderless area that scrolls its content up and down over the window's own background.
// It is no Tab stop of its own: a control inside that takes the focus is scrolled into view.
QScrollArea* newVerticalScrollArea(QWidget* parent);

// The focus ring around `rect` (corners rounded by `radius`), drawn when `control` has the
// focus.
void paintFocusRing(QPainter& painter, const QWidget* control, const QRectF& rect, double radius);

} // namespace kelpling
