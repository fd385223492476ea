// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/desktop/X11Session.h"
#include "support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Driving the real program's interface on an Xvfb display of the test's own: xdotool moves
// the pointer and types, the screen is read back through the test's own X connection, and
// what the program shows is found by its colours.
namespace kelpling::test {

// Longest wait for anything on screen; generous for a loaded machine, never a measured time.
inline constexpr int kScreenWaitMs = 20000;

// The screen of every interface test. Without panels the usable area is the whole screen:
// the pet's window sits 20 inside the top-right corner, and the profile center opens centred
// at its minimum size.
inline constexpr QSize kScreen(1280, 1024);
inline constexpr QRect kPetWindow(kScreen.width() - 100, 20, 80, 80);
inline constexpr QSize kProfileSize(805, 631);
inline constexpr QRect kProfileWindow((kScreen.width() - kProfileSize.width()) / 2,
                                      (kScreen.height() - kProfileSize.height()) / 2,
                                      kProfileSize.width(), kProfileSize.height());
// The centres of the profile center's two tab buttons.
inline constexpr QPoint kDataTab(kProfileWindow.x() + 24 + 4 + 51,
                                 kProfileWindow.y() + 16 + 4 + 18);
inline constexpr QPoint kSkinsTab(kDataTab.x() + 102 + 4, kDataTab.y());

// Mean colour of a rectangle.
QColor meanColor(const QImage& image, const QRect& r);
// The centre of the pixels close to `color` inside `area`.
std::optional<QPoint> findColor(const QImage& image, const QRect& area, QColor color);
// The pet's body (its middle) is in the default ocean-blue skin / in a pink one.
bool petIsBlue(const QImage& screen);
bool petIsPink(const QImage& screen);
// The popover: the light area left of the pet (it flips there at the screen's edge). Its
// width is found above where the profile center would be, its bottom along its right edge,
// which lies beyond the profile center; so it is told apart from an open profile center.
std::optional<QRect> findPopover(const QImage& screen, const QRect& pet = kPetWindow);
// The popover's profile-center button: the dark icon below the orange scroll icon.
std::optional<QPoint> findProfileButton(const QImage& screen, const QRect& popover);
// The popover's quit button (red).
std::optional<QPoint> findQuitButton(const QImage& screen, const QRect& popover);

// xdotool and the screen of one display. Screens the test waits for are kept in the
// artifacts folder as <prefix>_<name>.png.
class ScreenDriver {
public:
    ScreenDriver(const XvfbDisplay& display, QString artifactPrefix);

    bool isOpen() const { return m_x11.isOpen(); }
    const X11Session& x11() const { return m_x11; }

    // Runs xdotool; a failure fails the test.
    bool xdotool(const QStringList& arguments);
    void moveTo(QPoint p);
    void clickAt(QPoint p);

    // The whole screen; a null image when it cannot be read.
    QImage screenshot() const { return m_x11.screenshot(); }
    // Saves the screen as <prefix>_<name>.png.
    void keep(const QString& name) const;
    // Reads the screen until `ready` accepts it; keeps the last one read as `name` unless
    // that is empty.
    bool waitForScreen(const std::function<bool(const QImage&)>& ready, const QString& name);
    // Waits for the popover; keeps the screen as `name` unless that is empty.
    std::optional<QRect> waitForPopover(const QString& name = {}, const QRect& pet = kPetWindow);

private:
    const XvfbDisplay& m_display;
    QString m_prefix;
    X11Session m_x11;
};

// A test of the program's interface: skipped when Xvfb or xdotool is missing.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Starts the display and its driver; skips the test when the display cannot start.
    // After it, check IsSkipped() when called from a test's body.
    void startDisplay(const QString& artifactPrefix, QSize screen = kScreen);

    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<ScreenDriver> m_screen;
};

} // namespace kelpling::test
