// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "inputd/Protocol.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace kelpling::test {

// kelpling-inputd among the device bed's recorded devices, listening on a socket of the
// test's own; stopped by the destructor.
class InputServiceUnderTest {
public:
    // `devices`: the device bed's actions (see devicebed.cpp); `allowUid`: the one user the
    // service answers (none: it asks logind).
    // `socketPath`: where it listens (empty: in a folder of its own).
    // `fixtures`: the folder of device descriptions and recordings (empty: the committed
    // ones).
    // `environment`: KEY=VALUE pairs for the service; `prefix`: a command the service runs
    // under (prlimit, say).
    struct Extra {
        QStringList environment;
        QStringList prefix;
    };
    InputServiceUnderTest(const QStringList& devices, std::optional<uid_t> allowUid,
                          const QString& socketPath = {}, const QString& fixtures = {},
                          const Extra& extra = {});
    // The same, with the devices' recordings and their plugging in and out held until go():
    // their times count from when the test has the service ready (its first answer to a
    // client), not from the bed's start, which the service's own start-up would race.
    struct WaitForGo {};
    InputServiceUnderTest(WaitForGo, const QStringList& devices, std::optional<uid_t> allowUid,
                          const QString& socketPath = {}, const QString& fixtures = {},
                          const Extra& extra = {});
    // Starts the recordings and the timers (WaitForGo).
    void go();
    // The service's process id (the device bed's child); 0 while unknown.
    qint64 servicePid() const;
    ~InputServiceUnderTest();

    // Why it cannot run here (not root, no umockdev), or empty.
    QString skipReason() const { return m_skip; }
    QString socketPath() const { return m_socketPath; }
    // Waits until the service listens.
    bool waitListening(int timeoutMs = 10000);
    QByteArray output();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

private:
    void start(const QStringList& devices, std::optional<uid_t> allowUid, const QString& fixtures,
               const Extra& extra);

    QTemporaryDir m_dir;
    QString m_socketPath;
    QProcess m_process;
    QByteArray m_output;
    QString m_skip;
};

// logind as the service sees it: session files in a folder the device bed shows as
// /run/systemd, logind's screen-lock hint from a stand-in on a bus of the test's own, and
// this test process placed into a session's cgroup while it connects (the service finds a
// client's session from its process). Root only; skipReason() says why not.
class FakeLogind {
public:
    struct Session {
        uid_t uid = 0;
        bool active = true;
        bool remote = false;
        QString seat = QStringLiteral("seat0");
    };
    FakeLogind();
    ~FakeLogind();
    QString skipReason() const { return m_skip; }

    // Writes (or replaces, as logind does, by renaming) the session's file; removes it.
    bool setSession(const QString& id, const Session& session);
    void removeSession(const QString& id);
    void setLocked(const QString& id, bool locked);
    // This process into the session's cgroup, and back.
    bool enter(const QString& id);
    void leave();
    // This process into a scope of the user's service manager (where GNOME and KDE start
    // programs), outside any session; the user's graphical session is `display`.
    bool enterApp(uid_t uid, const QString& display);

    // The device bed's action and the service's environment.
    QString bedAction() const;
    QStringList environment() const;

private:
    QTemporaryDir m_dir;
    QStringList m_hierarchies; // cgroup folders this process is moved between
    QStringList m_made;        // cgroups made here, removed by the destructor
    bool moveInto(const QString& relative);
    QProcess m_bus;
    QProcess m_logind;
    QString m_skip;
};

// A client of the service, as Kelpling is one: collects the counts it is sent.
class ServiceClient {
public:
    ~ServiceClient();
    // Connects, at least a second after this process's previous connection (the service
    // refuses a user's second connection within a second).
    bool connect(const QString& path);
    // Closes the connection.
    void close();
    // Asks for clicks, as Kelpling does after the service's hello (a client from before
    // clicks never asks).
    bool askForClicks();
    // Reads what has come; false once the service closed the connection.
    bool read();
    // Reads until no counts have come for `quietMs` since the last ones (or `timeoutMs`
    // passed, or the service closed the connection).
    void readUntilQuiet(int quietMs, int timeoutMs);

    std::vector<inputd::Frame> frames;
    // When each Counts frame was read, in ms on the monotonic clock: the clock on whose whole
    // seconds the service sends.
    std::vector<qint64> frameTimesMs;
    quint32 keys = 0;
    double travel = 0;
    double scroll = 0;
    quint32 clicks = 0;
    bool closed = false;

private:
    int m_fd = -1;
    std::vector<unsigned char> m_buffer;
};

} // namespace kelpling::test
