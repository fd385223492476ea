// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "base/Folder.h"
#include "data/SyncDevices.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QTimer;

namespace kelpling {

namespace sync {
class Worker;
}

// The sync folder as this computer uses it: writes this computer's own folder in it, and
// reads every other computer's folder, again whenever the sync engine changes one (an
// inotify watch through QFileSystemWatcher: no polling, nothing wakes at rest).
//
// - Every read and write of the folder runs on a thread of its own, one after another, so a
//   slow or hung share never stops the program; what was read is taken in on this thread.
//   A read or write that does not answer within answerTimeoutMs is told (readProblem(),
//   writeProblem(), readHangs(), writeHangs()) and the other computers stay as last read.
//   At most one write waits behind another, and it writes the latest counts.
// - Reading is idempotent: each computer's folder is read whole and replaces what was read
//   of it before; a folder whose files did not change (size and time) is not read again.
//   Changes are read 300 ms after the last one, and never later than maxReadDelayMs after
//   the first one still unread, however often files keep changing.
// - A damaged folder is skipped with a warning and never written to; what was read of it
//   before stays until it reads again. A folder that vanishes (an unmounted share) keeps
//   the others as last read.
// - This computer's own folder is never read as another computer's: its counts come live
//   from the store. Its device.json carries this computer's writer token; one that carries
//   another token, or that this computer did not write last, tells that a copy of this home
//   writes there too: this computer then takes a new id and counts from a baseline, so the
//   days the copy brought along stay counted once, under the original's folder.
class AllComputers : public QObject {
    Q_OBJECT
public:
    static constexpr int readDelayMs = 300;
    static constexpr int maxReadDelayMs = 2000;
    // How long the folder has to answer a read or a write before it is told.
    static constexpr int answerTimeoutMs = 20000;
    // How many changed folders are read and decoded at once.
    static constexpr int maxReadsAtOnce = 4;

    // Who this computer is in the folder.
    struct Identity {
        QString deviceId;
        QString writerToken;
        QString hostName;
        // SHA-256 of the device.json this computer wrote last; empty when none is known.
        QByteArray lastWrite;
        // What this computer counts less in every sum (after a split from a copied home).
        sync::Baseline baseline;
    };

    // `own`: this computer's counts as they are now (the history with today's live record,
    // today's hours), written to its folder by writeOwn().
    AllComputers(QString syncFolder, Identity identity, std::function<sync::DeviceActivity()> own,
                 QObject* parent = nullptr);
    // With a new writer token and no baseline.
    AllComputers(QString syncFolder, QString deviceId, QString hostName,
                 std::function<sync::DeviceActivity()> own, QObject* parent = nullptr);
    ~AllComputers() override;

    QString syncFolder() const { return m_syncFolder; }
    QString deviceId() const { return m_identity.deviceId; }
    QString hostName() const { return m_identity.hostName; }
    const Identity& identity() const { return m_identity; }
    const sync::Baseline& baseline() const { return m_identity.baseline; }

    // Reads what changed and starts watching, in the background; called once at start, then
    // by the watch.
    void refresh();
    // The same, waiting up to `timeoutMs` for it; false when the read did not end in time.
    bool refreshNow(int timeoutMs = 5000);
    const sync::Others& others() const { return m_others; }
    // How many folders the last refresh read (the rest were unchanged), for the tests and
    // the benchmark.
    int lastReads() const { return m_lastReads; }

    // Writes this computer's folder now, waiting up to `timeoutMs` (0: in the background,
    // true). False, with a warning, when it could not (or did not end in time); behind a
    // write that does not answer, false at once.
    bool writeOwn(int timeoutMs = 5000);
    // Asks for a write in the background within `delay` (at most one write per delay while
    // counting).
    void scheduleWrite(int delayMs = 30000);
    // Moves another computer's folder to forgotten/ (the sync engine carries the move) in
    // the background, then reads again; its counts are never deleted. `done` is called here
    // with why it could not be moved, or an empty text; never when the folder does not answer.
    void forget(const QString& deviceId, std::function<void(const QString& error)> done);

    // What is wrong with the folder, for the user: why this computer's counts do not reach
    // it, or why it cannot be read; empty while all is well.
    QString writeProblem() const { return m_writeProblem; }
    QString readProblem() const { return m_readProblem; }
    // Whether that is because the folder does not answer.
    bool readHangs() const { return m_readHangs; }
    bool writeHangs() const { return m_writeHangs; }

    // For the tests: a job run on the folder's thread before each of its jobs (one that
    // blocks plays a hung share), and a shorter time to answer (0: answerTimeoutMs), for the
    // AllComputers made from now on.
    static void setBeforeEachJobForTests(std::function<void()> job);
    static void setAnswerTimeoutForTests(int ms);

Q_SIGNALS:
    // The other computers' counts changed.
    void changed();
    // This computer took a new id (a copy of its home writes with the old one).
    void deviceIdChanged(const QString& id);
    // The identity to keep changed (after every write: the last write's digest).
    void identityChanged();
    // writeProblem() or readProblem() changed.
    void problemChanged();

private:
    struct ScanResult;
    struct WriteResult;
    struct Waiter;
    struct WriterState;
    struct PendingWrite;
    using Signature = QList<std::optional<fs::Folder::Stamp>>;
    struct Entry {
        Signature files;
        std::optional<sync::DeviceActivity> activity;
        QString warning; // the last warning told about it
        QString error;   // why it was last skipped, as told
    };
    using Apply = std::function<void(AllComputers&)>;
    // Runs `work` on the folder's thread; what it returns is applied here, at once when
    // `waiter` waits for it, else through the event loop.
    void run(std::function<Apply()> work, const std::shared_ptr<Waiter>& waiter);
    static void deliver(Apply apply, const std::shared_ptr<Waiter>& waiter,
                        const std::shared_ptr<QObject>& mailbox);
    // This computer's counts written to its folder, on the folder's thread.
    static Apply write(WriterState& state, const sync::DeviceActivity& own, const QDateTime& now);
    void tellWriteHangs();
    bool wait(const std::shared_ptr<Waiter>& waiter, int timeoutMs);
    void changeSeen();
    void startScan(const std::shared_ptr<Waiter>& waiter);
    void applyScan(const ScanResult& result);
    void applyWrite(const WriteResult& result);
    void setReadProblem(const QString& problem);
    void setWriteProblem(const QString& problem);
    void watch(const QStringList& folders);

    QString m_syncFolder;
    Identity m_identity;
    std::function<sync::DeviceActivity()> m_own;
    QHash<QString, Entry> m_read; // by device id
    sync::Others m_others;
    int m_lastReads = 0;
    int m_scansRunning = 0;
    int m_writesRunning = 0;
    bool m_readHangs = false;
    bool m_writeHangs = false;
    bool m_scanAgain = false;
    bool m_lastWriteOk = false;
    QString m_readProblem;
    QString m_writeProblem;
    QString m_toldRename;
    QElapsedTimer m_pendingSince;
    std::shared_ptr<WriterState> m_writer; // touched on the folder's thread only
    std::shared_ptr<PendingWrite> m_pendingWrite;
    std::shared_ptr<sync::Worker> m_worker;
    std::shared_ptr<QObject> m_mailbox;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_refreshSoon = nullptr;
    QTimer* m_writeSoon = nullptr;
    QTimer* m_scanTimeout = nullptr;
    QTimer* m_writeTimeout = nullptr;
};

} // namespace kelpling
