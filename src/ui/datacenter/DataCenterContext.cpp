// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/DataCenterContext.h"

#include "data/AllComputersHistory.h"
#include "data/ShownHistory.h"
#include "data/ThisComputer.h"

namespace kelpling {
// Settles which history the views read, falling back on this computer's, for which the store must
// be set, and finds the computers behind it when it is a sum.
const ActivityHistory& DataCenterContext::shown() const {
    return history ? *history : ThisComputer::of(*store);
}

const AllComputers* DataCenterContext::shownComputers() const {
    const ActivityHistory* h = &shown();
    // A ShownHistory only passes on another history, so its source is the one to test.
    if (const auto* switched = qobject_cast<const ShownHistory*>(h))
        h = switched->source();
    if (const auto* all = qobject_cast<const AllComputersHistory*>(h))
        return &all->computers();
    return nullptr;
}

} // namespace kelpling
