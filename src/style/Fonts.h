// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "style/Theme.h"

#include <QFont>

namespace kelpling::style {

// A text style of the views: a size in logical pixels at scale 1, and a weight.
struct FontStyle {
    qreal size;
    QFont::Weight weight = QFont::Normal;
};

} // namespace kelpling::style

// The text styles of the pet and the views, by what they set. The data center's (cards,
// heatmap, year figures, today's header) grow with its scale; the rest are fixed.
namespace kelpling::style::font {

// ---- the profile centre ----
inline constexpr FontStyle tabLabel{11, QFont::DemiBold};
inline constexpr FontStyle headerButton{11}; // Export... and the other header buttons
// A section's title in the data center (today, the year).
inline constexpr FontStyle sectionTitle{20, QFont::DemiBold};

// ---- today's cards ----
inline constexpr FontStyle todayDate{10};
inline constexpr FontStyle cardTitle{12, QFont::Medium};
inline constexpr FontStyle cardTotal{26, QFont::Bold};
inline constexpr FontStyle cardUnit{13, QFont::Medium};

// ---- the year ----
inline constexpr FontStyle yearSwitcher{19, QFont::DemiBold};
inline constexpr FontStyle figureTitle{10};
inline constexpr FontStyle figureValue{14, QFont::DemiBold};
inline constexpr FontStyle figureSuffix{9};
inline constexpr FontStyle heatmapLabel{10}; // month and weekday names
inline constexpr FontStyle legendLabel{11};

// ---- a day's details ----
inline constexpr FontStyle dayDate{13, QFont::DemiBold};
inline constexpr FontStyle dayLabel{12};
inline constexpr FontStyle dayValue{12, QFont::Medium};
inline constexpr FontStyle dayUnit{11}; // also each computer's share
inline constexpr FontStyle dayNoData{12};

// ---- the statistics popover on the pet ----
inline constexpr FontStyle statsTitle{13, QFont::DemiBold};
inline constexpr FontStyle statsLabel{13};
inline constexpr FontStyle statsValue{13, QFont::Medium};
inline constexpr FontStyle statsNote{11};    // the warning note, all computers, the rest line
inline constexpr FontStyle symbolButton{12}; // a symbol-and-text button's default

// ---- settings and skins ----
inline constexpr FontStyle settingsHeading{15, QFont::DemiBold};
inline constexpr FontStyle settingsControl{12};
inline constexpr FontStyle settingsNote{11};
inline constexpr FontStyle skinsVersion{13, QFont::Medium};
inline constexpr FontStyle skinsFooter{11}; // the update check and the feedback address

// ---- the pet's debug panel ----
inline constexpr FontStyle debugTitle{10, QFont::Bold};
inline constexpr FontStyle debugText{8};
inline constexpr FontStyle debugEye{9};
inline constexpr FontStyle debugSelectedEye{9, QFont::Bold};

// ---- the pet asleep ----
inline constexpr FontStyle napLetter{14, QFont::Bold}; // the "z"

} // namespace kelpling::style::font

namespace kelpling {

// The system font in a text style, at a scale.
inline QFont uiFont(const style::FontStyle& font, qreal scale = 1) {
    return uiFont(font.size * scale, font.weight);
}

} // namespace kelpling
