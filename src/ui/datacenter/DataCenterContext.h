// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityHistory.h"
#include "platform/Clock.h"

#include <QDateTime>

namespace kelpling {

class AllComputers;
class UnifiedDataManager;
class WindowSystem;

// What every view of the data center reads: the history it shows (this computer's store, or
// every computer of a sync folder added up) and the clock. The views keep no copy of its
// values; they read it at every redraw and follow its changed() signal.
struct DataCenterContext {
    UnifiedDataManager* store = nullptr;
    const Clock* clock = nullptr;
    // What is shown; null: this computer's store.
    const ActivityHistory* history = nullptr;
    // Where the window system has windows, for placing popovers; null: Qt's own idea.
    const WindowSystem* windows = nullptr;

    const ActivityHistory& shown() const;
    // The sync folder's computers while all of them are shown (each one's share of a day);
    // null otherwise.
    const AllComputers* shownComputers() const;
    QDateTime now() const { return clock->now(); }
};

} // namespace kelpling
