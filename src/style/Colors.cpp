// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "style/Colors.h"

#include "style/Theme.h"

namespace kelpling::style::color {

namespace {
QColor hex(const char* text) {
    // hexColor takes three or six digits as RGB and eight as ARGB, alpha first. Text of another
    // length gives a nearly transparent colour instead of an error, so a mistyped constant shows
    // only on screen.
    return hexColor(QLatin1String(text));
}
QColor hex(const char* text, qreal opacity) {
    QColor c = hex(text);
    // Scales the alpha the text carries instead of replacing it: six digits are opaque, so 0.18
    // stays 0.18, while "80FFFFFF" at 0.5 would end near 0.25.
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}
} // namespace

QColor windowBackground(bool dark) {
    QColor c = hex(dark ? "0F1117" : "FFFFFF");
    c.setAlphaF(dark ? 0.96f : 0.9f);
    return c;
}

QColor tabBarFill(bool dark) {
    return dark ? hex("1E232D") : QColor(Qt::white);
}

QColor tabBarShadow(bool dark) {
    QColor c(0, 0, 0);
    c.setAlphaF(dark ? 0.35f : 0.25f);
    return c;
}

QColor selectedTabFill(bool dark) {
    return hex(dark ? "3A404E" : "3D3D3D");
}

QColor selectedTabLabel() {
    return QColor(Qt::white);
}

QColor headerLabel(bool dark) {
    return hex(dark ? "CBD5E1" : "475569");
}

QColor metricCardFill(bool dark) {
    return dark ? hex("161A22") : QColor(Qt::white);
}

QColor heatmapCardFill(bool dark) {
    return hex(dark ? "151A23" : "FFFFFF");
}

QColor heatmapCardBorder(bool dark) {
    return dark ? hex("8B5CF6", 0.18) : hex("914BE2", 0.05);
}

QColor cardShadow(bool dark) {
    // This constructor takes alpha as 0 to 255: 45.9 rounds to 46 in dark, 12.75 to 13 in light.
    return QColor(0, 0, 0, qRound(255 * (dark ? 0.18 : 0.05)));
}

QColor popoverFill(bool dark) {
    return dark ? hex("232833") : QColor(Qt::white);
}

QColor popoverBorder(bool dark) {
    // White lightens a dark panel's edge and black darkens a light one's, at about 14% (36 of 255)
    // and 12% (30 of 255).
    return dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 30);
}

QColor popoverDivider(bool dark) {
    return dark ? QColor(255, 255, 255, 38) : QColor(0, 0, 0, 26);
}

QColor subtleLabel(bool dark) {
    return hex(dark ? "AAB7CA" : "94A3B8");
}

QColor warning() {
    return hex("EB4D47");
}

QColor selectedSkinGlow(bool dark) {
    QColor c = namedColor(NamedColor::Accent, dark);
    c.setAlphaF(0.3f);
    return c;
}

QColor keystrokesAccent() {
    return hex("3B82F6");
}
QColor keystrokesBorder() {
    // The accent's own blue at 5%, so a change of accent has to be made here too; the other three
    // borders use separate, paler tints at 10%.
    return hex("3B82F6", 0.05);
}
QColor distanceAccent() {
    return hex("22C55E");
}
QColor distanceBorder() {
    return hex("D1FAE5", 0.1);
}
QColor clicksAccent() {
    return hex("A855F7");
}
QColor clicksBorder() {
    return hex("F3E8FF", 0.1);
}
QColor scrollLapsAccent() {
    return hex("F97316");
}
QColor scrollLapsBorder() {
    return hex("FFEDD5", 0.1);
}

QColor pupil() {
    return QColor(Qt::black);
}

QColor napLetterEdge() {
    return QColor(255, 255, 255, 230);
}

QColor napLetterFill() {
    // Passes false whatever the appearance, so the letter keeps the light variant's purple on dark
    // desktops as well.
    return namedColor(NamedColor::Purple, false);
}

QColor nightSky() {
    return QColor::fromRgbF(0.1f, 0.1f, 0.3f, 1.0f);
}

QColor debugPanelFill() {
    return QColor(0, 0, 0, int(255 * 0.8));
}
QColor debugPanelText() {
    return QColor(Qt::white);
}
QColor debugPanelDimText() {
    return QColor(255, 255, 255, int(255 * 0.8));
}
QColor debugPanelDivider() {
    // int() cuts the fraction off, so 76.5 becomes 76.
    return QColor(255, 255, 255, int(255 * 0.3));
}

} // namespace kelpling::style::color

namespace kelpling::style {

QPalette darkPalette() {
    QPalette dark;
    // The window colour has to stay dark: isDarkAppearance compares its lightness with 128, and
    // this one comes to about 40.
    const QColor window(0x23, 0x26, 0x2E), base(0x1A, 0x1D, 0x24), text(0xE6, 0xE8, 0xEE);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x90, 0x9C));
    dark.setColor(QPalette::Highlight, QColor(0x3D, 0x7B, 0xD9));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group writes the role for all groups, so these disabled greys must come
    // after the general Text and ButtonText or they would be overwritten.
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6B, 0x70, 0x7A));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6B, 0x70, 0x7A));
    return dark;
}

} // namespace kelpling::style
