#pragma once

#include "data/UnifiedDataManager.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

#include <QDateTime>

namespace kelpling {

// What every view of the data center reads: the activity store and the clock. The views
// keep no copy of the store's values; they read it through this at every redraw.
struct DataCenterContext {
    UnifiedDataManager* store = nullptr;
    const Clock* clock = nullptr;

    // The process-wide store on the installed platform's clock.
    static DataCenterContext shared() {
        return {&UnifiedDataManager::shared(), Platform::current().clock};
    }
    QDateTime now() const { return clock->now(); }
};

} // namespace kelpling
