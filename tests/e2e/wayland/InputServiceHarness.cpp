// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "InputServiceHarness.h"

#include "support/XvfbDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace kelpling::test {
namespace {

qint64 monotonicMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

// The initialiser reads m_dir, which works because the class declares m_dir before m_socketPath;
// swapping the two fields would break it.
InputServiceUnderTest::InputServiceUnderTest(const QStringList& devices,
                                             std::optional<uid_t> allowUid, const QString& path,
                                             const QString& fixtures, const Extra& extra)
    : m_socketPath(path.isEmpty() ? m_dir.path() + QStringLiteral("/inputd.sock") : path) {
    start(devices, allowUid, fixtures, extra);
}

InputServiceUnderTest::InputServiceUnderTest(WaitForGo, const QStringList& devices,
                                             std::optional<uid_t> allowUid, const QString& path,
                                             const QString& fixtures, const Extra& extra)
    : m_socketPath(path.isEmpty() ? m_dir.path() + QStringLiteral("/inputd.sock") : path) {
    // The action goes in front of the devices' own, so it is the first one the bed reads.
    start(QStringList{QStringLiteral("wait-for-go")} + devices, allowUid, fixtures, extra);
}

void InputServiceUnderTest::go() {
    // processId() is 0 for a process that is not running, and kill with 0 would send SIGUSR1 to
    // the test's own process group. The signal goes to the device bed, not to the service.
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), SIGUSR1);
}

void InputServiceUnderTest::start(const QStringList& devices, std::optional<uid_t> allowUid,
                                  const QString& fixtures, const Extra& extra) {
    // Clients of other users reach the socket too (the service decides whom it answers).
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
    if (::geteuid() != 0) {
        m_skip = QStringLiteral("the device bed needs root (a mount namespace of its own)");
        return;
    }
    // The bed's arguments are the fixtures folder, its actions, "--", and then the service's
    // command line with any prefix in front of it. With a prefix the service is started through
    // that command, so the prefix has to be complete with its own options.
    QStringList arguments{fixtures.isEmpty() ? QStringLiteral(KELPLING_INPUT_FIXTURES) : fixtures};
    arguments << devices << QStringLiteral("--") << extra.prefix << QStringLiteral(KELPLING_INPUTD)
              << QStringLiteral("--listen") << socketPath();
    if (allowUid)
        arguments << QStringLiteral("--allow-uid") << QString::number(*allowUid);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libumockdev-preload.so.0"));
    env.insert(QStringLiteral("KELPLING_FSTAT_SHIM"), QStringLiteral(KELPLING_FSTAT_SHIM));
    // Only the first '=' splits a pair: DBUS_SYSTEM_BUS_ADDRESS=unix:path=/x/bus keeps
    // "unix:path=/x/bus" as its value. These pairs come last and so replace inherited ones and the
    // two set above.
    for (const QString& pair : extra.environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    m_process.setProcessEnvironment(env);
    // Standard error is merged in, so output() and the skip reason in waitListening() carry error
    // messages too.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(KELPLING_DEVICEBED), arguments);
    if (!m_process.waitForStarted(10000))
        m_skip = QStringLiteral("the device bed did not start");
}

InputServiceUnderTest::~InputServiceUnderTest() {
    // Also the case when start() gave up before launching anything.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // the bed ends; the service with it (SIGTERM to the group below)
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool InputServiceUnderTest::waitListening(int timeoutMs) {
    // The wait also ends when the bed does, so a failed start is reported at once and not after
    // the whole timeout. A file already at the socket's path counts as listening, so a caller who
    // names a path must begin without one there.
    const bool up = waitUntil(
        [this] { return QFile::exists(socketPath()) || m_process.state() == QProcess::NotRunning; },
        timeoutMs);
    // Exit code 77 becomes a reason to skip; after any other early end the result is false and
    // m_skip stays as it was. readAll() takes the text away, so output() will not return it again.
    if (up && m_process.state() == QProcess::NotRunning && m_process.exitCode() == 77)
        m_skip = QStringLiteral("the device bed cannot make devices here: ") +
                 QString::fromLocal8Bit(m_process.readAll());
    // Looked at once more because the wait is also satisfied by a bed that has ended.
    return up && QFile::exists(socketPath());
}

qint64 InputServiceUnderTest::servicePid() const {
    // The kernel lists the child processes of the bed's main thread here, separated by spaces:
    // "4711 4712" gives 4711. An empty list turns into 0 as well, so a caller may have to ask
    // again shortly after the start.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(m_process.processId()));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return children.readAll().trimmed().split(' ').value(0).toLongLong();
}

QByteArray InputServiceUnderTest::output() {
    // Waits at most 200 ms for something new, then returns all the text gathered over the calls so
    // far, not just the latest piece.
    m_process.waitForReadyRead(200);
    m_output += m_process.readAll();
    return m_output;
}

FakeLogind::FakeLogind() {
    if (::geteuid() != 0) {
        m_skip = QStringLiteral("placing a process into a session's cgroup needs root");
        return;
    }
    for (const char* folder : {"sessions", "users", "seats"})
        QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
    // Where systemd's tools look for a process's session: the unified hierarchy and the
    // named systemd one, whichever this machine mounts.
    for (const char* root : {"/sys/fs/cgroup/unified", "/sys/fs/cgroup/systemd"})
        if (QFileInfo::exists(QString::fromLatin1(root) + QStringLiteral("/cgroup.procs")))
            m_hierarchies << QString::fromLatin1(root);
    // Tried only when neither folder above is there: a machine with the unified hierarchy alone
    // mounts it at /sys/fs/cgroup itself.
    if (m_hierarchies.isEmpty() && QFileInfo::exists(QStringLiteral("/sys/fs/cgroup/cgroup.procs")))
        m_hierarchies << QStringLiteral("/sys/fs/cgroup");
    if (m_hierarchies.isEmpty()) {
        m_skip = QStringLiteral("no cgroup hierarchy to place a process in");
        return;
    }
    const QString dbus = findProgram(QStringLiteral("dbus-daemon"));
    if (dbus.isEmpty()) {
        m_skip = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    QFile config(m_dir.path() + QStringLiteral("/bus.conf"));
    config.open(QIODevice::WriteOnly);
    // dbus-daemon refuses what no policy rule allows on a bus set up like this, so connecting,
    // owning names and each kind of message are allowed one by one.
    config.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
        "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>"
        "<type>system</type><listen>unix:path=" +
        QFile::encodeName(m_dir.path()) +
        "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
        "<allow user=\"*\"/><allow own=\"*\"/><allow send_type=\"method_call\"/>"
        "<allow send_type=\"signal\"/><allow send_type=\"method_return\"/>"
        "<allow send_type=\"error\"/><allow receive_type=\"method_call\"/>"
        "<allow receive_type=\"signal\"/><allow receive_type=\"method_return\"/>"
        "<allow receive_type=\"error\"/></policy></busconfig>\n");
    config.close();
    // With --nofork the daemon stays the process that m_bus started, which is the one the
    // destructor ends.
    m_bus.start(dbus, {QStringLiteral("--config-file=") + config.fileName(),
                       QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
    if (!waitUntil([this] { return QFileInfo::exists(m_dir.path() + QStringLiteral("/bus")); },
                   10000)) {
        m_skip = QStringLiteral("the test's bus did not start");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : environment())
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    m_logind.setProcessEnvironment(env);
    m_logind.start(QStringLiteral(KELPLING_FAKE_LOGIND), {});
    if (!m_logind.waitForReadyRead(10000) || !m_logind.readLine().startsWith("ready"))
        m_skip = QStringLiteral("the stand-in for logind did not start: ") +
                 QString::fromLocal8Bit(m_logind.readAllStandardError());
}

FakeLogind::~FakeLogind() {
    // This process has to be out first, since a cgroup that still holds a process cannot be
    // removed. The folders then go in reverse order of making, children before parents, because
    // rmdir takes only a cgroup without children.
    leave();
    for (auto it = m_made.crbegin(); it != m_made.crend(); ++it)
        QDir().rmdir(*it);
    for (QProcess* p : {&m_logind, &m_bus}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

QString FakeLogind::bedAction() const {
    return QStringLiteral("run-systemd=") + m_dir.path();
}

QStringList FakeLogind::environment() const {
    return {QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=unix:path=") + m_dir.path() +
            QStringLiteral("/bus")};
}

bool FakeLogind::setSession(const QString& id, const Session& session) {
    const QString file = m_dir.path() + QStringLiteral("/sessions/") + id;
    // Written beside the real file and renamed over it, so a reader finds either the old session
    // or the new one, never half of one. Both names are in one folder because rename does not
    // cross file systems.
    QFile temp(file + QStringLiteral(".tmp"));
    if (!temp.open(QIODevice::WriteOnly))
        return false;
    // For uid 1000 this gives UID=1000 and USER=u1000. ACTIVE and STATE change together: 1 with
    // "active", 0 with "online".
    temp.write(QStringLiteral("UID=%1\nUSER=u%1\nACTIVE=%2\nIS_DISPLAY=1\nSTATE=%3\nREMOTE=%4\n"
                              "TYPE=wayland\nCLASS=user\n")
                   .arg(session.uid)
                   .arg(session.active ? 1 : 0)
                   .arg(session.active ? QStringLiteral("active") : QStringLiteral("online"))
                   .arg(session.remote ? 1 : 0)
                   .toUtf8());
    // A session with an empty seat gets no SEAT line at all.
    if (!session.seat.isEmpty())
        temp.write("SEAT=" + session.seat.toUtf8() + "\n");
    // Closing writes out what QFile still buffers; a rename before it could put an incomplete file
    // in place.
    temp.close();
    return ::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(file).constData()) == 0;
}

void FakeLogind::removeSession(const QString& id) {
    QFile::remove(m_dir.path() + QStringLiteral("/sessions/") + id);
}

void FakeLogind::setLocked(const QString& id, bool locked) {
    m_logind.write((locked ? "lock " : "unlock ") + id.toUtf8() + "\n");
    m_logind.waitForBytesWritten(2000);
}

bool FakeLogind::moveInto(const QString& relative) {
    const QByteArray pid = QByteArray::number(::getpid());
    // With no hierarchies nothing moves and the result is still true, so callers look at
    // skipReason() first.
    for (const QString& root : m_hierarchies) {
        QString folder = root + QStringLiteral("/kelpling-test-%1.slice").arg(::getpid());
        QStringList parts = relative.split(u'/');
        // The empty part in front makes the first round create the slice itself. For
        // "session-5.scope" in process 4242 the rounds visit kelpling-test-4242.slice, then
        // kelpling-test-4242.slice/session-5.scope.
        parts.prepend(QString());
        for (const QString& part : parts) {
            if (!part.isEmpty())
                folder += u'/' + part;
            // Only folders made here are noted, parents first; the destructor relies on that order
            // and leaves cgroups that were there before alone.
            if (!QFileInfo::exists(folder) && QDir().mkdir(folder))
                m_made << folder;
        }
        QFile procs(folder + QStringLiteral("/cgroup.procs"));
        // A failure returns at once, though the process may already have moved in an earlier
        // hierarchy; leave() covers them all.
        if (!procs.open(QIODevice::WriteOnly) || procs.write(pid) != pid.size())
            return false;
    }
    return true;
}

bool FakeLogind::enter(const QString& id) {
    // systemd's lookup takes the session's id from the scope's name, so id "5" has to become
    // exactly "session-5.scope".
    return moveInto(QStringLiteral("session-") + id + QStringLiteral(".scope"));
}

bool FakeLogind::enterApp(uid_t uid, const QString& display) {
    QFile user(m_dir.path() + QStringLiteral("/users/%1").arg(uid));
    if (!user.open(QIODevice::WriteOnly))
        return false;
    // Written and closed before the move, so the user's file is complete by the time this process
    // shows up in the user's cgroup. `display` is a session id, the same as given to setSession().
    user.write("NAME=u" + QByteArray::number(uid) + "\nSTATE=active\nDISPLAY=" + display.toUtf8() +
               "\n");
    user.close();
    // No session-*.scope appears in this path, so a lookup by process finds the user but no
    // session; the DISPLAY line above is then what leads to one.
    return moveInto(QStringLiteral("user-%1.slice/user@%1.service/app.slice/"
                                   "app-kelpling-test.scope")
                        .arg(uid));
}

void FakeLogind::leave() {
    const QByteArray pid = QByteArray::number(::getpid());
    for (const QString& root : m_hierarchies) {
        // The process goes to the top of each hierarchy, not to the cgroup it was in before
        // enter().
        QFile procs(root + QStringLiteral("/cgroup.procs"));
        if (procs.open(QIODevice::WriteOnly))
            procs.write(pid);
    }
}

ServiceClient::~ServiceClient() {
    close();
}

void ServiceClient::close() {
    // The check lets the destructor follow an explicit close() without closing the descriptor
    // number twice, when it may already belong to something else.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    closed = true;
}

bool ServiceClient::connect(const QString& path) {
    // The service takes one new connection a second from a user: the test's clients (all of
    // one user) keep that pace, so that each is answered for what it is.
    static qint64 lastMs = -1000000;
    // lastMs is shared by all clients in this process, and its far negative start lets the first
    // one through without waiting. The extra 50 ms keep clear of the one-second limit: after a
    // connection at 5000, one tried at 5300 is due at 6050 and sleeps about 750 ms.
    const qint64 due = lastMs + 1050;
    if (monotonicMs() < due)
        QThread::msleep(quint64(due - monotonicMs()));
    lastMs = monotonicMs();
    // Connecting does not reset `closed`, the buffer or the sums, so each connection needs a
    // ServiceClient of its own.
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
    return ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool ServiceClient::askForClicks() {
    const inputd::Bytes ask = inputd::encode({inputd::Type::Clicks});
    // With MSG_NOSIGNAL a connection the service has already closed makes send fail; otherwise
    // SIGPIPE would end the test process.
    return ::send(m_fd, ask.data(), ask.size(), MSG_NOSIGNAL) == ssize_t(ask.size());
}

bool ServiceClient::read() {
    pollfd p{m_fd, POLLIN, 0};
    // The zero timeout makes poll return at once, so this takes what is there and never waits. A
    // hang-up also counts as ready, which is how recv gets to see the end of the connection.
    while (!closed && ::poll(&p, 1, 0) > 0) {
        unsigned char chunk[256];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        // Zero is an orderly close and a negative value an error; both end the connection, but
        // frames received before it are still decoded below.
        if (n <= 0) {
            closed = true;
            break;
        }
        m_buffer.insert(m_buffer.end(), chunk, chunk + n);
    }
    // A chunk may end inside a frame: of two and a half frames, two are decoded and the half stays
    // in m_buffer for the next call.
    while (m_buffer.size() >= inputd::kFrameSize) {
        const auto frame = inputd::decode(m_buffer.data());
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + inputd::kFrameSize);
        // Bytes that do not decode count as the end of the connection, and nothing more is
        // received after them.
        if (!frame) {
            closed = true;
            break;
        }
        frames.push_back(*frame);
        // Other frame types are kept in `frames` but neither timed nor added up, so positions in
        // `frames` and frameTimesMs need not match.
        if (frame->type == inputd::Type::Counts) {
            frameTimesMs.push_back(monotonicMs());
            keys += frame->keys;
            travel += frame->travel;
            scroll += frame->scroll;
            clicks += frame->clicks;
        }
    }
    return !closed;
}

void ServiceClient::readUntilQuiet(int quietMs, int timeoutMs) {
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    // Counts read before this call do not start the quiet period. With quietMs 1500 and new counts
    // at 300 and 1300 ms, the loop ends at about 2800 ms; with none at all it lasts until
    // timeoutMs.
    std::size_t seen = frameTimesMs.size();
    // Quiet counts from the first counts on: a service still starting up sends none yet.
    while (total.elapsed() < timeoutMs && (!quiet.isValid() || quiet.elapsed() < quietMs) &&
           read()) {
        if (frameTimesMs.size() != seen) {
            seen = frameTimesMs.size();
            quiet.start();
        }
        // read() does not wait by itself, so without this pause the loop would spin.
        QThread::msleep(20);
    }
}

} // namespace kelpling::test
