// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/XvfbDisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace kelpling::test {

// Starts X servers and real programs for tests and waits for them by polling. `waitUntil` is the
// base of most waits here: it keeps the Qt event loop turning while a condition is asked again and
// again. `XvfbDisplay` learns its display name from the server, and `ProgramUnderTest` passes such
// a name to the program along with private folders. `start` must succeed before the process id and
// the saved environment are of use; the later calls then collect output in `m_output` as they
// wait.
QString findProgram(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

// `done` is asked at least once, even with a timeout of 0. The time it takes itself is not cut
// short, so a slow `done` can stretch the wait past `timeoutMs`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // Asked one last time, since the condition may have come true after the loop's own check.
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // `processEvents` returns at once when nothing is pending; the sleep keeps the loop from
        // spinning.
        QThread::msleep(20);
    }
    return true;
}

bool nudgePointerUntil(const XvfbDisplay& display, const std::function<bool()>& done,
                       int timeoutMs) {
    bool out = false;
    auto move = [&](int dx) {
        // The "--" keeps xdotool from reading "-10" as an option.
        display.run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                     QString::number(dx), QStringLiteral("0")});
    };
    const bool ok = waitUntil(
        [&] {
            // Asked before each move, so the pointer is not moved away again once the condition
            // holds.
            if (done())
                return true;
            move(out ? -10 : 10);
            out = !out;
            QThread::msleep(150);
            return false;
        },
        timeoutMs);
    // `out` is true after an odd number of moves: +10, -10, +10 leaves the pointer 10 to the
    // right, and this last step takes it back.
    if (out)
        move(-10);
    return ok;
}

// Failures do not throw: they set `m_error` and leave `m_name` empty, which makes `isRunning`
// false.
XvfbDisplay::XvfbDisplay(QSize screen) {
    const QString xvfb = findProgram(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed");
        return;
    }
    // Standard output carries the display number, so error text must not be mixed into it.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    if (!m_server.waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb did not start");
        return;
    }
    // The server writes its display number once it accepts connections.
    QByteArray number;
    waitUntil(
        [&] {
            // The number may arrive in pieces. Only the newline shows that it is complete: "1"
            // could be the start of "12". A server that has ended stops the wait early.
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        15000);
    bool ok = false;
    const int n = number.trimmed().toInt(&ok);
    // Also catches the timeout and the early end, where `number` is empty and does not convert.
    if (!ok) {
        m_error = QStringLiteral("Xvfb did not report a display number");
        return;
    }
    m_name = QStringLiteral(":%1").arg(n);
}

void XvfbDisplay::kill() {
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.kill();
    // Waits up to 5 s so that the state is up to date when the caller looks at `isRunning`.
    m_server.waitForFinished(5000);
}

XvfbDisplay::~XvfbDisplay() {
    if (m_server.state() == QProcess::NotRunning)
        return;
    // Asks with SIGTERM first, which lets the server tidy up after itself, and forces the end only
    // after 5 s.
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

// Blocks without running the event loop. `output` is left untouched when the program does not
// start or runs out of time; after a crash it is filled although the answer is -1.
int XvfbDisplay::run(const QString& program, const QStringList& arguments, QByteArray* output,
                     int timeoutMs) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

ProgramUnderTest::ProgramUnderTest(const QString& binary, const XvfbDisplay& display,
                                   const QStringList& extraEnvironment)
    : ProgramUnderTest(binary, display.name(), extraEnvironment) {}

ProgramUnderTest::ProgramUnderTest(const QString& binary, const QString& displayName,
                                   const QStringList& extraEnvironment)
    : m_binary(binary), m_displayName(displayName), m_extraEnvironment(extraEnvironment) {
    // The process id line and the program's standard output and error all arrive in one stream,
    // `m_output`.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramUnderTest::~ProgramUnderTest() {
    stop();
}

bool ProgramUnderTest::start(QString* error) {
    const QString root = m_dir.path();
    for (const char* sub : {"home", "data", "config", "cache", "state", "runtime"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // The XDG runtime folder must be open to its owner alone.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Nothing leaves the machine: no heartbeat, and the update check asks a closed port.
    if (!QFile::exists(settingsFile())) {
        QDir().mkpath(configHome() + QStringLiteral("/Kelpling"));
        QFile settings(settingsFile());
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[General]\nanalytics_enabled=false\n"
                           "updateEndpoint=http://127.0.0.1:9/app-version.json\n");
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Otherwise Qt's xcb platform could connect to the session manager of the desktop that runs
    // the tests.
    env.remove(QStringLiteral("SESSION_MANAGER"));
    // Every log line, for the tests that read them and for failures' reports (a test of the
    // quiet default names KELPLING_DEBUG bare).
    env.insert(QStringLiteral("KELPLING_DEBUG"), QStringLiteral("1"));
    // Applied after the settings above, so a test can override them. The split is at the first
    // '=': "A=b=c" sets A to "b=c".
    for (const QString& assignment : m_extraEnvironment) {
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        if (eq < 0)
            env.remove(assignment); // a bare name: not set at all
        else
            env.insert(assignment.left(eq), assignment.mid(eq + 1));
    }

    // Saved before the bus is chosen below, as `runAnotherCopy` sets a bus address of its own.
    m_environment = env;

    // A shell reports the program's process id, then becomes the program (under
    // dbus-run-session, as the session's child). With a reader that leaves, the program's
    // output goes into a FIFO read by one that takes a byte and ends.
    QString script = QStringLiteral("echo \"program-pid $$\"; exec \"$0\"");
    if (m_readerLeaves) {
        const QString fifo = root + QStringLiteral("/output.fifo");
        // On a restart the old FIFO is still there; mkfifo would fail on it and the reader after
        // "&&" would not run.
        QFile::remove(fifo);
        // The id is echoed before the redirection, so it still reaches `m_process`. `exec` keeps
        // the shell's process id, which makes "$$" the program's own.
        script = QStringLiteral("mkfifo '%1' && { head -c 1 < '%1' > /dev/null & }; "
                                "echo \"program-pid $$\"; exec \"$0\" > '%1' 2>&1")
                     .arg(fifo);
    }
    const QString session = findProgram(QStringLiteral("dbus-run-session"));
    // With `sh -c`, the argument after the script becomes "$0", so the binary's path needs no
    // quoting inside the script.
    QStringList arguments = {QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, m_binary};
    if (session.isEmpty()) {
        // No bus at all rather than one that Qt would launch and leave behind.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + root + QStringLiteral("/runtime/no-bus"));
    } else {
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        arguments.prepend(QStringLiteral("--"));
    }
    m_process.setProcessEnvironment(env);
    // Without a session, `takeFirst` makes /bin/sh the program and leaves the rest as its
    // arguments.
    m_process.start(session.isEmpty() ? arguments.takeFirst() : session, arguments);
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("could not start ") + m_binary;
        return false;
    }
    // The session's bus may say something first (on standard error).
    static const QByteArray marker("program-pid ");
    // Answers the marker's position only once its line is complete; otherwise "program-pid 12"
    // could be taken for the whole of "program-pid 1234".
    auto markerLine = [this] {
        const qsizetype at = m_output.indexOf(marker);
        return at >= 0 && m_output.indexOf('\n', at) > at ? at : -1;
    };
    const bool reported = waitUntil(
        [&] {
            m_output += m_process.readAll();
            return markerLine() >= 0 || m_process.state() == QProcess::NotRunning;
        },
        10000);
    const qsizetype at = markerLine();
    // The wait also succeeds when the process ends early, so the marker has to be checked
    // separately.
    if (!reported || at < 0) {
        *error = QStringLiteral("the program did not start: ") + QString::fromUtf8(m_output);
        return false;
    }
    const qsizetype end = m_output.indexOf('\n', at);
    // For "program-pid 4321\n" at position 0 the marker is 12 long and the newline is at 16, so 4
    // characters from 12 on are the id.
    m_pid = m_output.mid(at + marker.size(), end - at - marker.size()).toLongLong();
    // `m_output` is kept across restarts, so a marker line left in it would be found again and
    // give the earlier run's id.
    m_output.remove(at, end - at + 1);
    return true;
}

// Relies on the environment saved by `start`. The binary is run directly, without the shell or a
// session around it.
int ProgramUnderTest::runAnotherCopy(QByteArray* output, int timeoutMs,
                                     const QStringList& arguments) {
    QProcess copy;
    QProcessEnvironment env = m_environment;
    // It must end before it needs a bus; none rather than one Qt would launch.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + m_dir.path() + QStringLiteral("/runtime/no-bus"));
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(m_binary, arguments);
    if (!copy.waitForStarted(10000))
        return -1;
    // Polling instead of blocking lets the event loop go on reading the first program's output in
    // the meantime.
    const bool ended = waitUntil([&] { return copy.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ended) {
        copy.kill();
        copy.waitForFinished(5000);
    }
    // Filled after a timeout too, with what the copy wrote before it was killed.
    if (output)
        *output = copy.readAll();
    return ended && copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
}

// A program still running at the timeout is left running; a nonzero exit code or a crash also
// answers false.
bool ProgramUnderTest::waitForExit(int timeoutMs) {
    const bool ended = waitUntil(
        [this] {
            m_output += m_process.readAll();
            return m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

bool ProgramUnderTest::stop() {
    // Already ended: the answer is how that last run went, and no signal is sent.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    // `m_process` may be dbus-run-session, so the signal goes to the program itself and the wait
    // is for the session to follow. The check matters: an id of 0 would send the signal to the
    // test's own process group.
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
    else
        m_process.terminate(); // dbus-run-session then ends its bus
    const bool ended = waitUntil(
        [this] {
            m_output += m_process.readAll();
            return m_process.state() == QProcess::NotRunning;
        },
        10000);
    if (!ended) {
        // Both are killed, as ending only the session could leave the program running.
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGKILL);
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    m_output += m_process.readAll();
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

// Unlike `stop`, this does not force the end at the timeout, so the program may still be running
// when it answers false.
bool ProgramUnderTest::kill(int signal, int timeoutMs) {
    if (m_process.state() == QProcess::NotRunning)
        return true;
    if (m_pid > 0)
        ::kill(pid_t(m_pid), signal);
    const bool ended = waitUntil(
        [this] {
            m_output += m_process.readAll();
            return m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    // Picks up what arrived after the last poll.
    m_output += m_process.readAll();
    return ended;
}

bool ProgramUnderTest::exitedNormally() const {
    return m_process.state() == QProcess::NotRunning &&
           m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void ProgramUnderTest::clearOutput() {
    // Unread bytes are drained first, or the next `output` call would bring them back.
    if (m_process.isOpen())
        m_process.readAll();
    m_output.clear();
}

QByteArray ProgramUnderTest::output() {
    m_output += m_process.readAll();
    return m_output;
}

} // namespace kelpling::test
