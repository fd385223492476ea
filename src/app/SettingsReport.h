// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

namespace kelpling {

class UserDefaults;

// The values of the settings file the program reads that are not used as written, one
// warning line for each such key, saying the value used and why (told once, at start):
// the pet's size and switches, the heartbeat's switch, the rest reminders' switch and
// minutes, the texts, and the sync folder,
// which must be an absolute path outside the system's folders (sync stays off otherwise).
QStringList settingsProblems(const UserDefaults& defaults);

} // namespace kelpling
