#include "InputServiceHarness.h"

#include "support/XvfbDisplay.h"

#include <QFile>
#include <QThread>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelpling::test {

InputServiceUnderTest::InputServiceUnderTest(const QStringList& devices,
                                             std::optional<uid_t> allowUid, const QString& path,
                                             const QString& fixtures)
    : m_socketPath(path.isEmpty() ? m_dir.path() + QStringLiteral("/inputd.sock") : path) {
    // Clients of other users reach the socket too (the service decides whom it answers).
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
    if (::geteuid() != 0) {
        m_skip = QStringLiteral("the device bed needs root (a mount namespace of its own)");
        return;
    }
    QStringList arguments{fixtures.isEmpty() ? QStringLiteral(KELPLING_INPUT_FIXTURES) : fixtures};
    arguments << devices << QStringLiteral("--") << QStringLiteral(KELPLING_INPUTD)
              << QStringLiteral("--listen") << socketPath();
    if (allowUid)
        arguments << QStringLiteral("--allow-uid") << QString::number(*allowUid);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libumockdev-preload.so.0"));
    env.insert(QStringLiteral("KELPLING_FSTAT_SHIM"), QStringLiteral(KELPLING_FSTAT_SHIM));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(KELPLING_DEVICEBED), arguments);
    if (!m_process.waitForStarted(10000))
        m_skip = QStringLiteral("the device bed did not start");
}

InputServiceUnderTest::~InputServiceUnderTest() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // the bed ends; the service with it (SIGTERM to the group below)
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool InputServiceUnderTest::waitListening(int timeoutMs) {
    const bool up = waitUntil(
        [this] { return QFile::exists(socketPath()) || m_process.state() == QProcess::NotRunning; },
        timeoutMs);
    if (up && m_process.state() == QProcess::NotRunning && m_process.exitCode() == 77)
        m_skip = QStringLiteral("the device bed cannot make devices here: ") +
                 QString::fromLocal8Bit(m_process.readAll());
    return up && QFile::exists(socketPath());
}

qint64 InputServiceUnderTest::servicePid() const {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(m_process.processId()));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return children.readAll().trimmed().split(' ').value(0).toLongLong();
}

QByteArray InputServiceUnderTest::output() {
    m_process.waitForReadyRead(200);
    m_output += m_process.readAll();
    return m_output;
}

ServiceClient::~ServiceClient() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ServiceClient::connect(const QString& path) {
    m_clock.start();
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
    return ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool ServiceClient::read() {
    pollfd p{m_fd, POLLIN, 0};
    while (!closed && ::poll(&p, 1, 0) > 0) {
        unsigned char chunk[256];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            closed = true;
            break;
        }
        m_buffer.insert(m_buffer.end(), chunk, chunk + n);
    }
    while (m_buffer.size() >= inputd::kFrameSize) {
        const auto frame = inputd::decode(m_buffer.data());
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + inputd::kFrameSize);
        if (!frame) {
            closed = true;
            break;
        }
        frames.push_back(*frame);
        if (frame->type == inputd::Type::Counts) {
            frameTimesMs.push_back(m_clock.elapsed());
            keys += frame->keys;
            travel += frame->travel;
            scroll += frame->scroll;
        }
    }
    return !closed;
}

void ServiceClient::readUntilQuiet(int quietMs, int timeoutMs) {
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    std::size_t seen = frames.size();
    while (total.elapsed() < timeoutMs && quiet.elapsed() < quietMs && read()) {
        if (frames.size() != seen) {
            seen = frames.size();
            quiet.restart();
        }
        QThread::msleep(20);
    }
}

} // namespace kelpling::test
