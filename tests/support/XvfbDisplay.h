// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace kelpling::test {

// The full path of a program on PATH; empty when there is none.
QString findProgram(const QString& name);

// Runs the event loop until `done` answers true or `timeoutMs` has passed; answers `done`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

// An Xvfb server of its own: the server picks a free display number (-displayfd), does not
// reset when its last client leaves (-noreset) and is stopped by the destructor.
class XvfbDisplay {
public:
    explicit XvfbDisplay(QSize screen = {1280, 1024});
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool isRunning() const { return !m_name.isEmpty() && m_server.state() != QProcess::NotRunning; }
    // Ends the server now (SIGKILL): every client's connection breaks.
    void kill();
    QString name() const { return m_name; } // ":N"
    QString error() const { return m_error; }

    // Runs a program against this display and waits for it; answers its exit code, or -1
    // when it did not start or finish in time. Its standard output goes to `output`.
    int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
            int timeoutMs = 30000) const;

private:
    QProcess m_server;
    QString m_name;
    QString m_error;
};

// Nudges the pointer 10 points to the right and back (xdotool), every 0.15 s, until `done`
// answers true or `timeoutMs` has passed, then leaves it where it was. The program counts
// travel only once its monitors are installed, and never the pointer's place at its start,
// so this is how a test waits for a started program to count. Answers `done`.
bool nudgePointerUntil(const XvfbDisplay& display, const std::function<bool()>& done,
                       int timeoutMs);

// The real program on a display, with HOME and the XDG folders in a temporary directory
// and a session bus of its own (dbus-run-session) when there is one to be had. The
// destructor stops it.
class ProgramUnderTest {
public:
    ProgramUnderTest(const QString& binary, const XvfbDisplay& display,
                     const QStringList& extraEnvironment = {});
    // `extraEnvironment` holds "NAME=value" assignments, and bare names of variables the
    // program must not have.
    // On any X display by name (Xwayland's, say).
    ProgramUnderTest(const QString& binary, const QString& displayName,
                     const QStringList& extraEnvironment = {});
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // Starts the program; after it has ended, starts it again with the same folders.
    bool start(QString* error);
    // Runs another copy with the same environment and folders while this one runs, and
    // waits for it to end: its exit code, or -1 when it did not end in time. Its standard
    // output and error go to `output`.
    int runAnotherCopy(QByteArray* output, int timeoutMs = 20000,
                       const QStringList& arguments = {});
    // SIGTERM, then waits for the program to end. True when it ended by itself, normally.
    bool stop();
    // Waits for the program to end on its own; true when it did, normally, in time.
    bool waitForExit(int timeoutMs);
    // Sends `signal` to the program and waits for it to end; true when it ended in time
    // (however it ended: see exitedNormally).
    bool kill(int signal, int timeoutMs = 10000);
    // True when the last run ended by itself with exit code 0.
    bool exitedNormally() const;
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // The program's process id (not that of the session around it); 0 before the start.
    qint64 pid() const { return m_pid; }

    QString home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/data"); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    // The program's activity files.
    QString historyFile() const {
        return dataHome() + QStringLiteral("/Kelpling/activity_history.json");
    }
    QString hourlyFile() const {
        return dataHome() + QStringLiteral("/Kelpling/hourly_activity.json");
    }
    // The program's settings file (written before the start, so tests can add to it).
    QString settingsFile() const {
        return configHome() + QStringLiteral("/Kelpling/Kelpling.conf");
    }
    // From the next start, the program's output goes to a reader that takes one byte and
    // leaves (a pipe to `head -c 1`); output() then holds nothing of it.
    void setOutputReaderLeaves(bool leaves) { m_readerLeaves = leaves; }
    // Everything it wrote to standard output and standard error so far.
    QByteArray output();
    // Forgets the output so far (say, before a restart).
    void clearOutput();

private:
    QString m_binary;
    QString m_displayName;
    QStringList m_extraEnvironment;
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    QProcess m_process;
    qint64 m_pid = 0;
    QByteArray m_output;
    bool m_readerLeaves = false;
};

} // namespace kelpling::test
