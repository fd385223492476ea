/*
 * Keeps an in-memory picture of the other computers' folders and writes this computer's own folder
 * beside them. A watcher event starts a short timer whose timeout runs refresh(): it compares file
 * signatures, reads the changed folders on threads, stores the results in m_read, combines them
 * into m_others and emits changed(). Writing has a separate path: scheduleWrite() arms a second
 * timer, and writeOwn() fetches the counts through the m_own callback. The two paths share
 * m_deviceId, which refresh() skips and writeOwn() may replace. Nothing is watched until refresh()
 * has run once.
 */
#include "data/AllComputers.h"

#include "base/FileSystem.h"
#include "base/Log.h"
#include "data/ActivityFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

#include <future>
#include <utility>
#include <vector>

namespace kelpling {
namespace {
void logSync(const QString& text) {
    logLine(QStringLiteral("🔵 [Sync] ") + text);
}
void logSyncProblem(const QString& text) {
    logLine(QStringLiteral("🔴 [Sync] ") + text);
}
} // namespace

AllComputers::AllComputers(QString syncFolder, QString deviceId, QString hostName,
                           std::function<sync::DeviceActivity()> own, QObject* parent)
    : QObject(parent), m_syncFolder(std::move(syncFolder)), m_deviceId(std::move(deviceId)),
      m_hostName(std::move(hostName)), m_own(std::move(own)) {
    m_watcher = new QFileSystemWatcher(this);
    // A sync engine writes several files of a folder in a row: read once they are in.
    m_refreshSoon = new QTimer(this);
    // Starting a running QTimer restarts it, so each event pushes the read back: events at 0, 100
    // and 250 ms give one refresh at about 550 ms.
    m_refreshSoon->setSingleShot(true);
    m_refreshSoon->setInterval(300);
    connect(m_refreshSoon, &QTimer::timeout, this, &AllComputers::refresh);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_refreshSoon,
            qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_refreshSoon,
            qOverload<>(&QTimer::start));
    m_writeSoon = new QTimer(this);
    m_writeSoon->setSingleShot(true);
    // Very coarse timers keep only whole-second accuracy, which is enough for a delay of many
    // seconds and lets the system group wake-ups.
    m_writeSoon->setTimerType(Qt::VeryCoarseTimer);
    connect(m_writeSoon, &QTimer::timeout, this, &AllComputers::writeOwn);
}

AllComputers::~AllComputers() = default;

// The result has one signature per name, in a fixed order, so two lists compare position by
// position. A missing file yields -1/-1, so a file that appears or vanishes counts as a change
// too.
QList<AllComputers::Signature> AllComputers::signatureOf(const QString& folder) const {
    QList<Signature> out;
    for (const QString& name :
         {sync::kDeviceFileName, ActivityFiles::dataFileName, ActivityFiles::hourlyDataFileName}) {
        const QFileInfo info(folder + u'/' + name);
        out.append(info.exists() ? Signature{info.size(), info.lastModified().toMSecsSinceEpoch()}
                                 : Signature{});
    }
    return out;
}

void AllComputers::watch(const QStringList& folders) {
    // The folders (files renamed into place, as Syncthing does) and their files (written in
    // place, as a network share may).
    QStringList wanted{sync::devicesFolder(m_syncFolder)};
    for (const QString& folder : folders) {
        wanted << folder;
        for (const QString& name : {sync::kDeviceFileName, ActivityFiles::dataFileName,
                                    ActivityFiles::hourlyDataFileName})
            if (fs::exists(folder + u'/' + name))
                wanted << folder + u'/' + name;
    }
    // Only the difference is applied. QFileSystemWatcher drops a file once it is removed or
    // replaced by a rename, so such a path is missing from this list and is added again below.
    const QStringList watched = m_watcher->directories() + m_watcher->files();
    for (const QString& f : watched)
        if (!wanted.contains(f))
            m_watcher->removePath(f);
    QStringList added;
    for (const QString& f : wanted)
        if (!watched.contains(f) && fs::exists(f))
            added << f;
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

void AllComputers::refresh() {
    m_lastReads = 0;
    const QString devices = sync::devicesFolder(m_syncFolder);
    const auto entries = fs::listEntries(devices);
    // A failed listing is not an empty one: returning here skips the erase loop below, which would
    // otherwise drop the computers already read. The flag limits the log to the first failure
    // until a listing succeeds again.
    if (!entries) {
        // Unmounted, not yet synced, removed: keep what was read.
        if (!std::exchange(m_toldVanished, true))
            logSyncProblem(QStringLiteral("the sync folder \"%1\" cannot be read; showing the "
                                          "other computers as last read")
                               .arg(devices));
        return;
    }
    m_toldVanished = false;
    bool changedAny = false;
    QStringList folders;
    QSet<QString> present;
    struct Pending {
        QString id;
        std::future<std::pair<std::optional<sync::DeviceActivity>, QString>> read;
    };
    std::vector<Pending> reads;
    for (const fs::DirEntry& e : *entries) {
        const QString id = QFileInfo(e.path).fileName();
        if (!sync::isDeviceId(id) || id == m_deviceId || !fs::isDirectory(e.path))
            continue;
        present.insert(id);
        folders << e.path;
        const QList<Signature> signature = signatureOf(e.path);
        // A folder seen for the first time gets an entry with an empty list, which never equals
        // the three signatures, so it is read. The reference is used only within this turn, since
        // a later insertion may move the hash's entries.
        Entry& entry = m_read[id];
        if (entry.files == signature)
            continue;
        // The signature was taken before the read, so a file that changes meanwhile differs at the
        // next refresh and is read again. A folder that fails to decode is not tried again until
        // its files change.
        entry.files = signature;
        // Each changed folder is read and decoded on a thread of its own (reading touches
        // nothing here); what was read is taken in below, on this thread.
        reads.push_back({id, std::async(std::launch::async, [path = e.path] {
                             QString error;
                             auto activity = sync::readDevice(path, &error);
                             return std::make_pair(std::move(activity), error);
                         })});
    }
    m_lastReads = int(reads.size());
    for (Pending& p : reads) {
        // get() waits for the thread, so m_read is written only here and no read outlives this
        // call.
        auto [activity, error] = p.read.get();
        if (activity) {
            m_read[p.id].activity = std::move(*activity);
            changedAny = true;
        } else {
            logSyncProblem(QStringLiteral("skipped a damaged computer folder: ") + error);
        }
    }
    for (auto it = m_read.begin(); it != m_read.end();) {
        if (!present.contains(it.key())) {
            // Dropping a computer that never decoded leaves the combined counts as they were, so
            // it alone does not cause a signal.
            changedAny = changedAny || it->activity.has_value();
            it = m_read.erase(it);
        } else {
            ++it;
        }
    }
    // Runs even when no counts changed, because replaced or newly arrived files still need their
    // watches.
    watch(folders);
    if (!changedAny)
        return;
    // Combined afresh from all entries instead of added to the old result, so reading a folder
    // twice cannot count it twice.
    QList<sync::DeviceActivity> read;
    for (const Entry& e : std::as_const(m_read))
        if (e.activity)
            read.append(*e.activity);
    m_others = sync::combine(std::move(read));
    Q_EMIT changed();
}

bool AllComputers::writeOwn() {
    // This write covers any pending request, so the timer is stopped.
    m_writeSoon->stop();
    const QString own = sync::deviceFolder(m_syncFolder, m_deviceId);
    // Another computer writing with this id (one made from the same disk image): this one
    // takes a new id, and the other keeps its folder.
    if (const auto bytes = fs::readWholeFile(own + u'/' + sync::kDeviceFileName)) {
        const auto info = sync::decodeDeviceInfo(*bytes);
        if (info && info->name != m_hostName) {
            const QString previous = std::exchange(m_deviceId, sync::newDeviceId());
            logSync(QStringLiteral("another computer (\"%1\") writes with this computer's id %2; "
                                   "this one is %3 from now on")
                        .arg(info->name, previous, m_deviceId));
            // Emitted before the counts are fetched and written, so listeners know the new id
            // before its folder is filled.
            Q_EMIT deviceIdChanged(m_deviceId);
        }
    }
    sync::DeviceActivity activity = m_own();
    // Filled in after the id check, so the record carries the id that is valid now, whatever the
    // callback put there.
    activity.info = {m_deviceId, m_hostName, QDateTime::currentDateTimeUtc()};
    QString error;
    if (!sync::writeDevice(m_syncFolder, activity, &error)) {
        logSyncProblem(QStringLiteral("cannot write this computer's counts to the sync "
                                      "folder: ") +
                       error);
        return false;
    }
    return true;
}

// A running timer is left alone, so the first request sets the deadline: with 30000 ms, requests
// at 0 and 20 s give one write at about 30 s. Restarting it would let steady counting postpone the
// write without end.
void AllComputers::scheduleWrite(int delayMs) {
    if (!m_writeSoon->isActive())
        m_writeSoon->start(delayMs);
}

bool AllComputers::forget(const QString& deviceId, QString* error) {
    if (!sync::isDeviceId(deviceId) || deviceId == m_deviceId) {
        if (error)
            *error = QStringLiteral("not another computer of this sync folder");
        return false;
    }
    const QString forgotten = sync::forgottenFolder(m_syncFolder);
    fs::makePath(forgotten);
    QString target = forgotten + u'/' + deviceId;
    // Forgotten before: keep both, the later one under a name of its own.
    if (fs::exists(target))
        target += QStringLiteral("-") +
                  QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!fs::renameNoClobber(sync::deviceFolder(m_syncFolder, deviceId), target, error))
        return false;
    logSync(QStringLiteral("forgot computer %1 (moved to %2)").arg(deviceId, target));
    // Refreshing directly updates the combined counts without waiting for the watcher's delay.
    refresh();
    return true;
}

} // namespace kelpling
