// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/AllComputers.h"

#include "base/FileSystem.h"
#include "base/Log.h"
#include "data/ActivityFiles.h"

#include <QCryptographicHash>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kelpling {
namespace sync {

namespace {
// What the tests set; never freed, as a thread left behind may still look at it at exit.
struct TestHooks {
    // Held only to copy or set the hooks, so a hook that blocks does not block the code that sets
    // the next one.
    std::mutex mutex;
    std::function<void()> beforeEachJob;
    // 0 leaves the class's own answerTimeoutMs in force. It is read once, in the AllComputers
    // constructor, so it has to be set before the object is made.
    int answerTimeoutMs = 0;
};
TestHooks& testHooks() {
    static auto* hooks = new TestHooks;
    return *hooks;
}
} // namespace

// One thread that runs the folder's jobs one after another. A job stuck on a hung share
// keeps it: at the end the thread is left to finish (or not) on its own, with everything it
// touches held by itself; nothing waits for it.
class Worker {
public:
    Worker() : m_state(std::make_shared<State>()) {
        // The thread captures the shared state and not `this`, so it can go on after the Worker is
        // destroyed.
        m_thread = std::thread([state = m_state] {
            for (;;) {
                std::function<void()> job;
                {
                    // `busy` is cleared and the queue looked at under one lock, so the destructor
                    // cannot catch the thread between two jobs and misjudge it as idle.
                    std::unique_lock lock(state->mutex);
                    state->busy = false;
                    state->wake.wait(lock, [&] { return state->stop || !state->jobs.empty(); });
                    // The queue is looked at before `stop` has any effect: jobs posted before the
                    // destructor ran are still done, and the thread ends only once none is left.
                    if (state->jobs.empty())
                        return;
                    // The job is moved out and run without the lock, so post() does not block
                    // while a job hangs.
                    job = std::move(state->jobs.front());
                    state->jobs.pop_front();
                    state->busy = true;
                }
                std::function<void()> before;
                {
                    std::lock_guard lock(testHooks().mutex);
                    before = testHooks().beforeEachJob;
                }
                if (before)
                    before();
                job();
            }
        });
    }
    ~Worker() {
        // Decides under the lock whether joining can be quick. With a job running or queued, a
        // join could last as long as the share hangs, so the thread is detached instead.
        std::unique_lock lock(m_state->mutex);
        m_state->stop = true;
        m_state->wake.notify_all();
        // An idle thread ends at once; a busy one finishes its jobs on its own.
        const bool idle = !m_state->busy && m_state->jobs.empty();
        // Must come before the join: the thread needs this mutex to wake up and see `stop`.
        lock.unlock();
        if (idle)
            m_thread.join();
        else
            m_thread.detach();
    }
    void post(std::function<void()> job) {
        std::lock_guard lock(m_state->mutex);
        m_state->jobs.push_back(std::move(job));
        m_state->wake.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stop = false;
        // True from taking a job until the thread comes back for the next. An empty queue alone
        // would not tell an idle thread from one stuck in its last job.
        bool busy = false;
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace sync

namespace {

void logSync(const QString& text) {
    logDebug(lcSync, QStringLiteral("🔵 [Sync] ") + text);
}
void logSyncProblem(const QString& text) {
    logWarning(lcSync, QStringLiteral("🔴 [Sync] ") + text);
}

// The order matters: a scan stamps the files in this order, and signatures are compared as whole
// lists. Another order would make known folders look changed.
const QStringList& deviceFileNames() {
    // Never freed: a thread left behind on a hung share may still read it at exit.
    static const auto* names = new QStringList{sync::kDeviceFileName, ActivityFiles::dataFileName,
                                               ActivityFiles::hourlyDataFileName};
    return *names;
}

// SHA-256 in hexadecimal. write() keeps it as `lastWrite` to recognise its own device file the
// next time.
QByteArray digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Outside text (a host name another computer wrote) for one log line.
QString shortened(const QString& text) {
    // Cuts to 64 UTF-16 units first, then replaces control and format characters with '?', so a
    // name cannot break the log line or reorder its text. A name of 70 units gives 64 and an
    // ellipsis.
    QString out = text.left(64);
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'?';
    return text.size() > 64 ? out + QStringLiteral("…") : out;
}

// Where the results of the folder's thread come in, on the thread the AllComputers lives
// on; kept alive by every result on its way.
class Mailbox : public QObject {
public:
    // Turns null when the AllComputers is destroyed, which is how deliver() knows that a late
    // result has nobody to go to.
    QPointer<AllComputers> owner;
};

// Joins two baselines: a day in both goes through sync::sum, a day in one is taken as it is. There
// is room for a single hourly record, so when the dates differ that of `b` replaces that of `a`;
// without one in `b`, that of `a` stays.
sync::Baseline added(sync::Baseline a, const sync::Baseline& b) {
    for (auto it = b.days.cbegin(); it != b.days.cend(); ++it) {
        const auto have = a.days.constFind(it.key());
        a.days.insert(it.key(), have == a.days.cend() ? *it : sync::sum(*have, *it));
    }
    if (b.hourly)
        a.hourly = a.hourly && a.hourly->date == b.hourly->date ? sync::sum(*a.hourly, *b.hourly)
                                                                : *b.hourly;
    return a;
}

} // namespace

// The meeting point of a blocked caller and the folder's thread. `finished` and `abandoned` are
// set under the mutex and exclude each other, so a result is applied either by wait() or through
// the mailbox, not twice.
struct AllComputers::Waiter {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    Apply apply;
};

// The folder's thread's own copy of the identity. After the constructor has filled it only jobs
// touch it, and they run one at a time, so it needs no lock; applyWrite() copies the identity back
// to m_identity.
struct AllComputers::WriterState {
    QString syncFolder;
    Identity identity;
};

// The write waiting on the folder's thread: one at most; a later write only brings it the
// later counts.
struct AllComputers::PendingWrite {
    std::mutex mutex;
    // True from posting the job until the job takes the counts. While it is true, writeOwn()
    // replaces the fields here and posts nothing.
    bool queued = false;
    sync::DeviceActivity own;
    QDateTime now;
    std::shared_ptr<Waiter> waiter;
};

struct AllComputers::ScanResult {
    bool listed = false;
    QString listError;
    // The device ids found in the listing, those that cannot be opened included. applyScan() drops
    // the computers that are not in it, so an unreadable folder does not count as a removed one.
    QSet<QString> present;
    QStringList watchPaths;
    struct Read {
        QString id;
        Signature files;
        std::optional<sync::DeviceActivity> activity;
        QString error;
        QString warning;
    };
    // Only folders that are new or whose signature changed since the last read; an unchanged
    // folder is in `present` alone.
    QList<Read> reads;
};

struct AllComputers::WriteResult {
    bool ok = false;
    QString error;
    QByteArray lastWrite;
    QString previousId; // set when this computer took a new id
    // The identity as it stands after the write, with any new id, baseline and digest; it replaces
    // m_identity as a whole.
    Identity identity;
    // The name found in this computer's own device file when it differs from the current host
    // name, else empty.
    QString renamedFrom;
};

AllComputers::AllComputers(QString syncFolder, Identity identity,
                           std::function<sync::DeviceActivity()> own, QObject* parent)
    : QObject(parent), m_syncFolder(std::move(syncFolder)), m_identity(std::move(identity)),
      m_own(std::move(own)), m_writer(std::make_shared<WriterState>()),
      m_pendingWrite(std::make_shared<PendingWrite>()), m_worker(std::make_shared<sync::Worker>()) {
    // Has to happen before the identity is copied to m_writer: write() compares the token in the
    // device file with that copy, and both copies must hold the same one.
    if (!sync::isWriterToken(m_identity.writerToken))
        m_identity.writerToken = sync::newWriterToken();
    m_writer->syncFolder = m_syncFolder;
    m_writer->identity = m_identity;
    auto* mailbox = new Mailbox;
    mailbox->owner = this;
    // The last reference may be dropped on the folder's thread, when a finished job is destroyed
    // there. A QObject must not be deleted from a foreign thread, so in that case the deletion is
    // handed to its own thread.
    m_mailbox = std::shared_ptr<QObject>(mailbox, [](QObject* m) {
        if (QThread::currentThread() == m->thread())
            delete m;
        else
            m->deleteLater();
    });
    m_watcher = new QFileSystemWatcher(this);
    // A sync engine writes several files of a folder in a row: read once they are in.
    m_refreshSoon = new QTimer(this);
    m_refreshSoon->setSingleShot(true);
    connect(m_refreshSoon, &QTimer::timeout, this, &AllComputers::refresh);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &AllComputers::changeSeen);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &AllComputers::changeSeen);
    m_writeSoon = new QTimer(this);
    m_writeSoon->setSingleShot(true);
    // Whole-second accuracy, which lets the system group this wake-up with others.
    m_writeSoon->setTimerType(Qt::VeryCoarseTimer);
    // In the background: nothing waits for a scheduled write.
    connect(m_writeSoon, &QTimer::timeout, this, [this] { writeOwn(0); });
    int answerMs = answerTimeoutMs;
    {
        std::lock_guard lock(sync::testHooks().mutex);
        if (sync::testHooks().answerTimeoutMs > 0)
            answerMs = sync::testHooks().answerTimeoutMs;
    }
    m_scanTimeout = new QTimer(this);
    m_scanTimeout->setSingleShot(true);
    m_scanTimeout->setInterval(answerMs);
    // Running out of time cancels nothing: the scan stays on its thread and its result is still
    // applied when it comes. Until then m_readHangs keeps writeOwn() from waiting behind it.
    connect(m_scanTimeout, &QTimer::timeout, this, [this] {
        if (m_scansRunning == 0 || m_readHangs)
            return;
        logSyncProblem(QStringLiteral("the sync folder \"%1\" does not answer within %2 s; "
                                      "showing the other computers as last read")
                           .arg(m_syncFolder)
                           .arg(m_scanTimeout->interval() / 1000.0));
        m_readHangs = true;
        setReadProblem(QStringLiteral("\"%1\" does not answer").arg(m_syncFolder));
    });
    m_writeTimeout = new QTimer(this);
    m_writeTimeout->setSingleShot(true);
    m_writeTimeout->setInterval(answerMs);
    // tellWriteHangs() does nothing when the hang has already been told, for example by a
    // writeOwn() that timed out first.
    connect(m_writeTimeout, &QTimer::timeout, this, [this] {
        if (m_writesRunning > 0)
            tellWriteHangs();
    });
}

// Starts with a fresh writer token. If a device file with another token already stands under this
// id, the first write takes it for another computer's and moves on to a new id.
AllComputers::AllComputers(QString syncFolder, QString deviceId, QString hostName,
                           std::function<sync::DeviceActivity()> own, QObject* parent)
    : AllComputers(
          std::move(syncFolder),
          Identity{std::move(deviceId), sync::newWriterToken(), std::move(hostName), {}, {}},
          std::move(own), parent) {}

// Does not wait for a hung share: ~Worker leaves a busy thread to itself, and the jobs hold the
// state, the pending write and the mailbox by shared pointers instead of reaching into this
// object.
AllComputers::~AllComputers() = default;

// The hook is shared by all workers of the process and is looked up before each job, so it also
// applies to jobs already queued.
void AllComputers::setBeforeEachJobForTests(std::function<void()> job) {
    std::lock_guard lock(sync::testHooks().mutex);
    sync::testHooks().beforeEachJob = std::move(job);
}

void AllComputers::setAnswerTimeoutForTests(int ms) {
    std::lock_guard lock(sync::testHooks().mutex);
    sync::testHooks().answerTimeoutMs = ms;
}

// Runs on the folder's thread and hands over a result in one of two ways: to a caller still
// blocked in wait(), or, with no waiter or one that gave up, as a queued call to the owner's
// thread.
void AllComputers::deliver(Apply apply, const std::shared_ptr<Waiter>& waiter,
                           const std::shared_ptr<QObject>& mailbox) {
    if (waiter) {
        std::lock_guard lock(waiter->mutex);
        // Checked under the lock in which wait() sets it: either the caller sees `finished`, or
        // this sees `abandoned`, and the result is not lost between the two.
        if (!waiter->abandoned) {
            waiter->apply = std::move(apply);
            waiter->finished = true;
            waiter->done.notify_all();
            return;
        }
    }
    // A queued call runs on the mailbox's thread, so the result comes in once that thread's event
    // loop turns. The lambda holds the mailbox, which therefore outlives the call.
    QMetaObject::invokeMethod(
        mailbox.get(),
        [mailbox, apply = std::move(apply)] {
            if (auto* owner = static_cast<Mailbox*>(mailbox.get())->owner.data())
                apply(*owner);
        },
        Qt::QueuedConnection);
}

// `work` runs on the folder's thread and must not touch this object; what it has to change here
// goes into the Apply it returns, which runs on the owner's thread.
void AllComputers::run(std::function<Apply()> work, const std::shared_ptr<Waiter>& waiter) {
    m_worker->post([work = std::move(work), waiter, mailbox = m_mailbox] {
        deliver(work(), waiter, mailbox);
    });
}

// Call it on the thread the object lives on, as the result is applied right here. The timeout also
// covers the jobs queued ahead of the awaited one.
bool AllComputers::wait(const std::shared_ptr<Waiter>& waiter, int timeoutMs) {
    Apply apply;
    {
        std::unique_lock lock(waiter->mutex);
        if (!waiter->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return waiter->finished; })) {
            // From now on deliver() sends the result through the mailbox, so a late answer is
            // still applied.
            waiter->abandoned = true;
            return false;
        }
        apply = std::move(waiter->apply);
    }
    // Called after the lock is released, since the result may emit signals and start further
    // scans.
    apply(*this);
    return true;
}

void AllComputers::changeSeen() {
    // 300 ms after the last change, but never later than maxReadDelayMs after the first one
    // not yet read: a folder that keeps changing cannot hold the others back.
    if (!m_refreshSoon->isActive()) {
        m_pendingSince.start();
        m_refreshSoon->start(readDelayMs);
        return;
    }
    // The time left before the limit, held between 0 and readDelayMs. With 100 ms left the timer
    // restarts with 100 and not the full delay; past the limit it gets 0 and fires at the next
    // turn of the event loop.
    const qint64 left = maxReadDelayMs - m_pendingSince.elapsed();
    m_refreshSoon->start(int(std::clamp<qint64>(left, 0, readDelayMs)));
}

// Calls made while a scan runs collapse into one further scan, which applyScan() starts when the
// running ones are done.
void AllComputers::refresh() {
    if (m_scansRunning > 0) {
        m_scanAgain = true;
        return;
    }
    startScan(nullptr);
}

// Queues a scan of its own even while another runs, since the running one may have passed a folder
// before it changed. This is how m_scansRunning can exceed 1. After a timeout the scan still ends
// and is applied later.
bool AllComputers::refreshNow(int timeoutMs) {
    auto waiter = std::make_shared<Waiter>();
    startScan(waiter);
    if (wait(waiter, timeoutMs))
        return true;
    logSyncProblem(QStringLiteral("reading the sync folder \"%1\" did not end within %2 ms")
                       .arg(m_syncFolder)
                       .arg(timeoutMs));
    return false;
}

void AllComputers::startScan(const std::shared_ptr<Waiter>& waiter) {
    // This scan sees the changes the timer was waiting for.
    m_refreshSoon->stop();
    // The timer starts for the first scan only; restarting it for each further one would keep
    // putting off the report of a hang.
    if (m_scansRunning++ == 0)
        m_scanTimeout->start();
    // m_read belongs to the owner's thread, so the job gets a copy of the signatures to compare
    // with.
    QHash<QString, Signature> known;
    for (auto it = m_read.cbegin(); it != m_read.cend(); ++it)
        known.insert(it.key(), it->files);
    run(
        [state = m_writer, known] {
            ScanResult r;
            const QString& syncFolder = state->syncFolder;
            QString error;
            std::optional<fs::Folder> devices = fs::Folder::open(syncFolder, &error);
            if (devices)
                devices = devices->sub(QStringLiteral("Kelpling"), false, &error);
            if (devices)
                devices = devices->sub(QStringLiteral("devices"), false, &error);
            const auto names = devices ? devices->names(&error) : std::nullopt;
            if (!names) {
                r.listError = error;
                return Apply([r](AllComputers& self) { self.applyScan(r); });
            }
            r.listed = true;
            r.watchPaths << devices->path();
            // A computer in a time zone further east can already be in the next calendar day, so
            // the latest day handed to readDevice is tomorrow's.
            const QDate latest = QDate::currentDate().addDays(1);
            for (const QString& id : *names) {
                // Skips names that are not device ids and this computer's own folder, whose counts
                // must not come in a second time as another computer's.
                if (!sync::isDeviceId(id) || id == state->identity.deviceId)
                    continue;
                QString why;
                const auto folder = devices->sub(id, false, &why);
                r.present.insert(id);
                if (!folder) {
                    // A link or no folder: told once, read again only once it changes.
                    if (!known.contains(id) || !known.value(id).isEmpty())
                        r.reads.append({id, {}, std::nullopt, why, {}});
                    continue;
                }
                r.watchPaths << folder->path();
                // One stamp per file name, empty for an absent file, so a file that appears or
                // vanishes changes the signature too. The stamps are taken before the contents are
                // read: a file changed in between differs at the next scan and is read again.
                Signature files;
                for (const QString& name : deviceFileNames()) {
                    files.append(folder->stamp(name));
                    if (files.last())
                        r.watchPaths << folder->path() + u'/' + name;
                }
                if (known.value(id) == files && known.contains(id))
                    continue;
                r.reads.append({id, files, {}, {}, {}});
            }
            // The changed folders are read and decoded side by side, a few at a time (they
            // share only the open devices folder).
            std::atomic<qsizetype> next = 0;
            // The atomic counter gives each index to one thread, so no two threads write the same
            // Read. The list itself must not grow or shrink while they run.
            const auto readOn = [&] {
                for (qsizetype i = next++; i < r.reads.size(); i = next++) {
                    ScanResult::Read& read = r.reads[i];
                    // A folder that could not be opened already carries its reason and is not
                    // tried again.
                    if (read.error.isEmpty())
                        read.activity =
                            sync::readDevice(*devices, read.id, latest, &read.error, &read.warning);
                }
            };
            std::vector<std::future<void>> reading;
            // Starts at 1 because this thread reads as well: three changed folders need two
            // helpers if maxReadsAtOnce allows, and one or none needs no helper.
            for (qsizetype i = 1; i < std::min<qsizetype>(r.reads.size(), maxReadsAtOnce); ++i)
                reading.push_back(std::async(std::launch::async, readOn));
            readOn();
            // The helpers use local variables by reference, so all of them must end before the
            // result is handed on.
            for (std::future<void>& f : reading)
                f.get();
            return Apply([r](AllComputers& self) { self.applyScan(r); });
        },
        waiter);
}

void AllComputers::applyScan(const ScanResult& r) {
    if (--m_scansRunning == 0)
        m_scanTimeout->stop();
    else
        m_scanTimeout->start(); // the next one has its own time to answer
    // Any answer ends the hang, even one saying that the folder cannot be listed.
    m_readHangs = false;
    m_lastReads = int(r.reads.size());
    if (!r.listed) {
        // Unmounted, not yet synced, removed: keep what was read.
        if (m_readProblem.isEmpty())
            logSyncProblem(QStringLiteral("the sync folder cannot be read (%1); showing the "
                                          "other computers as last read")
                               .arg(r.listError));
        setReadProblem(r.listError);
    } else {
        setReadProblem({});
        bool changedAny = false;
        for (const ScanResult::Read& read : r.reads) {
            // Creates the entry for a new computer, also when its read failed, so the signature is
            // remembered and the damaged folder is not read again until it changes.
            Entry& entry = m_read[read.id];
            entry.files = read.files;
            if (!read.warning.isEmpty() && read.warning != entry.warning)
                logSyncProblem(read.warning);
            // Stored even when empty: a warning that went away and comes back is logged again.
            entry.warning = read.warning;
            // A failed read leaves entry.activity alone, so the computer's last good counts stay
            // in the totals.
            if (read.activity) {
                entry.activity = read.activity;
                entry.error.clear();
                changedAny = true;
            } else if (read.error != entry.error) {
                // Told once while it stays so, however often its files change.
                logSyncProblem(QStringLiteral("skipped a damaged computer folder: ") + read.error);
                entry.error = read.error;
            }
        }
        for (auto it = m_read.begin(); it != m_read.end();) {
            if (!r.present.contains(it.key())) {
                // Removing a computer that never gave any counts does not alter the totals, so it
                // alone does not cause a signal.
                changedAny = changedAny || it->activity.has_value();
                it = m_read.erase(it);
            } else {
                ++it;
            }
        }
        // Only after a successful listing; when the folder cannot be read, the existing watches
        // stay.
        watch(r.watchPaths);
        if (changedAny) {
            QList<sync::DeviceActivity> read;
            for (const Entry& e : std::as_const(m_read))
                if (e.activity)
                    read.append(*e.activity);
            // Combined afresh from the entries, not adjusted, so the counts of a removed computer
            // drop out. The signal comes after it, so receivers see the new totals.
            m_others = sync::combine(std::move(read));
            Q_EMIT changed();
        }
    }
    // The flag is taken back only when no scan is left; while one is still running it stays set
    // for the last to find.
    if (m_scansRunning == 0 && std::exchange(m_scanAgain, false))
        refresh();
}

void AllComputers::watch(const QStringList& wanted) {
    // The folders (files renamed into place, as Syncthing does) and their files (written in
    // place, as a network share may), as the last read found them.
    const QStringList watched = m_watcher->directories() + m_watcher->files();
    for (const QString& f : watched)
        if (!wanted.contains(f))
            m_watcher->removePath(f);
    // QFileSystemWatcher stops watching a file that is removed or renamed over, so a replaced file
    // is missing from `watched` and is added again here.
    QStringList added;
    for (const QString& f : wanted)
        if (!watched.contains(f))
            added << f;
    // addPaths() prints a warning when given an empty list.
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

// With a timeout of 0 or less it only queues the write, and true means no more than that. With a
// positive timeout it answers whether the write succeeded in time, or false at once behind a hang.
bool AllComputers::writeOwn(int timeoutMs) {
    m_writeSoon->stop();
    // Behind a read or write that does not answer, waiting is no use: the write queued behind
    // it takes these counts.
    const bool behindAHang = (m_writeHangs || m_readHangs) && timeoutMs > 0;
    auto waiter = timeoutMs > 0 && !behindAHang ? std::make_shared<Waiter>() : nullptr;
    bool post = false;
    {
        std::lock_guard lock(m_pendingWrite->mutex);
        // Called on this thread with the mutex held, so the function must not call writeOwn()
        // itself: the mutex is not recursive.
        m_pendingWrite->own = m_own();
        m_pendingWrite->now = QDateTime::currentDateTimeUtc();
        // May replace the waiter of an earlier call, which has given up by then, as wait() blocks
        // this thread until it has a result or times out.
        m_pendingWrite->waiter = waiter;
        post = !std::exchange(m_pendingWrite->queued, true);
    }
    if (post) {
        if (m_writesRunning++ == 0)
            m_writeTimeout->start();
        // Posted directly and not through run(), because the waiter is known only when the job
        // starts: a later writeOwn() may have replaced it.
        m_worker->post([state = m_writer, pending = m_pendingWrite, mailbox = m_mailbox] {
            sync::DeviceActivity own;
            QDateTime now;
            std::shared_ptr<Waiter> waiter;
            {
                std::lock_guard lock(pending->mutex);
                own = std::move(pending->own);
                now = pending->now;
                waiter = std::move(pending->waiter);
                // Cleared under the same lock that takes the counts: a writeOwn() before this
                // point is covered by this job, and one after it posts a job of its own, so no
                // counts are left behind.
                pending->queued = false;
            }
            // Writes without holding the mutex, so writeOwn() can leave newer counts while the
            // share is slow.
            deliver(write(*state, own, now), waiter, mailbox);
        });
    }
    if (!waiter)
        return !behindAHang;
    if (!wait(waiter, timeoutMs)) {
        logSyncProblem(QStringLiteral("writing this computer's counts to the sync folder \"%1\" "
                                      "did not end within %2 ms")
                           .arg(m_syncFolder)
                           .arg(timeoutMs));
        tellWriteHangs();
        return false;
    }
    // wait() has already run applyWrite() on this thread, so this is the outcome of the write just
    // waited for.
    return m_lastWriteOk;
}

void AllComputers::tellWriteHangs() {
    if (m_writeHangs)
        return;
    m_writeHangs = true;
    logSyncProblem(QStringLiteral("the sync folder \"%1\" does not answer a write; this "
                                  "computer's counts are written once it does")
                       .arg(m_syncFolder));
    setWriteProblem(QStringLiteral("\"%1\" does not answer").arg(m_syncFolder));
}

// Runs on the folder's thread. First checks whether the folder under this id is still this
// computer's, taking a new id if not, then writes the counts less the baseline. `me` refers into
// the lasting state, so the next write starts from what this one leaves.
AllComputers::Apply AllComputers::write(WriterState& state, const sync::DeviceActivity& own,
                                        const QDateTime& now) {
    WriteResult r;
    Identity& me = state.identity;
    const QString& syncFolder = state.syncFolder;
    // Whose is this computer's folder now?
    std::optional<fs::Folder> devices = fs::Folder::open(syncFolder);
    if (devices)
        devices = devices->sub(QStringLiteral("Kelpling"), false);
    if (devices)
        devices = devices->sub(QStringLiteral("devices"), false);
    const auto folder = devices ? devices->sub(me.deviceId, false) : std::nullopt;
    const auto bytes =
        folder ? folder->read(sync::kDeviceFileName, sync::maxDeviceFileBytes) : std::nullopt;
    // Without a device file that can be read and decoded there is nothing to compare, and the
    // write goes on under the current id.
    if (const auto info = bytes ? sync::decodeDeviceInfo(*bytes) : std::nullopt) {
        // Two signs of another writer: a different token, or, for a copy that shares the token,
        // contents other than those last written here. A file without a token, or no remembered
        // digest, does not count as a sign.
        const bool otherWriter = !info->writer.isEmpty() && info->writer != me.writerToken;
        const bool notOurLast = !me.lastWrite.isEmpty() && digest(*bytes) != me.lastWrite;
        if (otherWriter || notOurLast) {
            // A copy of this home writes there: that folder stays the copy's, and this
            // computer goes on under a new id from what it counts beyond what that folder
            // already holds.
            const auto original =
                sync::readDevice(*devices, me.deviceId, QDate::currentDate().addDays(1));
            // What this computer would have written under the old id. If it counted 1000
            // keystrokes on a day with a baseline of 200, the share is 800; if baselineAtSplit
            // then gives 700 of these to the old folder, the baseline grows to 900 and 100 go to
            // the new one.
            sync::DeviceActivity share = own;
            share.history = sync::lessBaseline(own.history, me.baseline);
            if (own.hourly)
                share.hourly = sync::lessBaseline(*own.hourly, me.baseline);
            me.baseline = added(me.baseline, sync::baselineAtSplit(share, original));
            // Only after the old folder has been read, which needs the old id.
            r.previousId = std::exchange(me.deviceId, sync::newDeviceId());
            // The digest belongs to the file in the old folder; the new folder has none yet.
            me.lastWrite.clear();
        } else if (info->name != me.hostName) {
            r.renamedFrom = info->name;
        }
    }
    sync::DeviceActivity written;
    written.info = {me.deviceId, me.hostName, now, me.writerToken};
    // Uses the baseline after a possible split, so counts left with the old folder are not written
    // again under the new id.
    written.history = sync::lessBaseline(own.history, me.baseline);
    if (own.hourly)
        written.hourly = sync::lessBaseline(*own.hourly, me.baseline);
    QByteArray deviceFile;
    r.ok = sync::writeDevice(syncFolder, written, &r.error, &deviceFile);
    // Does not depend on r.ok: if a device file came back although the write failed, the next
    // write must still recognise it as its own.
    if (!deviceFile.isEmpty())
        me.lastWrite = digest(deviceFile);
    r.identity = me;
    return [r](AllComputers& self) {
        self.applyWrite(r);
    };
}

void AllComputers::applyWrite(const WriteResult& r) {
    if (--m_writesRunning == 0)
        m_writeTimeout->stop();
    else
        m_writeTimeout->start(); // the next one has its own time to answer
    m_writeHangs = false;
    const bool newId = !r.previousId.isEmpty();
    // Compared before m_identity is replaced in the next step; afterwards the two would be equal.
    const bool newDigest = r.identity.lastWrite != m_identity.lastWrite;
    m_identity = r.identity;
    if (newId) {
        logSyncProblem(QStringLiteral("this computer's folder %1 in the sync folder is written by "
                                      "another computer too (a copy of this home?); it stays "
                                      "that computer's, and this one writes %2 from now on, "
                                      "counting only what is not in %1 already")
                           .arg(r.previousId, m_identity.deviceId));
        // The old folder is another computer's now: read it as one.
        m_read.remove(r.previousId);
        // If a scan is already running this only asks for another, which then leaves out the new
        // id and reads the old one.
        refresh();
        Q_EMIT deviceIdChanged(m_identity.deviceId);
    }
    // A failed write can leave the old name in the file and find it again each time; m_toldRename
    // keeps the message from repeating.
    if (!r.renamedFrom.isEmpty() && r.renamedFrom != m_toldRename) {
        m_toldRename = r.renamedFrom;
        logSyncProblem(QStringLiteral("this computer was \"%1\" and is \"%2\" now; it keeps its "
                                      "folder %3 in the sync folder")
                           .arg(shortened(r.renamedFrom), shortened(m_identity.hostName),
                                m_identity.deviceId));
    }
    // A new digest counts as well: an identity kept across runs with an outdated `lastWrite` would
    // make write() take this computer's own file for another's and change the id.
    if (newId || newDigest)
        Q_EMIT identityChanged();
    m_lastWriteOk = r.ok;
    if (!r.ok)
        logSyncProblem(QStringLiteral("cannot write this computer's counts to the sync "
                                      "folder: ") +
                       r.error);
    // A success passes an empty text, which also clears the message that the folder does not
    // answer.
    setWriteProblem(r.ok ? QString() : r.error);
}

void AllComputers::scheduleWrite(int delayMs) {
    // A running timer is not restarted, so the first request sets the time and steady activity
    // cannot keep putting the write off.
    if (!m_writeSoon->isActive())
        m_writeSoon->start(delayMs);
}

// Moves the computer's folder to "forgotten" instead of deleting it. `done` gets an empty text on
// success, else the reason; it is called at once for a refused id, otherwise later on the owner's
// thread, and not at all if this object is gone by then.
void AllComputers::forget(const QString& deviceId, std::function<void(const QString&)> done) {
    if (!sync::isDeviceId(deviceId) || deviceId == m_identity.deviceId) {
        done(QStringLiteral("not another computer of this sync folder"));
        return;
    }
    // Goes through the same queue as the scans and writes, so the folder is not moved while one of
    // them is at work.
    run(
        [state = m_writer, deviceId, done = std::move(done)] {
            QString error;
            std::optional<fs::Folder> kelpling = fs::Folder::open(state->syncFolder, &error);
            if (kelpling)
                kelpling = kelpling->sub(QStringLiteral("Kelpling"), false, &error);
            const auto forgotten =
                kelpling ? kelpling->sub(QStringLiteral("forgotten"), true, &error) : std::nullopt;
            QString target;
            bool ok = false;
            if (forgotten) {
                target = forgotten->path() + u'/' + deviceId;
                // Forgotten before: keep both, the later one under a name of its own.
                if (fs::exists(target))
                    target += QStringLiteral("-") + QDateTime::currentDateTimeUtc().toString(
                                                        QStringLiteral("yyyyMMdd-HHmmss"));
                ok = fs::renameNoClobber(sync::deviceFolder(state->syncFolder, deviceId), target,
                                         &error);
            }
            return Apply([ok, error, target, deviceId, done](AllComputers& self) {
                if (ok) {
                    logSync(
                        QStringLiteral("forgot computer %1 (moved to %2)").arg(deviceId, target));
                    // The new scan finds the folder gone from the listing and takes its counts out
                    // of the totals.
                    self.refresh();
                }
                done(ok ? QString() : error);
            });
        },
        nullptr);
}

// Kept apart from the write problem, so a successful write does not hide that the folder cannot be
// read. The signal is sent only when the text changes, not at each failed scan.
void AllComputers::setReadProblem(const QString& problem) {
    if (problem == m_readProblem)
        return;
    m_readProblem = problem;
    Q_EMIT problemChanged();
}

void AllComputers::setWriteProblem(const QString& problem) {
    if (problem == m_writeProblem)
        return;
    m_writeProblem = problem;
    Q_EMIT problemChanged();
}

} // namespace kelpling
