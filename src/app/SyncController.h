// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityHistory.h"
#include "data/AllComputers.h"
#include "data/AllComputersHistory.h"
#include "data/ShownHistory.h"

#include <QObject>
#include <QString>

#include <memory>

namespace kelpling {

class UnifiedDataManager;
class UserDefaults;

// Several computers, one history, as the program runs it. Reads the settings "syncFolder"
// (an absolute path; empty or absent: off; anything else refused with a warning),
// "syncDeviceId" (this computer's id), "syncWriterToken" (the token only this computer
// writes) and "syncLastWrite" (the digest of its last device.json), all made here and kept
// outside the sync folder, and the baseline file in the store's folder; while a folder is set
// it keeps an AllComputers, writes this computer's folder while counting (at most every
// 30 s), at a change of day and at quit, and offers the data center what it shows: all
// computers added up, or this one. The folder is read and written in the background; only
// flush() at quit waits for it, and no longer than flushTimeoutMs.
class SyncController : public QObject {
    Q_OBJECT
public:
    static constexpr int writeDelayMs = 30000;
    static constexpr int flushTimeoutMs = 3000;

    // `storeFolder`: where the baseline of a copied home is kept (empty: not kept).
    SyncController(UserDefaults& defaults, UnifiedDataManager& store, QString hostName,
                   QString storeFolder = {}, QObject* parent = nullptr);
    ~SyncController() override;

    bool isOn() const { return m_computers != nullptr; }
    QString folder() const;
    // Sets the folder (empty: off), keeps it in the settings, and starts over with it.
    void setFolder(const QString& folder);
    // While on: the computers of the folder; null while off.
    AllComputers* computers() const { return m_computers.get(); }

    // What the data center shows; all computers while on, unless the user chose this one.
    const ActivityHistory& shown() const { return *m_shown; }
    bool showsAll() const { return m_showAll; }
    void setShowsAll(bool all);
    // All computers added up (this one live), while on.
    std::optional<DailyActivityData> allToday() const;

    // What is wrong with the folder, for the user (the dialog, the popover): why this
    // computer's counts do not reach it, or why it cannot be read or used; empty while all
    // is well or while off.
    QString problem() const;

    // Writes this computer's folder now, waiting up to flushTimeoutMs (at quit); at once
    // while the folder does not answer.
    void flush();

Q_SIGNALS:
    // On, off, another folder, the other computers changed, or the choice of what is shown.
    void stateChanged();

private:
    void start();
    void applyShown();
    void keepIdentity();

    UserDefaults& m_defaults;
    UnifiedDataManager& m_store;
    QString m_hostName;
    QString m_storeFolder;
    QString m_refused; // why the folder set is not used
    std::unique_ptr<AllComputers> m_computers;
    std::unique_ptr<AllComputersHistory> m_all;
    ShownHistory* m_shown = nullptr;
    bool m_showAll = true;
};

} // namespace kelpling
