// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "HeadlessSway.h"

#include "support/XvfbDisplay.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace kelpling::test {
namespace {

// Brings up a private sway session for the tests and takes it down again. The constructor makes
// the user, its runtime folder and sway's configuration, then starts sway detached; the session
// reports its display names through two files in that folder, which the constructor polls. A step
// that cannot be done leaves its reason in m_skip and returns, so the members set after it stay
// empty. The other methods build on the display names and the socket found there. Short commands
// go through run, which gives the exit code, or -1 for a crash, a failed start or a timeout.
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A missing file and an empty one both give an empty string, so the constructor can poll for files
// the session has yet to write.
QString readTrimmed(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

} // namespace

HeadlessSway::HeadlessSway(const QStringList& rules) {
    if (::geteuid() != 0) {
        m_skip = QStringLiteral("headless sway is started from root, as a user of its own");
        return;
    }
    for (const char* tool : {"sway", "swaymsg", "Xwayland", "xhost", "runuser"})
        if (findProgram(QString::fromLatin1(tool)).isEmpty()) {
            m_skip = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
            return;
        }
    // useradd runs only when the lookup finds no such user, so an account left by an earlier run
    // is used again.
    if (!::getpwnam(m_user.toLocal8Bit().constData()) &&
        run(QStringLiteral("useradd"),
            {QStringLiteral("-m"), QStringLiteral("-s"), QStringLiteral("/bin/sh"), m_user}) != 0) {
        m_skip = QStringLiteral("cannot make the user ") + m_user;
        return;
    }
    const passwd* user = ::getpwnam(m_user.toLocal8Bit().constData());
    // The session's runtime folder: the user's own, private.
    m_runtime = QDir::tempPath() + QStringLiteral("/kelpling-sway-%1").arg(::getpid());
    QDir().mkpath(m_runtime);
    // mkpath made the folder as root; without the change of owner, sway's user could not create
    // its sockets and display files in it.
    if (::chown(QFile::encodeName(m_runtime).constData(), user->pw_uid, user->pw_gid) != 0) {
        m_skip = QStringLiteral("cannot hand the runtime folder to ") + m_user;
        return;
    }
    QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QFile config(m_runtime + QStringLiteral("/sway.config"));
    config.open(QIODevice::WriteOnly);
    // In the exec line, && binds only the first echo to xhost: when xhost fails, xdisplay is never
    // written though wldisplay still is, and the wait below, which needs both, runs out.
    config.write("xwayland enable\n"
                 "output HEADLESS-1 resolution 1280x800 position 0 0\n"
                 "default_border none\n"
                 "focus_follows_mouse no\n"
                 // Root (the tests) may use the X display too; the displays are named only
                 // once it may (xhost is also the client that starts Xwayland).
                 "exec sh -c 'xhost +si:localuser:root && "
                 "echo \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/xdisplay\"; "
                 "echo \"$WAYLAND_DISPLAY\" > \"$XDG_RUNTIME_DIR/wldisplay\"'\n");
    for (const QString& rule : rules)
        config.write(rule.toUtf8() + '\n');
    config.close();
    ::chown(QFile::encodeName(config.fileName()).constData(), user->pw_uid, user->pw_gid);

    QProcess sway;
    sway.setProgram(QStringLiteral("runuser"));
    // env -i drops the environment of the root shell, so a DISPLAY or WAYLAND_DISPLAY set there
    // cannot reach sway; the pairs listed here are what it gets.
    sway.setArguments(
        {QStringLiteral("-u"), m_user, QStringLiteral("--"), QStringLiteral("env"),
         QStringLiteral("-i"), QStringLiteral("HOME=") + QString::fromLocal8Bit(user->pw_dir),
         QStringLiteral("USER=") + m_user, QStringLiteral("PATH=/usr/bin:/bin"),
         QStringLiteral("XDG_RUNTIME_DIR=") + m_runtime, QStringLiteral("WLR_BACKENDS=headless"),
         QStringLiteral("WLR_RENDERER=pixman"), QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1"),
         QStringLiteral("WLR_HEADLESS_OUTPUTS=1"), QStringLiteral("setsid"), QStringLiteral("sway"),
         QStringLiteral("-c"), config.fileName()});
    sway.setStandardOutputFile(m_runtime + QStringLiteral("/sway.log"));
    sway.setStandardErrorFile(m_runtime + QStringLiteral("/sway.log"));
    // Success means only that runuser was launched; whether sway itself came up is settled by the
    // wait below.
    if (!sway.startDetached(&m_pid)) {
        m_skip = QStringLiteral("sway did not start");
        return;
    }
    // The shell creates each file before echo fills it, so the wait asks for content, not for
    // existence.
    const bool up = waitUntil(
        [this] {
            return !readTrimmed(m_runtime + QStringLiteral("/xdisplay")).isEmpty() &&
                   !readTrimmed(m_runtime + QStringLiteral("/wldisplay")).isEmpty();
        },
        20000);
    m_x = readTrimmed(m_runtime + QStringLiteral("/xdisplay"));
    m_wayland = readTrimmed(m_runtime + QStringLiteral("/wldisplay"));
    // QDir::System is the filter that lists sockets; QDir::Files would leave them out.
    const QStringList sockets =
        QDir(m_runtime).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
    if (!up || sockets.isEmpty()) {
        m_skip = QStringLiteral("sway did not come up: ") +
                 readTrimmed(m_runtime + QStringLiteral("/sway.log")).right(400);
        return;
    }
    // Set last and only on success: the destructor takes a non-empty socket as the sign that there
    // is a sway to ask to exit.
    m_socket = m_runtime + u'/' + sockets.first();
}

HeadlessSway::~HeadlessSway() {
    if (!m_socket.isEmpty())
        swaymsg({QStringLiteral("exit")});
    // The user's clients outlive sway: end them, then anything left.
    if (!m_user.isEmpty() && ::getpwnam(m_user.toLocal8Bit().constData())) {
        // pkill goes by user, not by session, so a second session alive at the same time would end
        // here too. Processes get 300 ms to end on SIGTERM before SIGKILL.
        run(QStringLiteral("pkill"), {QStringLiteral("-u"), m_user});
        QThread::msleep(300);
        run(QStringLiteral("pkill"), {QStringLiteral("-9"), QStringLiteral("-u"), m_user});
    }
    // A compositor that crashed leaves Xwayland's socket and lock.
    if (m_x.startsWith(u':')) {
        // Display ":1" gives "1", hence /tmp/.X11-unix/X1 and /tmp/.X1-lock.
        const QString n = m_x.mid(1);
        QFile::remove(QStringLiteral("/tmp/.X11-unix/X") + n);
        QFile::remove(QStringLiteral("/tmp/.X%1-lock").arg(n));
    }
    // An empty path in QDir means the current folder, so without this check a session skipped
    // early would delete the folder the tests run in.
    if (!m_runtime.isEmpty())
        QDir(m_runtime).removeRecursively();
}

QStringList HeadlessSway::sessionEnvironment() const {
    return {QStringLiteral("XDG_RUNTIME_DIR=") + m_runtime,
            QStringLiteral("WAYLAND_DISPLAY=") + m_wayland, QStringLiteral("DISPLAY=") + m_x,
            QStringLiteral("SWAYSOCK=") + m_socket, QStringLiteral("PATH=/usr/bin:/bin")};
}

bool HeadlessSway::startClient(const QStringList& command) {
    QStringList arguments{QStringLiteral("-u"), m_user, QStringLiteral("--"), QStringLiteral("env"),
                          QStringLiteral("-i")};
    // env reads leading KEY=VALUE words as variables and the first other word as the program, so
    // the command has to come last.
    arguments << sessionEnvironment() << command;
    QProcess p;
    p.setProgram(QStringLiteral("runuser"));
    p.setArguments(arguments);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}

QByteArray HeadlessSway::swaymsg(const QStringList& arguments) const {
    QByteArray out;
    QStringList all{QStringLiteral("-s"), m_socket};
    all << arguments;
    // A command sway refuses and a swaymsg that times out look the same to the caller: an empty
    // array.
    return run(QStringLiteral("swaymsg"), all, &out) == 0 ? out : QByteArray();
}

bool HeadlessSway::screenshot(const QString& path) const {
    if (findProgram(QStringLiteral("grim")).isEmpty())
        return false;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // grim runs as root with the test's own environment; these two variables point it at the
    // session, since a plain WAYLAND_DISPLAY name is looked up inside XDG_RUNTIME_DIR.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_wayland);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("grim"), {path});
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

} // namespace kelpling::test
