// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QPalette>

// The colours of the pet and the views, by what they paint. Those taking `dark` have a
// light and a dark variant; the rest are the same in both. Opacity is part of the colour
// where a surface is drawn translucent. The general named colours (Primary, Accent, ...)
// are in Theme.h.
namespace kelpling::style::color {

// ---- the window of the profile centre ----
// The window's background, laid at its opacity over the window's own opaque colour.
QColor windowBackground(bool dark);
// The capsule holding the tabs, and its shadow.
QColor tabBarFill(bool dark);
QColor tabBarShadow(bool dark);
// The selected tab's capsule and label.
QColor selectedTabFill(bool dark);
QColor selectedTabLabel();
// The other tabs' labels, and the header's buttons (Export...).
QColor headerLabel(bool dark);

// ---- cards and popovers ----
// The cards of today's figures (their borders are each metric's, below).
QColor metricCardFill(bool dark);
// The year's heatmap card.
QColor heatmapCardFill(bool dark);
QColor heatmapCardBorder(bool dark);
// The shadow under the cards.
QColor cardShadow(bool dark);
// The pop-up panels (statistics on the pet, a day's details).
QColor popoverFill(bool dark);
QColor popoverBorder(bool dark);
// The hairline between a popover's sections.
QColor popoverDivider(bool dark);
// Quiet labels: today's date, the heatmap's month and weekday names.
QColor subtleLabel(bool dark);
// The warning note and the quit button.
QColor warning();

// The glow around the chosen skin's preview.
QColor selectedSkinGlow(bool dark);

// ---- the metrics: an accent (icon and chart bars) and a card border at its opacity ----
QColor keystrokesAccent();
QColor keystrokesBorder();
QColor distanceAccent();
QColor distanceBorder();
QColor clicksAccent();
QColor clicksBorder();
QColor scrollLapsAccent();
QColor scrollLapsBorder();

// ---- the pet ----
QColor pupil();
// The nap's "z": its light edge, so that it shows on any desktop, and its fill.
QColor napLetterEdge();
QColor napLetterFill();
// The first colour of the night sky behind the pet.
QColor nightSky();
// The debug panel: its background, text, dimmed text and divider.
QColor debugPanelFill();
QColor debugPanelText();
QColor debugPanelDimText();
QColor debugPanelDivider();

} // namespace kelpling::style::color

namespace kelpling::style {

// The application palette of the dark appearance, for a desktop that does not report one.
QPalette darkPalette();

} // namespace kelpling::style
