// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/UnifiedDataManager.h"
#include "input/GlobalEventMonitor.h"
#include "pet/FloatingPetView.h"
#include "pet/PetViewModel.h"
#include "pet/PetVisualView.h"
#include "pet/SkinManager.h"
#include "platform/WindowSystem.h"
#include "services/LaunchAtLoginManager.h"
#include "support/FakeDesktop.h"
#include "support/InputFakes.h"
#include "support/TestPlatform.h"
#include "text/Texts.h"
#include "ui/common/Popover.h"
#include "ui/profile/AccessibleRoles.h"
#include "ui/profile/StatsPopover.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {
// The pet with its popover, on a real store, fake input and manual time.
struct PetWithPopover {
    // Declaration order matters here: members are built top to bottom and destroyed in reverse, so
    // each one may refer only to those above it, and the controller goes before the pet it was
    // given.
    TestPlatform tp;
    LogCapture quiet;
    UnifiedDataManager store{tp.platform()};
    FakeInput input;
    GlobalEventMonitor monitor{input.platform(), tp.time, store};
    SkinManager skins{*tp.defaults};
    FakeLoginItem item;
    LaunchAtLoginManager launch{*tp.defaults, item};
    WindowSystem windows; // Qt's own answers
    FloatingPetView pet{new PetViewModel(monitor, store, tp.time, tp.time),
                        new PetVisualView(skins), windows};
    StatsPopoverView* content = new StatsPopoverView(launch, {}, {});
    StatsPopoverController controller{pet, content, tp.time};

    PetWithPopover() {
        // The left-side placement checked in the counts test depends on this position.
        pet.move(1340, 20);
        pet.show();
    }
};
} // namespace

TEST(StatsPopoverHover, OpensAtOnceAndClosesHalfASecondAfterLeavingBoth) {
    PetWithPopover f;
    f.controller.handleHover(true);
    EXPECT_TRUE(f.controller.showPopover());
    EXPECT_TRUE(f.controller.popover().isOpen());

    // Leave and come back within 0.5 s: never closes.
    f.controller.handleHover(false);
    f.tp.time.advance(400ms);
    f.controller.handleHover(true);
    // Twice the closing delay, so a close still pending from the first leave would show up here.
    f.tp.time.advance(1s);
    EXPECT_TRUE(f.controller.showPopover());

    // Leave the pet, enter the popover 0.3 s later, leave it: closes 0.5 s after that.
    f.controller.handleHover(false);
    f.tp.time.advance(300ms);
    f.controller.handleHover(true); // the popover's own hover
    f.tp.time.advance(2s);
    EXPECT_TRUE(f.controller.showPopover());
    f.controller.handleHover(false);
    // 499 ms and then 1 ms pin the limit: still open just short of 500 ms, closed on reaching it.
    f.tp.time.advance(499ms);
    EXPECT_TRUE(f.controller.showPopover());
    f.tp.time.advance(1ms);
    EXPECT_FALSE(f.controller.showPopover());
    EXPECT_FALSE(f.controller.popover().isOpen());
}

TEST(StatsPopoverHover, CountsFollowTheStoreWhileOpenAndThePopoverStaysOnScreen) {
    PetWithPopover f;
    f.controller.handleHover(true);
    f.store.recordKeystroke();
    f.store.recordKeystroke();
    // Both keystrokes came after the opening, so this passes only if the open view is updated.
    EXPECT_EQ(f.content->valueText(0), QStringLiteral("2"));

    // The pet sits at the right edge: the popover opens on its left, fully on screen.
    const QRect screen = f.pet.screen()->availableGeometry();
    const QRect frame = f.controller.popover().geometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.width();
    // QRect::right() is x + width - 1, so a frame at x 100 and 200 wide gives 299; equality would
    // share one pixel column with the pet.
    EXPECT_LE(frame.right(), f.pet.mapToGlobal(QPoint(0, 0)).x());
    f.controller.popover().grab().save(artifactsDir() + QStringLiteral("/stats_popover.png"));
}

TEST(StatsPopoverHover, ALineSaysWhatIsNotCountedAndThePopoverGrowsForIt) {
    PetWithPopover f;
    f.controller.handleHover(true);
    const int plain = f.content->sizeHint().height();
    EXPECT_TRUE(f.content->countingNoteText().isEmpty());
    for (CountingProblem problem :
         {CountingProblem::KeysNotCounted, CountingProblem::NoBackend,
          CountingProblem::ServiceMissing, CountingProblem::ServiceRefused}) {
        // Notes replace one another without being cleared between, so each height is compared with
        // the note-free one, not with the previous note's.
        f.content->setCountingNote(countingNote(problem));
        EXPECT_FALSE(f.content->countingNoteText().isEmpty());
        EXPECT_GT(f.content->sizeHint().height(), plain);
        // The open popover grows by itself to take the note.
        QCoreApplication::processEvents();
        EXPECT_GE(f.controller.popover().height(), f.content->sizeHint().height());
    }
    f.content->setCountingNote(countingNote(CountingProblem::None));
    EXPECT_TRUE(f.content->countingNoteText().isEmpty());
    // An exact match: an empty note must leave no blank line or spacing behind.
    EXPECT_EQ(f.content->sizeHint().height(), plain);
}

// PetWithPopover can't serve here, as it creates the content up front; this controller gets a
// factory instead.
TEST(StatsPopoverHover, ThePopoverIsBuiltAtTheFirstHoverNotBefore) {
    TestPlatform tp;
    LogCapture quiet;
    UnifiedDataManager store{tp.platform()};
    FakeInput input;
    GlobalEventMonitor monitor{input.platform(), tp.time, store};
    SkinManager skins{*tp.defaults};
    FakeLoginItem item;
    LaunchAtLoginManager launch{*tp.defaults, item};
    WindowSystem windows; // Qt's own answers
    FloatingPetView pet{new PetViewModel(monitor, store, tp.time, tp.time),
                        new PetVisualView(skins), windows};
    int built = 0;
    StatsPopoverController controller(
        pet,
        [&] {
            ++built;
            return new StatsPopoverView(launch, {}, {});
        },
        tp.time);
    store.recordKeystroke(); // counts change while nothing is built
    EXPECT_EQ(built, 0);
    EXPECT_FALSE(controller.content());
    controller.handleHover(true);
    EXPECT_EQ(built, 1);
    ASSERT_TRUE(controller.content());
    // The keystroke preceded the view, so a new view has to start from the store's current count.
    EXPECT_EQ(controller.content()->valueText(0), QStringLiteral("1"));
    controller.handleHover(false);
    // Long enough for the popover to close, so the next hover is a reopening that must reuse the
    // first view.
    tp.time.advance(1s);
    controller.handleHover(true);
    EXPECT_EQ(built, 1);
}

TEST(StatsPopoverKeyboard, ThePetsActionOpensItWithTheFocusInItAndEscapeClosesIt) {
    installAccessibleRoles();
    PetWithPopover f;
    // The pet's window as the program makes it; a screen reader finds the action there.
    QWidget window;
    window.setObjectName(QStringLiteral("KelplingFloatingWindow"));
    window.setWindowTitle(QStringLiteral("Kelpling"));
    f.pet.setParent(&window);
    struct GiveBack { // the pet is the fixture's: out of the window before the window goes
        QWidget& pet;
        ~GiveBack() { pet.setParent(nullptr); }
    } giveBack{f.pet};
    window.show();
    QAccessibleInterface* pet = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(pet && pet->actionInterface());
    EXPECT_EQ(pet->role(), QAccessible::Window);
    const QStringList actions = pet->actionInterface()->actionNames();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(pet->actionInterface()->localizedActionName(actions.first()),
              text::get(text::Key::show_todays_counts));
    pet->actionInterface()->doAction(actions.first());

    Popover& popover = f.controller.popover();
    EXPECT_TRUE(popover.isOpen());
    EXPECT_TRUE(popover.takesKeyboard());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&popover)->role(), QAccessible::Window);
    EXPECT_FALSE(
        QAccessible::queryAccessibleInterface(&popover)->text(QAccessible::Name).isEmpty());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popover));
    EXPECT_TRUE(f.content->isAncestorOf(QApplication::focusWidget()))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "no focus");
    // The pointer passing over and away does not close what the keyboard opened.
    f.controller.handleHover(true);
    f.controller.handleHover(false);
    f.tp.time.advance(2s);
    EXPECT_TRUE(popover.isOpen());
    // Escape closes it; the next hover opens it as before, taking no keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(popover.isOpen());
    QCoreApplication::processEvents();
    EXPECT_FALSE(popover.takesKeyboard());
    f.controller.handleHover(true);
    EXPECT_TRUE(popover.isOpen());
    EXPECT_FALSE(popover.takesKeyboard());
}
