// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "style/Colors.h"
#include "style/Theme.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace kelpling;

TEST(HexColor, ReadsTheThreeSixAndEightDigitForms) {
    struct Case {
        const char* text;
        int r, g, b, a;
    };
    // Eight digits put alpha first: "80FF0000" is alpha 0x80 = 128, then pure red. In "0x123456"
    // the prefix therefore takes the alpha place and reads as 0.
    const Case cases[] = {
        {"EB4D47", 235, 77, 71, 255},
        {"#0F1117", 15, 17, 23, 255},
        {"FFF", 255, 255, 255, 255},
        {"80FF0000", 255, 0, 0, 128},
        {"12345", 1, 1, 0, 1}, // any other length: the nearly invisible fallback
        {"", 1, 1, 0, 1},
        {"GG0000", 0, 0, 0, 255}, // no digit at the start reads as 0
        {"  #abcdef!! ", 171, 205, 239, 255},
        {"0x123456", 0x12, 0x34, 0x56, 0}, // eight characters with the prefix
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexColor(QString::fromUtf8(c.text)), QColor(c.r, c.g, c.b, c.a)) << c.text;
}

// Levels outside 1 to 4 get the faint gray; only level 0 in dark mode has a colour of its own. For
// 5 in dark mode just the alpha is compared.
TEST(ThemeManager, LevelColours) {
    const QColor gray15 = namedColor(NamedColor::Gray, false, 0.15);
    EXPECT_EQ(ThemeManager::levelColor(0, true), hexColor(QStringLiteral("2A3240")));
    EXPECT_EQ(ThemeManager::levelColor(0, false), gray15);
    EXPECT_EQ(ThemeManager::levelColor(5, true).alphaF(), gray15.alphaF());
    EXPECT_EQ(ThemeManager::levelColor(-1, false), gray15);
    // Levels start at 1, hence the index level - 1. Both modes share these four colours.
    const char* scale[] = {"E7C8FC", "CCA4E1", "9F5CC0", "5C356D"};
    for (int level = 1; level <= 4; ++level)
        for (bool dark : {false, true})
            EXPECT_EQ(ThemeManager::levelColor(level, dark),
                      hexColor(QString::fromLatin1(scale[level - 1])));
}

// KELPLING_APPEARANCE=dark sets this palette: the views must read it as dark, and every text
// role must stand out from the background it is drawn on.
TEST(DarkPalette, IsReadAsDarkWithLightTextOnEachBackground) {
    QWidget widget;
    widget.setPalette(style::darkPalette());
    EXPECT_TRUE(isDarkAppearance(&widget));
    const QPalette p = style::darkPalette();
    const struct {
        QPalette::ColorRole text, background;
    } pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::PlaceholderText, QPalette::Base},
    };
    for (const auto& pair : pairs)
        EXPECT_GE(p.color(pair.text).lightness() - p.color(pair.background).lightness(), 60)
            << pair.text << " on " << pair.background;
}
