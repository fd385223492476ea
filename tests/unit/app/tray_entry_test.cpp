// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tray entry's menu, driven by triggering its actions, with fakes for what they reach.
#include "app/TrayEntry.h"
#include "pet/SkinManager.h"
#include "support/TestPlatform.h"
#include "text/Texts.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {
struct Reached {
    int profileCenter = 0;
    QList<int> pauses;
    int quits = 0;
    bool restRemindersOn = true;
    TrayEntry::Actions actions() {
        TrayEntry::Actions a;
        a.showProfileCenter = [this] {
            ++profileCenter;
        };
        a.pauseRestReminders = [this](int minutes) {
            pauses << minutes;
        };
        a.restRemindersOn = [this] {
            return restRemindersOn;
        };
        a.quit = [this] {
            ++quits;
        };
        return a;
    }
};
} // namespace

TEST(TrayEntry, EachEntryDoesWhatItSaysAndAHiddenPetStaysHiddenAcrossStarts) {
    TestPlatform tp;
    SkinManager skins(*tp.defaults);
    Reached reached;
    TrayEntry tray(skins, reached.actions(), true);
    ASSERT_TRUE(tray.icon());
    EXPECT_EQ(tray.icon()->contextMenu(), tray.menu());
    QStringList entries;
    for (const QAction* action : tray.menu()->actions())
        if (!action->isSeparator())
            entries << action->text();
    EXPECT_EQ(
        entries,
        (QStringList{text::get(text::Key::tray_hide_pet), text::get(text::Key::profile_center),
                     text::get(text::Key::tray_pause_rest), text::get(text::Key::quit)}));

    tray.showHidePetAction()->trigger();
    EXPECT_TRUE(skins.petHidden());
    EXPECT_EQ(tray.showHidePetAction()->text(), text::get(text::Key::tray_show_pet));
    EXPECT_TRUE(SkinManager(*tp.defaults).petHidden()); // the next start reads it so
    tray.showHidePetAction()->trigger();
    EXPECT_FALSE(skins.petHidden());
    EXPECT_FALSE(SkinManager(*tp.defaults).petHidden());
    EXPECT_EQ(tray.showHidePetAction()->text(), text::get(text::Key::tray_hide_pet));
    // Hidden elsewhere (the setting changed by another part): the entry follows.
    skins.setPetHidden(true);
    EXPECT_EQ(tray.showHidePetAction()->text(), text::get(text::Key::tray_show_pet));

    tray.profileCenterAction()->trigger();
    EXPECT_EQ(reached.profileCenter, 1);
    Q_EMIT tray.icon()->activated(QSystemTrayIcon::Trigger); // a click on the icon
    EXPECT_EQ(reached.profileCenter, 2);
    Q_EMIT tray.icon()->activated(QSystemTrayIcon::Context); // the menu, nothing more
    EXPECT_EQ(reached.profileCenter, 2);
    tray.pauseRestAction()->trigger();
    EXPECT_EQ(reached.pauses, QList<int>{60});
    EXPECT_EQ(reached.quits, 0);
    tray.quitAction()->trigger();
    EXPECT_EQ(reached.quits, 1);
}

TEST(TrayEntry, ThePauseIsOfferedOnlyWhileRestRemindersAreOn) {
    TestPlatform tp;
    SkinManager skins(*tp.defaults);
    Reached reached;
    reached.restRemindersOn = false;
    TrayEntry tray(skins, reached.actions(), true);
    ASSERT_TRUE(tray.pauseRestAction());
    EXPECT_FALSE(tray.pauseRestAction()->isVisible());
    reached.restRemindersOn = true; // switched on in the settings tab
    Q_EMIT tray.menu()->aboutToShow();
    EXPECT_TRUE(tray.pauseRestAction()->isVisible());
    reached.restRemindersOn = false;
    Q_EMIT tray.menu()->aboutToShow();
    EXPECT_FALSE(tray.pauseRestAction()->isVisible());
}

TEST(TrayEntry, WithoutATrayYetTheEntryWaitsForOneAndAHiddenPetShowsForThisRunOnly) {
    TestPlatform tp;
    LogCapture log;
    SkinManager skins(*tp.defaults);
    skins.setPetHidden(true);
    Reached reached;
    TrayEntry tray(skins, reached.actions(), false);
    // Made all the same: Qt shows it once a tray comes (a panel that starts later).
    ASSERT_TRUE(tray.icon());
    ASSERT_TRUE(tray.showHidePetAction());
    // Until then nothing could show the pet: it shows, and the setting is kept for later runs.
    EXPECT_FALSE(skins.petHidden());
    EXPECT_TRUE(SkinManager(*tp.defaults).petHidden());
    EXPECT_EQ(reached.profileCenter + reached.quits + reached.pauses.size(), 0);
    // Hidden again from the tray once it came, it is kept as before.
    tray.showHidePetAction()->trigger();
    EXPECT_TRUE(skins.petHidden());
    EXPECT_TRUE(SkinManager(*tp.defaults).petHidden());
}
