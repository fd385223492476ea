// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QWidget;

namespace kelpling {

// Reads hexadecimal colour text: "RGB", "RRGGBB" or "AARRGGBB", with an optional "0x" and
// with anything that is not a letter or digit trimmed from both ends ("#0F1117" works).
// Any other length gives a nearly invisible fallback colour; it never fails.
QColor hexColor(const QString& text);

// The named colours the views use; each has a light and a dark variant.
enum class NamedColor {
    Primary,
    Secondary,
    Accent,
    Clear,
    White,
    Black,
    Gray,
    Red,
    Yellow,
    Cyan,
    Blue,
    Green,
    Orange,
    Pink,
    Purple,
};
QColor namedColor(NamedColor name, bool isDark, qreal opacity = 1.0);

class ThemeManager {
public:
    // Colour of an activity level (0 to 4) of the year heatmap.
    static QColor levelColor(qint64 level, bool isDark);
};

// Whether a widget is drawn in the dark appearance: its window colour is dark. Views read
// it at every paint and repaint on palette changes, so they follow the desktop's theme live.
bool isDarkAppearance(const QWidget* widget);

// For views that keep colours in their children (labels, buttons): calls `apply` now and
// whenever `widget`'s palette changes. A view that only paints needs nothing: a palette
// change repaints every widget.
void followAppearance(QWidget* widget, std::function<void()> apply);

// The system font at a size in points (logical pixels) and a weight.
QFont uiFont(qreal size, QFont::Weight weight = QFont::Normal);

} // namespace kelpling
