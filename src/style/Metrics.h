// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

// The sizes, margins and spacings of the pet and the views, in logical pixels, one namespace
// a view. The data center's (profile, today, card, year, heatmap, legend) are at scale 1 and
// multiplied by its scale where they are used, unless marked fixed; the others are fixed.
namespace kelpling::style::metrics {

// The profile centre's window: the capsule of tabs at the top left, the header's buttons at
// the top right, the content below.
namespace profile {
// The window's designed size: its layout is scaled to fit the window as it is.
inline constexpr int windowWidth = 805;
inline constexpr int windowHeight = 631;
inline constexpr qreal inset = 24; // left and right of the header; around a tab's content
inline constexpr qreal tabBarTop = 16;
inline constexpr qreal tabBarHeight = 44;
inline constexpr qreal tabBarPadding = 4; // around each tab in the capsule
inline constexpr qreal tabBarShadowBlur = 4;
inline constexpr qreal tabBarShadowOffsetY = 4;
inline constexpr qreal tabWidth = 102;
inline constexpr qreal tabHeight = 36;
inline constexpr qreal tabIconRatio = 0.85; // of the label's line height
inline constexpr qreal tabIconGap = 8;      // fixed
inline constexpr qreal contentTop = 12;     // below the tab bar
inline constexpr qreal headerButtonIcon = 14;
inline constexpr qreal headerButtonIconGap = 6;
inline constexpr qreal headerButtonGap = 18; // between two header buttons
} // namespace profile

// The keyboard focus ring, drawn inside the control's rectangle.
namespace focusRing {
inline constexpr qreal width = 2;
inline constexpr qreal inset = 1;
} // namespace focusRing

// A symbol alone as a button (the year switcher's chevrons), in a square of its size
// times `boxRatio`.
namespace symbol {
inline constexpr qreal boxRatio = 1.5;
inline constexpr qreal focusRadius = 4;
} // namespace symbol

// A symbol-and-text button (the header's, the statistics popover's).
namespace symbolButton {
inline constexpr qreal icon = 14;
inline constexpr qreal iconGap = 4;
inline constexpr int extraHeight = 4;
inline constexpr qreal focusRadius = 4;
} // namespace symbolButton

// The data center's sections: today, then the year.
namespace dataCenter {
inline constexpr qreal sectionSpacing = 26;
inline constexpr qreal topPadding = 13;
inline constexpr qreal bottomPadding = 20;
} // namespace dataCenter

// Today: a header (title and date on one baseline), then a row of cards.
namespace today {
inline constexpr qreal headerSpacing = 19;
inline constexpr qreal dateGap = 4; // between the title and the date
inline constexpr qreal cardSpacing = 19;
// Where the row is a little short of room, the gaps narrow to this before the cards do.
inline constexpr qreal minimumCardSpacing = 12;
// Cards shrink to fit a narrow section, down to this width.
inline constexpr qreal minimumCardWidth = 160;
} // namespace today

// One of today's cards: a header row (icon, title), the total, the hourly chart at the
// bottom.
namespace card {
inline constexpr qreal width = 242;
inline constexpr qreal height = 174;
inline constexpr qreal margin = 14;
inline constexpr qreal rowSpacing = 10;
inline constexpr qreal chartHeight = 48;
inline constexpr qreal cornerRadius = 16;
inline constexpr qreal borderWidth = 1; // fixed
inline constexpr qreal icon = 13;
inline constexpr qreal iconGap = 8;
inline constexpr qreal unitGap = 4;
inline constexpr qreal shadowBlur = 2;
inline constexpr qreal shadowOffsetY = 1;
// The chart's bars (fixed).
inline constexpr qreal barGap = 1;
inline constexpr qreal barRadius = 2;
inline constexpr qreal minBarHeight = 2;
} // namespace card

// The year: a header (title, year switcher), the figures, the heatmap card, the legend.
namespace year {
inline constexpr qreal spacing = 19;
inline constexpr qreal headerSpacing = 8;
inline constexpr qreal figureSpacing = 22;
inline constexpr int legendGap = 4; // fixed, on top of the spacing
inline constexpr qreal chevron = 12;
inline constexpr qreal yearMinimumWidth = 70;
// A figure: its title, then its value and suffix.
inline constexpr qreal figureTitleGap = 5;
inline constexpr qreal figureSuffixGap = 4;
} // namespace year

// The heatmap and its card: the weekday column, the month row over the grid of cells.
namespace heatmap {
inline constexpr qreal cardPaddingX = 32; // fixed
inline constexpr qreal cardPaddingY = 16;
inline constexpr qreal cardRadius = 19;
inline constexpr qreal cardShadowBlur = 2;
inline constexpr qreal cardShadowOffsetY = 1;
inline constexpr qreal cardShadowMargin = 3; // room for the shadow right and below
inline constexpr qreal cardBorderWidth = 1;  // fixed
inline constexpr qreal cell = 13;
inline constexpr qreal cellGap = 3;
inline constexpr qreal cellRadius = 3.2;
inline constexpr qreal weekdayGap = 5; // between the weekday column and the grid
inline constexpr qreal monthRow = 14;
inline constexpr qreal monthRowGap = 6;
inline constexpr qreal focusOutset = 3; // fixed
inline constexpr int scrollMargin = 4;  // kept in view around the focused cell (fixed)
inline constexpr qreal focusRadius = 4.5;
// The legend: "Less", five swatches, "More".
inline constexpr qreal legendSpacing = 4;      // fixed
inline constexpr qreal legendSwatchRadius = 2; // fixed
inline constexpr qreal legendSwatch = 10;
} // namespace heatmap

// A day's details in a popover (fixed): the day, a divider, a row a figure.
namespace dayDetail {
inline constexpr qreal margin = 12;
inline constexpr qreal minimumWidth = 180;
inline constexpr qreal sectionSpacing = 8;
inline constexpr qreal headerIcon = 12;
inline constexpr qreal headerGap = 4;
inline constexpr qreal rowSpacing = 6;
inline constexpr qreal rowIcon = 11;
inline constexpr qreal rowIconBox = 14;
inline constexpr qreal rowGap = 6;
inline constexpr qreal divider = 1;
} // namespace dayDetail

// The popover's bubble and its arrow.
namespace popover {
inline constexpr int arrowLength = 7;
inline constexpr int arrowHalfWidth = 8;
inline constexpr int cornerRadius = 10;
inline constexpr qreal borderWidth = 1;
} // namespace popover

// The statistics popover on the pet: a column of title, counters, buttons.
namespace stats {
inline constexpr int width = 220;
inline constexpr int margin = 16;
inline constexpr int spacing = 12;
inline constexpr int extraSpacing = 4; // below the title, around the dividers
inline constexpr int rowSpacing = 8;
inline constexpr int icon = 16;
inline constexpr int divider = 1;
inline constexpr qreal launchIcon = 16;
inline constexpr qreal launchIconGap = 6;
} // namespace stats

// The sync folder dialog.
namespace syncFolder {
inline constexpr int messageWidth = 420; // the explanation at the top wraps at least this wide
} // namespace syncFolder

// The settings tab.
namespace settings {
inline constexpr int spacing = 14;
} // namespace settings

// The skins tab: a grid of round previews, a footer below.
namespace skins {
inline constexpr int image = 100;
inline constexpr int cardInset = 8; // around the image, for the glow and the focus ring
inline constexpr qreal artInset = 18;
inline constexpr qreal glowBlur = 8;
inline constexpr qreal glowOffsetY = 2;
inline constexpr qreal ringWidth = 3;
inline constexpr qreal focusOutset = 4;
inline constexpr double columnMinimum = 140; // a grid column's width
inline constexpr double columnMaximum = 180;
inline constexpr int gridInset = 24;
inline constexpr int gridSpacing = 20;
inline constexpr int bottomMargin = 5;
inline constexpr int footerSpacing = 4;
inline constexpr int versionSpacing = 8;
} // namespace skins

// The pet: its view, the skin and its shadow, the pupils, the debug panel.
namespace pet {
inline constexpr int viewSize = 80;     // also its window's side at scale 1
inline constexpr int screenMargin = 20; // from the screen's corner at home, at scale 1
inline constexpr double areaSize = 90;
inline constexpr double imageSize = 40;
inline constexpr double pupilDiameter = 4.5;
inline constexpr double ringDiameter = 8;
inline constexpr double ringWidth = 2;
inline constexpr double shadowBlur = 4;
inline constexpr double shadowOffsetY = 2;
inline constexpr double shadowOpacity = 0.15;
inline constexpr double panelOffsetY = 80;
inline constexpr double panelSpacing = 4;
inline constexpr double panelPadding = 8;
inline constexpr double panelDivider = 1;
inline constexpr double panelRadius = 8;
inline constexpr double lidWidth = 1.2; // closed or tired eyes' lid line
// Where the nap's "z" starts its baseline, from the pet's centre.
inline constexpr double napLetterX = 14;
inline constexpr double napLetterY = -15;
} // namespace pet

} // namespace kelpling::style::metrics
