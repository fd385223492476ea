// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityFiles.h"
#include "data/ActivityRecords.h"
#include "platform/Platform.h"

#include <QList>

namespace kelpling {

// The one-time merge of the older storage layouts into the current history: the
// user-defaults blob ("historyStats"), the Documents file and the current file, later ones
// winning a day. The store puts the merged records in place and saves them; the migration
// then keeps a copy beside the backups and marks itself done ("hasCompletedUnifiedMigration"),
// only once the records are on disk.
class LegacyMigration {
public:
    LegacyMigration(const Platform& platform, ActivityFiles& files);

    // Whether an earlier start completed it.
    bool completed() const;

    struct Found {
        QList<DailyActivityData> records; // one a day, by day key
        bool currentUnreadable = false;   // the current file is there but cannot be read
    };
    // Reads and merges every source (a current file that does not decode is set aside once
    // something else replaces it).
    Found gather();
    // After the store saved `records` (`saved`: the history file was written): the copy and
    // the mark. Answers whether any records were placed in the history.
    bool finish(const QList<DailyActivityData>& records, bool saved);

private:
    const Platform& m_platform;
    ActivityFiles& m_files;
};

} // namespace kelpling
