#pragma once

#include "inputd/Protocol.h"

#include <QElapsedTimer>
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
    InputServiceUnderTest(const QStringList& devices, std::optional<uid_t> allowUid,
                          const QString& socketPath = {}, const QString& fixtures = {});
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
    QTemporaryDir m_dir;
    QString m_socketPath;
    QProcess m_process;
    QByteArray m_output;
    QString m_skip;
};

// A client of the service, as Kelpling is one: collects the counts it is sent.
class ServiceClient {
public:
    ~ServiceClient();
    bool connect(const QString& path);
    // Reads what has come; false once the service closed the connection.
    bool read();
    // Reads until nothing has come for `quietMs` (or `timeoutMs` passed).
    void readUntilQuiet(int quietMs, int timeoutMs);

    std::vector<inputd::Frame> frames;
    std::vector<qint64> frameTimesMs; // when each Counts frame came
    quint32 keys = 0;
    double travel = 0;
    double scroll = 0;
    bool closed = false;

private:
    int m_fd = -1;
    std::vector<unsigned char> m_buffer;
    QElapsedTimer m_clock;
};

} // namespace kelpling::test
