#include "ui/datacenter/DataCenterContext.h"

namespace kelpling {
namespace {
const ActivityHistory* g_shown = nullptr;
} // namespace

DataCenterContext DataCenterContext::shared() {
    return {&UnifiedDataManager::shared(), Platform::current().clock, g_shown};
}

void DataCenterContext::installShown(const ActivityHistory* history) {
    g_shown = history;
}

const ActivityHistory& DataCenterContext::shown() const {
    return history ? *history : ThisComputer::of(*store);
}

const AllComputers* DataCenterContext::shownComputers() const {
    const ActivityHistory* h = &shown();
    if (const auto* switched = qobject_cast<const ShownHistory*>(h))
        h = switched->source();
    if (const auto* all = qobject_cast<const AllComputersHistory*>(h))
        return &all->computers();
    return nullptr;
}

} // namespace kelpling
