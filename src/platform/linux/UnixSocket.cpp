// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/UnixSocket.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelpling {
namespace {

// The socket file's address; false when the path does not fit.
bool addressOf(const QString& path, sockaddr_un* address) {
    const QByteArray name = QFile::encodeName(path);
    *address = {};
    address->sun_family = AF_UNIX;
    // A name as long as the array is refused too, as the terminating zero needs a place: with
    // Linux's 108 bytes, 107 is the longest path that fits.
    if (name.isEmpty() || size_t(name.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    return true;
}

constexpr qsizetype kReadChunk = 4096;
// Held unread at most: a peer that sends faster than it is read waits in the kernel.
constexpr qsizetype kReadLimit = 64 * 1024;

} // namespace

UnixSocket::UnixSocket(QObject* parent) : QObject(parent) {}

// The descriptor must be connected and non-blocking already, since onReadable() and flush() may go
// on until the kernel says EAGAIN. This object owns it from here and closes it in abort().
UnixSocket::UnixSocket(int descriptor, QObject* parent) : QObject(parent) {
    adopt(descriptor, State::Connected);
}

UnixSocket::~UnixSocket() {
    abort();
}

void UnixSocket::adopt(int descriptor, State state) {
    m_fd = descriptor;
    m_state = state;
    m_reader = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_reader, &QSocketNotifier::activated, this, &UnixSocket::onReadable);
    m_writer = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Write, this);
    // A connected socket is writable most of the time, so a write notifier left on would keep
    // waking the event loop. It is on only while connecting or while flush() has bytes left over.
    m_writer->setEnabled(state == State::Connecting);
    connect(m_writer, &QSocketNotifier::activated, this, &UnixSocket::onWritable);
}

bool UnixSocket::connectTo(const QString& path) {
    abort();
    sockaddr_un address;
    if (!addressOf(path, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        adopt(fd, State::Connected);
        // Told from the event loop, as a connection that took its time would be.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The socket may have been aborted between the queueing and this call.
                if (m_state == State::Connected)
                    Q_EMIT connected();
            },
            Qt::QueuedConnection);
        return true;
    }
    if (errno == EINPROGRESS) {
        adopt(fd, State::Connecting);
        return true;
    }
    ::close(fd);
    return false;
}

QByteArray UnixSocket::read(qsizetype maxBytes) {
    const QByteArray taken = m_in.left(maxBytes);
    m_in.remove(0, taken.size());
    // Resumes the reading that onReadable() stopped at the limit. After abort() m_reader is null,
    // but bytes still held can be taken.
    if (m_reader && m_in.size() < kReadLimit)
        m_reader->setEnabled(true);
    return taken;
}

void UnixSocket::write(const QByteArray& bytes) {
    if (m_state == State::Unconnected)
        return;
    // While connecting, bytes only gather here; onWritable() sends them once the connection
    // stands.
    m_out += bytes;
    if (m_state == State::Connected)
        flush();
}

void UnixSocket::flush() {
    while (!m_out.isEmpty()) {
        // MSG_NOSIGNAL makes a peer that has gone an error return; SIGPIPE would by default end
        // the process.
        const ssize_t sent = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
        if (sent > 0) {
            // If 3000 of 10000 bytes went out, the other 7000 stay for the next round.
            m_out.remove(0, qsizetype(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        fail();
        return;
    }
    m_writer->setEnabled(!m_out.isEmpty());
}

void UnixSocket::onWritable() {
    if (m_state == State::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        // Becoming writable only means that the attempt has finished; SO_ERROR tells how.
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            fail();
            return;
        }
        m_state = State::Connected;
        m_writer->setEnabled(false);
        Q_EMIT connected();
        // A slot may have aborted the socket, and flush() would then use a null m_writer.
        if (m_state != State::Connected)
            return;
    }
    flush();
}

void UnixSocket::onReadable() {
    if (m_state == State::Connecting) {
        onWritable(); // a connection refused shows as readable too
        if (m_state != State::Connected)
            return;
    }
    bool ended = false;
    const qsizetype before = m_in.size();
    // The limit is checked before each chunk, so m_in can pass it a little: with 65535 bytes held,
    // another 4096 may still come in, making 69631.
    while (m_in.size() < kReadLimit) {
        char chunk[kReadChunk];
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            m_in.append(chunk, qsizetype(got));
            if (got < qsizetype(sizeof chunk))
                break;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        ended = true; // 0: the peer closed; else an error
        break;
    }
    if (!ended && m_in.size() >= kReadLimit)
        m_reader->setEnabled(false); // until read() makes room
    // Bytes that came just before the peer closed are announced before disconnected(), so a last
    // message can still be read.
    if (m_in.size() > before) {
        // A slot may delete or abort this socket. The guard keeps the code below from touching
        // freed members or announcing an end that the slot made itself.
        const QPointer<UnixSocket> alive(this);
        Q_EMIT readyRead();
        if (!alive || m_state == State::Unconnected)
            return;
    }
    if (ended)
        fail();
}

// The end that this side did not ask for. abort() alone is silent, so a caller that uses it gets
// no disconnected().
void UnixSocket::fail() {
    abort();
    Q_EMIT disconnected();
}

void UnixSocket::abort() {
    if (m_fd < 0)
        return;
    // The notifiers go before the descriptor is closed, or they would watch a number the kernel
    // may give to another file.
    delete m_reader;
    delete m_writer;
    m_reader = nullptr;
    m_writer = nullptr;
    ::close(m_fd);
    m_fd = -1;
    m_state = State::Unconnected;
    // Only unsent bytes are dropped; m_in stays, so what has arrived can be read after the end.
    m_out.clear();
}

UnixServer::UnixServer(QObject* parent) : QObject(parent) {}

UnixServer::~UnixServer() {
    close();
}

bool UnixServer::listen(const QString& path, QString* error) {
    close();
    const auto failed = [&](int err) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(err));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    };
    sockaddr_un address;
    if (!addressOf(path, &address))
        return failed(ENAMETOOLONG);
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return failed(errno);
    ::unlink(address.sun_path);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return failed(errno);
    // Nobody can connect before listen(): the file is this user's alone by then.
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(m_fd, 16) != 0) {
        // Kept now, as unlink() may overwrite errno.
        const int err = errno;
        ::unlink(address.sun_path);
        return failed(err);
    }
    // Set only on success, for close() to know which file to remove.
    m_path = path;
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixServer::accept);
    return true;
}

void UnixServer::accept() {
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN, or a connection that went before it was taken
        }
        // The socket starts as the server's child and would be deleted with it; a receiver takes
        // it over by giving it another parent or deleting it, as SingleInstance::serve() does.
        Q_EMIT newConnection(new UnixSocket(fd, this));
        // A slot may have closed the server, which leaves no descriptor to accept on.
        if (m_fd < 0)
            return;
    }
}

void UnixServer::close() {
    if (m_fd < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
}

} // namespace kelpling
