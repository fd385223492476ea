// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityRecords.h"
#include "platform/AppPaths.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelpling {

class Clock;

// The activity store's files in its folder ("Kelpling" under Application Support): the
// history file, the hourly file, the backups, and unreadable history files set aside. It
// reads and writes what it is given and logs what the files do; when to write is the
// store's decision.
class ActivityFiles {
public:
    static inline const QString dataFileName = QStringLiteral("activity_history.json");
    static inline const QString hourlyDataFileName = QStringLiteral("hourly_activity.json");
    static inline const QString backupFolderName = QStringLiteral("Backups");
    static inline const QString folderName = QStringLiteral("Kelpling");
    static constexpr int maxBackups = 30;

    // Creates the folder and its backup folder when they are missing.
    ActivityFiles(const AppPaths& paths, const Clock& clock);

    QString folder() const { return m_folder; }
    // Whether the folder is there and can be written; `error` says why not.
    bool folderUsable(QString* error) const;
    // Why the last read or write failed.
    QString lastError() const { return m_lastError; }
    QString historyPath() const { return m_folder + u'/' + dataFileName; }
    QString hourlyPath() const { return m_folder + u'/' + hourlyDataFileName; }
    QString backupFolder() const { return m_folder + u'/' + backupFolderName; }
    // The local time as the backup and set-aside names carry it.
    QString timestamp() const;

    // ---- history file ----
    enum class Read {
        Missing,
        Decoded,
        // The file is there but does not decode: set aside (or kept pending) by the read.
        Corrupt,
        // The file is there but cannot be read (permission, I/O error, not a regular file,
        // too large): it is left as it is, and nothing may replace it.
        CannotRead,
    };
    struct HistoryRead {
        Read result = Read::Missing;
        QList<DailyActivityData> history;
    };
    // Reads and decodes the history file. One that does not decode is set aside before
    // anything can overwrite it (or kept pending while that fails); one that cannot be read
    // is left alone.
    HistoryRead readHistory();
    // Writes the whole history (durably), after setting aside an unreadable file that is
    // still in its place. False when the file was not written.
    bool writeHistory(const QList<DailyActivityData>& history);

    // The same write in three steps, so that the middle one, the file work, can run on
    // another thread. `beginHistoryWrite` logs the start and sets aside an unreadable file
    // still in the way (false, with lastError, when it stays there); `writeHistoryFile`
    // encodes and writes durably, making a removed folder again, touches nothing of this
    // object and logs nothing; `finishHistoryWrite` logs how it went.
    struct HistoryFileWrite {
        qsizetype encodedBytes = 0;
        bool written = false;
        QString error;
        bool presentAfter = false;
        std::optional<qint64> sizeAfter;
    };
    bool beginHistoryWrite(qsizetype days);
    static HistoryFileWrite writeHistoryFile(const QString& folder,
                                             const QList<DailyActivityData>& history);
    bool finishHistoryWrite(const HistoryFileWrite& result);
    // An unreadable history file that no write may replace before it is set aside.
    void protectUnreadable(const QString& path) { m_unreadableHistoryPath = path; }

    // ---- hourly file ----
    bool writeHourly(const HourlyActivityData& hourly);
    std::optional<HourlyActivityData> readHourly() const;
    // The same, at start: a file that is there and reads but does not decode whole (a bad
    // hour, a key written twice) is set aside as "hourly_activity.json.corrupt-<time>" (with
    // the history's log lines and one warning naming the first fault), so that the next
    // write does not replace it unseen; `corrupt` says so. The hours that do decode are
    // still answered.
    std::optional<HourlyActivityData> readHourlySettingAsideCorrupt(bool* corrupt);

    // ---- backups ----
    // A copy of the history file named after the time; the 30 newest are kept. A removed
    // backup folder is made again.
    void createBackup();
    void cleanOldBackups();
    // The newest backup that decodes.
    std::optional<QList<DailyActivityData>> newestReadableBackup() const;

private:
    static void makeFolders(const QString& folder);
    // Renames an unreadable history file to "<name>.corrupt-<timestamp>" (never over another
    // file); false with `error` set when it stays where it is.
    bool moveCorruptHistoryAside(const QString& path, QString* error);
    // The same for any file; the name it now has, or empty.
    QString moveCorruptAside(const QString& path, QString* error) const;

    QString m_folder;
    const Clock& m_clock;
    QString m_unreadableHistoryPath;
    QString m_lastError;
};

} // namespace kelpling
