// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kelpling {

class UserDefaults;

// The settings file is the user's to edit: every value the program reads is read through
// here, which says what is used when the file holds something else (a word for a number, a
// number out of range, "maybe" for a switch), and why. The problems are told once, at start
// (app/SettingsReport); the readers use the same answers without a word.
namespace settings {

struct Number {
    double value = 0;
    QString problem; // empty when the file's value is used as it is (or there is none)
};
// A number from `minimum` to `maximum`: `fallback` when it is missing, not a number or not
// finite; the nearer end when it is out of range.
Number number(const UserDefaults& defaults, const QString& key, double minimum, double maximum,
              double fallback);

struct Flag {
    bool value = false;
    QString problem;
};
// A switch: "true" or "false" (any case), 1 or 0; `fallback` when it is missing. Anything
// else is off: a switch the user wrote unclearly never turns something on.
Flag flag(const UserDefaults& defaults, const QString& key, bool fallback);

struct Text {
    QString value;
    QString problem;
};
// One text: `fallback` when it is missing or is not one text (a list, say).
Text text(const UserDefaults& defaults, const QString& key, const QString& fallback = {});

// The sync folder as it may be used: an absolute path (cleaned) to a folder, or to where a
// folder can be made, that is not the file-system root nor a system folder (/bin, /boot,
// /dev, /etc, /lib…, /proc, /run, /sbin, /sys, /usr, /var and what is inside them, except
// /run/media and /var/home, where removable disks and homes are), also not through a link.
// Nullopt with `why` saying what is wrong; an empty path is nullopt with `why` empty (sync
// is off).
std::optional<QString> validSyncFolder(const QString& path, QString* why = nullptr);

// The warning line for a value not used as written:
// "🔴 [Settings] petScale = \"big\": not a number; 1 is used".
QString problemLine(const QString& key, const QVariant& stored, const QString& problem,
                    const QString& used);

} // namespace settings
} // namespace kelpling
