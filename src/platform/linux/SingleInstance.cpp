#include "platform/linux/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelpling {
namespace {
const QByteArray kRequest = "show\n";
const QByteArray kAnswer = "ok\n";
} // namespace

SingleInstance::SingleInstance(const QString& runtimeDir, const QString& display, QObject* parent)
    : QObject(parent), m_base(runtimeDir + QStringLiteral("/kelpling-") + displayKey(display)) {}

SingleInstance::~SingleInstance() {
    if (m_server) {
        m_server->close(); // removes the socket file
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock; the file stays for the next copy
}

QString SingleInstance::displayKey(const QString& display) {
    QString key = display.trimmed();
    // "host:number.screen": the screen does not make another display.
    static const QRegularExpression screen(QStringLiteral("(:\\d+)\\.\\d+$"));
    key.replace(screen, QStringLiteral("\\1"));
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    key.replace(unsafe, QStringLiteral("_"));
    return key.isEmpty() ? QStringLiteral("_") : key;
}

SingleInstance::Claim SingleInstance::claim(QString* error) {
    const QByteArray path = QFile::encodeName(lockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return Claim::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Claim::Running;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(err));
        return Claim::Failed;
    }
    m_lockFd = fd;
    // For people looking: which process holds it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), size_t(pid.size())) < 0) {
        // Only informative.
    }
    return Claim::First;
}

bool SingleInstance::listen(QString* error) {
    if (m_lockFd < 0 || m_server)
        return m_server != nullptr;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a copy that crashed: we hold the lock, so it is nobody's.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath())) {
        if (error)
            *error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serve);
    return true;
}

void SingleInstance::serve() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only this user's own programs may ask (the runtime folder is private anyway).
        struct ucred peer {};
        socklen_t length = sizeof peer;
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                         &length) != 0 ||
            peer.uid != ::getuid()) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray line = socket->peek(64);
            if (!line.contains('\n')) {
                if (socket->bytesAvailable() >= 64)
                    socket->abort(); // not a request of ours
                return;
            }
            const QByteArray request = socket->read(line.indexOf('\n') + 1);
            if (request == kRequest) {
                Q_EMIT showRequested();
                socket->write(kAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::askFirstToShow(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(kRequest);
            socket.flush();
            QByteArray answer;
            while (!answer.contains('\n') && !deadline.hasExpired() &&
                   socket.state() == QLocalSocket::ConnectedState) {
                if (socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                    answer += socket.read(64);
            }
            answer += socket.readAll();
            if (answer.startsWith(kAnswer))
                return true;
        }
        // The first copy may not listen yet: it is still starting.
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace kelpling
