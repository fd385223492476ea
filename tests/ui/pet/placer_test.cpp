// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pet's window as PetWindowPlacer keeps it, offscreen, on a desktop of two monitors that the
// test changes at will: what counts as a drag, what as a window manager's own move, and that a
// change of the desktop is followed.
#include "pet/PetWindowPlacer.h"
#include "platform/WindowSystem.h"
#include "support/FakeDesktop.h"
#include "support/XvfbDisplay.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

class TwoMonitors : public FakeDesktop {
public:
    ScreenLayout layout;
    ScreenLayout screenLayout() const override { return layout; }
};

// The window system's word on the pointer's left button, set by the test.
class Buttons : public WindowSystem {
public:
    bool leftDown = false;
    std::optional<bool> leftButtonDown() const override { return leftDown; }
};

// Lets the event loop run for `ms`.
void pause(int ms) {
    waitUntil([] { return false; }, ms);
}

struct Pet {
    TwoMonitors desktop;
    Buttons windows;
    QWidget window{nullptr, Qt::Window | Qt::FramelessWindowHint};
    QWidget* content = new QWidget(&window);
    PetWindowPlacer* placer = nullptr;

    Pet() {
        desktop.layout.monitors = {{"L", {0, 0, 1280, 800}}, {"R", {1280, 0, 1920, 1080}}};
        window.setFixedSize(80, 80);
        content->setGeometry(0, 0, 80, 80);
        placer = new PetWindowPlacer(
            &window, content, desktop, windows, [] { return 20; }, &window);
        placer->launch();
        window.show();
    }
    void mouse(QEvent::Type type) {
        QMouseEvent event(type, QPointF(40, 40), QPointF(40, 40), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(content, &event);
    }
    // Pressed, moved to `to` and let go, as the pet's own view drags it.
    void drag(QPoint to) {
        mouse(QEvent::MouseButtonPress);
        window.move(to);
        QApplication::processEvents();
        mouse(QEvent::MouseButtonRelease);
    }
    bool settlesAt(const QRect& r) {
        return waitUntil([&] { return window.geometry() == r; }, 5000);
    }
};

} // namespace

TEST(PetWindowPlacer, AMoveNobodyPressedForIsUndoneADropIsKeptWhereItShowsThePet) {
    Pet pet;
    ASSERT_EQ(pet.window.geometry(), QRect(1180, 20, 80, 80));
    // A window manager's own move: the pet was never dragged, so it goes home again.
    pet.window.move(1272, 20);
    EXPECT_TRUE(pet.settlesAt({1180, 20, 80, 80})) << pet.window.geometry().x();
    EXPECT_FALSE(pet.placer->placement().isMoved());

    // Dragged onto R: kept. Dropped below L: moved up onto L.
    pet.drag({2500, 500});
    EXPECT_TRUE(pet.settlesAt({2500, 500, 80, 80}));
    EXPECT_TRUE(pet.placer->placement().isMoved());
    pet.drag({600, 950});
    EXPECT_TRUE(pet.settlesAt({600, 720, 80, 80})) << pet.window.geometry().y();

    // A window manager's move of the dragged pet half off L: back to where it was dropped.
    pet.window.move(1272, 720);
    EXPECT_TRUE(pet.settlesAt({600, 720, 80, 80})) << pet.window.geometry().x();
}

TEST(PetWindowPlacer, ADesktopChangeIsFollowed) {
    Pet pet;
    ASSERT_EQ(pet.window.geometry(), QRect(1180, 20, 80, 80));
    // R becomes the main monitor; the window system tells of the change.
    pet.desktop.layout.primary = 1;
    Q_EMIT pet.windows.desktopChanged();
    EXPECT_TRUE(pet.settlesAt({3100, 20, 80, 80})) << pet.window.geometry().x();
    // Dragged onto L, then L goes: the same place on R.
    pet.drag({100, 100});
    ASSERT_TRUE(pet.settlesAt({100, 100, 80, 80}));
    pet.desktop.layout = {{{"R", {1280, 0, 1920, 1080}}}, 0};
    Q_EMIT pet.windows.desktopChanged();
    EXPECT_TRUE(pet.settlesAt({2020, 100, 80, 80})) << pet.window.geometry().x();
}

TEST(PetWindowPlacer, ADragTheWindowManagerCarriesGoesOnThroughAPauseWhileTheButtonIsDown) {
    Pet pet;
    ASSERT_EQ(pet.window.geometry(), QRect(1180, 20, 80, 80));
    // Pressed on the pet, then moved by the window manager, which keeps the pointer's moves and
    // the release to itself. The user holds still on L for longer than a drag needs to settle,
    // then carries on and lets go below L, where no monitor is.
    pet.windows.leftDown = true;
    pet.mouse(QEvent::MouseButtonPress);
    pet.window.move(600, 300);
    pause(PetWindowPlacer::kDragSettleMs + 300);
    EXPECT_TRUE(pet.settlesAt({600, 300, 80, 80}));
    pet.window.move(600, 950);
    pet.windows.leftDown = false;
    // The move after the pause is the same drag: the drop is moved up onto L, rather than sent
    // back to where the pause was as a move nobody asked for.
    pause(PetWindowPlacer::kDragSettleMs + 300);
    EXPECT_TRUE(pet.settlesAt({600, 720, 80, 80})) << pet.window.geometry().y();
    EXPECT_TRUE(pet.placer->placement().isMoved());
}
