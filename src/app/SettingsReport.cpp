// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SettingsReport.h"

#include "app/RestReminder.h"
#include "base/SettingsCheck.h"
#include "base/UserDefaults.h"
#include "pet/SkinManager.h"
#include "services/AnalyticsService.h"
#include "services/LaunchAtLoginManager.h"

#include <cmath>

namespace kelpling {

// Reads the settings through the checking helpers and collects a line for each value with a
// problem, in the order of the groups below: scale, switches, minutes, texts, sync folder. It only
// reads and corrects nothing in the file. An empty list means no problem was found. The keys,
// limits and defaults come mostly from the classes that own the settings, so a changed limit there
// is followed here.
QStringList settingsProblems(const UserDefaults& defaults) {
    QStringList lines;
    // An empty problem adds no line, so the code below can call this for every key without
    // checking first. The line gets the raw stored value, not the corrected one.
    const auto tell = [&](const QString& key, const QString& problem, const QString& used) {
        if (!problem.isEmpty())
            lines << settings::problemLine(key, defaults.value(key), problem, used);
    };
    const auto onOff = [](bool on) {
        return on ? QStringLiteral("on") : QStringLiteral("off");
    };

    const settings::Number scale =
        settings::number(defaults, SkinManager::petScaleKey, SkinManager::minimumPetScale,
                         SkinManager::maximumPetScale, 1);
    tell(SkinManager::petScaleKey, scale.problem,
         QString::number(scale.value) + QStringLiteral(" is used"));
    for (const QString& key :
         {SkinManager::hideInFullScreenKey, LaunchAtLoginManager::launchAtLoginKey,
          AnalyticsService::analyticsEnabledKey, RestSettings::enabledKey, SkinManager::petNapsKey,
          SkinManager::petHiddenKey}) {
        const settings::Flag f = settings::flag(defaults, key, false);
        tell(key, f.problem, onOff(f.value) + QStringLiteral(" is used"));
    }
    // The limits and the fallback stand beside each key, so one loop can check both minute
    // settings.
    const struct {
        const QString& key;
        int minimum, maximum, fallback;
    } minutes[] = {{RestSettings::everyMinutesKey, RestSettings::minimumEvery,
                    RestSettings::maximumEvery, RestSettings::defaultEvery},
                   {RestSettings::restMinutesKey, RestSettings::minimumRest,
                    RestSettings::maximumRest, RestSettings::defaultRest}};
    for (const auto& m : minutes) {
        settings::Number n = settings::number(defaults, m.key, m.minimum, m.maximum, m.fallback);
        // A fraction is reported only when the helper found no problem, so its own message is
        // kept. With 45.5 in range, the line says 46 is used, as lround rounds halves away from
        // zero.
        if (n.problem.isEmpty() && n.value != std::round(n.value))
            n.problem = QStringLiteral("not a whole number of minutes");
        tell(m.key, n.problem, QString::number(std::lround(n.value)) + QStringLiteral(" is used"));
    }
    for (const QString& key :
         {SkinManager::currentSkinKey, AnalyticsService::installIDKey,
          AnalyticsService::lastHeartbeatDayKey, QStringLiteral("inputServiceSocket"),
          QStringLiteral("syncDeviceId")}) {
        const settings::Text t = settings::text(defaults, key);
        tell(key, t.problem, QStringLiteral("it is not used"));
    }
    // This key is checked in two steps: first as a text, then as a folder. The second runs only if
    // the first found nothing, so one reason at most is told.
    const settings::Text folder = settings::text(defaults, QStringLiteral("syncFolder"));
    QString why;
    if (!folder.problem.isEmpty())
        why = folder.problem;
    else
        settings::validSyncFolder(folder.value, &why);
    // If both checks left the reason empty, this adds nothing.
    tell(QStringLiteral("syncFolder"), why, QStringLiteral("sync stays off"));
    return lines;
}

} // namespace kelpling
