// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SessionBusPublishing.h"

#include "app/RestReminderController.h"
#include "base/Log.h"
#include "data/UnifiedDataManager.h"

#include <algorithm>

namespace kelpling {

// Ties the session bus service to the program's live data. The first function wraps the store and
// the reminder in small functions that read the current value at each call, so nothing is cached
// here. The second puts the service on the bus and then routes the change signals of both objects
// to it. The wrappers hold references, so the store and the reminder controller must outlive the
// service that uses them.
SessionBusSources sessionBusSources(UnifiedDataManager& store, RestReminderController& rest,
                                    std::function<void()> showProfileCenter) {
    SessionBusSources sources;
    sources.keystrokes = [&store] {
        // Clamped before the conversion: as an unsigned number, -1 would read as
        // 18446744073709551615.
        return qulonglong(std::max<qint64>(0, store.todayKeystrokes()));
    };
    sources.mouseDistance = [&store] {
        return store.todayMouseDistance();
    };
    sources.scrollLaps = [&store] {
        return qulonglong(std::max<qint64>(0, store.todayScrollLaps()));
    };
    sources.mouseClicks = [&store] {
        return qulonglong(std::max<qint64>(0, store.todayMouseClicks()));
    };
    sources.activeMinutes = [&rest] {
        return uint(rest.reminder().stretchMinutes());
    };
    sources.restDue = [&rest] {
        return rest.reminder().restDue();
    };
    sources.showProfileCenter = std::move(showProfileCenter);
    sources.snoozeRest = [&rest](uint minutes) {
        // Clamped while still unsigned, so a huge number cannot turn negative as an int: 0 becomes
        // 1 and 5000 becomes 1440, one day.
        rest.snooze(int(std::clamp<uint>(minutes, 1, 24 * 60)));
    };
    return sources;
}

void publishOnSessionBus(SessionBusService& bus, UnifiedDataManager& store,
                         RestReminderController& rest) {
    QString error;
    // On failure no signal is connected, and the program goes on without the bus.
    if (!bus.publish(QDBusConnection::sessionBus(), &error)) {
        logWarning(lcApp, QStringLiteral("🔴 [App] not on the session bus: ") + error);
        return;
    }
    const auto changed = [&bus] {
        bus.changed();
    };
    // One action can raise several of these signals; changed() gathers them into one message.
    QObject::connect(&store, &UnifiedDataManager::todayDataChanged, &bus, changed);
    QObject::connect(&store, &UnifiedDataManager::todayKeystrokesChanged, &bus, changed);
    QObject::connect(&store, &UnifiedDataManager::todayMouseDistanceChanged, &bus, changed);
    QObject::connect(&store, &UnifiedDataManager::todayScrollLapsChanged, &bus, changed);
    QObject::connect(&store, &UnifiedDataManager::todayMouseClicksChanged, &bus, changed);
    QObject::connect(&rest, &RestReminderController::changed, &bus, changed);
}

} // namespace kelpling
