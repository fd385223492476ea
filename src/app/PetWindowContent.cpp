// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/PetWindowContent.h"

#include "app/RestReminderController.h"
#include "app/SyncController.h"
#include "pet/FloatingPetView.h"
#include "pet/PetViewModel.h"
#include "pet/PetVisualView.h"
#include "ui/profile/StatsPopover.h"

#include <QCoreApplication>

namespace kelpling {

// Builds the pet's view and hooks its popover to the running services. The work comes in two
// stages: calling the returned factory makes the pet, and the inner function makes the popover's
// content when its controller asks for it. The content pulls its values through the callbacks in
// its sources, while signals from the sync and rest controllers tell it when to pull again.
// Copying the parts copies references, not the services behind them.
std::function<QWidget*()> petViewFactory(PetWindowParts parts) {
    return [parts]() -> QWidget* {
        auto* pet = new FloatingPetView(
            new PetViewModel(parts.monitor, parts.store, parts.clock, parts.timers),
            new PetVisualView(parts.skins, SkinImageCache(parts.skinImages)), parts.windows);
        new StatsPopoverController(
            *pet,
            [parts] {
                // Capturing these references by reference binds the callbacks to the controllers
                // themselves, so they stay valid after this function has returned.
                SyncController& sync = parts.sync;
                RestReminderController& rest = parts.rest;
                StatsPopoverSources sources;
                sources.launchAtLogin = &parts.launchAtLogin;
                sources.monitor = &parts.monitor;
                sources.store = &parts.store;
                sources.allToday = [&sync] {
                    return sync.allToday();
                };
                sources.syncProblem = [&sync] {
                    return sync.problem();
                };
                // No value means reminders are off; 0 means they are on but no full minute of a
                // stretch has passed.
                sources.restStretch = [&rest] {
                    return rest.enabled() ? std::optional<int>(rest.reminder().stretchMinutes())
                                          : std::nullopt;
                };
                sources.showProfileCenter = parts.showProfileCenter;
                sources.quit = [] {
                    QCoreApplication::quit();
                };
                StatsPopoverView* content = makeStatsPopoverContent(sources);
                // With the content as receiver, Qt drops these connections when it is destroyed.
                QObject::connect(&sync, &SyncController::stateChanged, content,
                                 &StatsPopoverView::refreshAllComputersToday);
                QObject::connect(&sync, &SyncController::stateChanged, content,
                                 &StatsPopoverView::refreshNote);
                QObject::connect(&rest, &RestReminderController::changed, content,
                                 &StatsPopoverView::refreshRestLine);
                return content;
            },
            parts.timers, pet);
        // Tired eyes while a rest is due.
        RestReminderController& rest = parts.rest;
        // The signal reports only later changes, so a rest already due when the pet is made has to
        // be shown here.
        pet->visual().setTired(rest.reminder().restDue());
        QObject::connect(&rest, &RestReminderController::changed, pet,
                         [pet, &rest] { pet->visual().setTired(rest.reminder().restDue()); });
        return pet;
    };
}

} // namespace kelpling
