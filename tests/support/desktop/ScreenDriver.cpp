// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/desktop/ScreenDriver.h"

#include "support/TestPlatform.h"

#include <algorithm>
#include <cstdlib>

namespace kelpling::test {

// Finds what the program shows by averaging, matching and scanning the pixels of a screenshot, and
// moves and clicks the pointer through xdotool. The free functions take an image and give a place
// or an answer without keeping state, so they can serve as the condition that waitForScreen polls
// with a new screenshot each time. The rectangle from waitForPopover is the area the two button
// finders search, and the points they give can go straight to clickAt, since the screenshot starts
// at the screen's origin. In a DesktopTest, startDisplay must have succeeded before the driver is
// used.
QColor meanColor(const QImage& image, const QRect& r) {
    qint64 red = 0, green = 0, blue = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++n) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p), green += qGreen(p), blue += qBlue(p);
        }
    // An empty rectangle leaves n at 0 and gives an invalid colour instead of dividing by zero.
    return n ? QColor(int(red / n), int(green / n), int(blue / n)) : QColor();
}

std::optional<QPoint> findColor(const QImage& image, const QRect& area, QColor color) {
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c(image.pixel(x, y));
            // Each channel may differ by up to 39. For the orange (255, 149, 0) that accepts red
            // from 216, green 110 to 188 and blue up to 39.
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40)
                sx += x, sy += y, ++n;
        }
    // One to three stray pixels count as not found; the same test keeps n from being 0 in the
    // division below.
    if (n < 4)
        return std::nullopt;
    return QPoint(int(sx / n), int(sy / n));
}

bool petIsBlue(const QImage& screen) {
    // Taking 25 off each side of the 80 by 80 window leaves its middle 30 by 30 pixels: x 1205 to
    // 1234, y 45 to 74.
    const QColor c = meanColor(screen, kPetWindow.adjusted(25, 25, -25, -25));
    return c.blue() > c.red() + 40;
}

bool petIsPink(const QImage& screen) {
    const QColor c = meanColor(screen, kPetWindow.adjusted(25, 25, -25, -25));
    return c.red() > c.blue() + 20;
}

std::optional<QRect> findPopover(const QImage& screen, const QRect& pet) {
    const auto light = [&](int x, int y) {
        return QColor(screen.pixel(x, y)).lightness() > 200;
    };
    QRect box;
    // Down to the profile center's top, or far enough below a large pet's top.
    const int bottomOfScan = std::max(kProfileWindow.top() - 10, pet.top() + 160);
    // With the default pet this reads rows 0 to 185 and columns 880 to 1179. The box grows to hold
    // each light pixel found, so it is their bounding box.
    for (int y = 0; y < bottomOfScan; ++y)
        for (int x = std::max(0, pet.left() - 300); x < pet.left(); ++x)
            if (light(x, y))
                box |= QRect(x, y, 1, 1);
    // Beside the pet, its top near the pet's (the profile center, further left, is not it).
    if (box.width() < 150 || box.height() < 150 || box.top() > pet.top() + 20 ||
        box.right() < pet.left() - 20)
        return std::nullopt;
    // The scan may stop above the popover's end. The bottom is therefore followed down one column,
    // 12 inside the right edge, to the last light pixel or the screen's last row.
    int bottom = box.bottom();
    while (bottom + 1 < screen.height() && light(box.right() - 12, bottom + 1))
        ++bottom;
    box.setBottom(bottom);
    return box;
}

std::optional<QPoint> findProfileButton(const QImage& screen, const QRect& popover) {
    const auto orange = findColor(screen, popover, QColor(0xFF, 0x95, 0x00));
    if (!orange)
        return std::nullopt;
    // Starting 12 below the orange icon's centre, the first dark pixel in a strip 13 wide marks
    // the top of the next icon.
    for (int y = orange->y() + 12; y < popover.bottom(); ++y)
        for (int x = orange->x() - 6; x <= orange->x() + 6; ++x)
            if (QColor(screen.pixel(x, y)).lightness() < 90)
                return QPoint(orange->x() + 30, y + 6);
    return std::nullopt;
}

std::optional<QPoint> findQuitButton(const QImage& screen, const QRect& popover) {
    return findColor(screen, popover, QColor(0xEB, 0x4D, 0x47));
}

// Only a reference to the display is kept, so the display must outlive the driver.
ScreenDriver::ScreenDriver(const XvfbDisplay& display, QString artifactPrefix)
    : m_display(display), m_prefix(std::move(artifactPrefix)), m_x11(display.name()) {}

bool ScreenDriver::xdotool(const QStringList& arguments) {
    const bool ok = m_display.run(QStringLiteral("xdotool"), arguments) == 0;
    EXPECT_TRUE(ok) << "xdotool " << qPrintable(arguments.join(u' '));
    return ok;
}

void ScreenDriver::moveTo(QPoint p) {
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
}

void ScreenDriver::clickAt(QPoint p) {
    moveTo(p);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void ScreenDriver::keep(const QString& name) const {
    screenshot().save(artifactsDir() + u'/' + m_prefix + u'_' + name + QStringLiteral(".png"));
}

bool ScreenDriver::waitForScreen(const std::function<bool(const QImage&)>& ready,
                                 const QString& name) {
    QImage last;
    const bool ok = waitUntil(
        [&] {
            last = screenshot();
            // A null image counts as not ready, so `ready` never has to handle one.
            return !last.isNull() && ready(last);
        },
        kScreenWaitMs);
    if (!name.isEmpty())
        last.save(artifactsDir() + u'/' + m_prefix + u'_' + name + QStringLiteral(".png"));
    return ok;
}

std::optional<QRect> ScreenDriver::waitForPopover(const QString& name, const QRect& pet) {
    std::optional<QRect> popover;
    // Each try overwrites `popover`, so after a timeout it holds the last try's empty result and
    // the returned bool is not needed.
    waitForScreen([&](const QImage& s) { return (popover = findPopover(s, pet)).has_value(); },
                  name);
    return popover;
}

void DesktopTest::SetUp() {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (findProgram(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
}

void DesktopTest::startDisplay(const QString& artifactPrefix, QSize screen) {
    m_display = std::make_unique<XvfbDisplay>(screen);
    if (!m_display->isRunning())
        GTEST_SKIP() << qPrintable(m_display->error());
    // Made after the display it refers to, and declared after it too, so it is destroyed first.
    m_screen = std::make_unique<ScreenDriver>(*m_display, artifactPrefix);
    ASSERT_TRUE(m_screen->isOpen()) << "cannot open display " << qPrintable(m_display->name());
}

} // namespace kelpling::test
