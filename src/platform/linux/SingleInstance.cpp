// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/SingleInstance.h"

#include "platform/linux/UnixSocket.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelpling {
namespace {
const QByteArray kRequest = "show\n";
const QByteArray kAnswer = "ok\n";
} // namespace

SingleInstance::SingleInstance(const QString& runtimeDir, const QString& display, QObject* parent)
    : QObject(parent), m_base(runtimeDir + u'/' + baseName(display)) {}

QString SingleInstance::baseName(const QString& display) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(qulonglong(::getuid())));
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(displayKey(display).toUtf8());
    return QStringLiteral("kelpling-") + QString::fromLatin1(hash.result().toHex().left(16));
}

SingleInstance::~SingleInstance() {
    if (m_server) {
        m_server->close(); // removes the socket file
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock; the file stays for the next copy
}

QString SingleInstance::displayKey(const QString& display) {
    QString key = display.trimmed();
    // "host:number.screen": the screen does not make another display. (Plain code, not a
    // regular expression: this runs at every start, and the expression engine's pages
    // would stay in memory for it.)
    const qsizetype colon = key.lastIndexOf(u':');
    const qsizetype dot = key.lastIndexOf(u'.');
    const auto digits = [&](qsizetype from, qsizetype to) {
        if (from >= to)
            return false;
        for (qsizetype i = from; i < to; ++i)
            if (!key[i].isDigit() || key[i].unicode() > '9')
                return false;
        return true;
    };
    if (colon >= 0 && dot > colon && digits(colon + 1, dot) && digits(dot + 1, key.size()))
        key.truncate(dot);
    for (QChar& c : key) {
        const char16_t u = c.unicode();
        const bool safe = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                          (u >= '0' && u <= '9') || u == '_' || u == '.' || u == '-';
        if (!safe)
            c = u'_';
    }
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
    m_server = new UnixServer(this);
    // A socket file left by a copy that crashed: we hold the lock, so it is nobody's, and
    // listen() replaces it.
    if (!m_server->listen(socketPath(), error)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &UnixServer::newConnection, this, &SingleInstance::serve);
    return true;
}

void SingleInstance::serve(UnixSocket* socket) {
    // Only this user's own programs may ask (the runtime folder is private anyway).
    struct ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(socket->descriptor(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        peer.uid != ::getuid()) {
        delete socket;
        return;
    }
    socket->setParent(this);
    connect(socket, &UnixSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &UnixSocket::readyRead, this, [this, socket] {
        if (socket->bytesAvailable() < kRequest.size())
            return; // more to come
        const QByteArray request = socket->read(64);
        if (request == kRequest) {
            Q_EMIT showRequested();
            socket->write(kAnswer);
        }
        // Closed once the answer is out: the answer is a few bytes, taken by the kernel at
        // once.
        socket->abort();
        socket->deleteLater();
    });
}

namespace {
// One question to the first copy over a blocking socket, within `deadline`.
bool askOnce(const QString& path, const QDeadlineTimer& deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, kRequest.constData(), size_t(kRequest.size()), MSG_NOSIGNAL) ==
            ssize_t(kRequest.size())) {
        while (!answer.contains('\n') && answer.size() < 64 && !deadline.hasExpired()) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime())));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            char chunk[64];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            answer.append(chunk, qsizetype(got));
        }
    }
    ::close(fd);
    return answer.startsWith(kAnswer);
}
} // namespace

bool SingleInstance::askFirstToShow(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (askOnce(socketPath(), deadline))
            return true;
        // The first copy may not listen yet: it is still starting.
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace kelpling
