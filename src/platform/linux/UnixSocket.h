// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace kelpling {

// A Unix stream socket on the event loop, without the network module: Kelpling talks only
// to local services (the input service, a second copy of itself), so the process maps no
// network, TLS or proxy library. Non-blocking; reads are gathered into a buffer, writes
// queued until the peer takes them.
class UnixSocket final : public QObject {
    Q_OBJECT
public:
    explicit UnixSocket(QObject* parent = nullptr);
    // Takes a connected descriptor (one that a server accepted).
    UnixSocket(int descriptor, QObject* parent);
    ~UnixSocket() override;
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

    // Starts connecting to the socket file at `path`. False when that failed at once (no
    // such file, nobody listening, a full queue); `connected` follows otherwise, once.
    bool connectTo(const QString& path);
    bool isConnected() const { return m_state == State::Connected; }
    int descriptor() const { return m_fd; }

    qsizetype bytesAvailable() const { return m_in.size(); }
    QByteArray read(qsizetype maxBytes);
    // Queued when the peer cannot take it all now; dropped when not connected.
    void write(const QByteArray& bytes);
    // Closes at once; queued bytes are dropped. No signal follows.
    void abort();

Q_SIGNALS:
    void connected();
    void readyRead();
    // The peer closed the connection, or it failed; once, after the last readyRead.
    void disconnected();

private:
    enum class State { Unconnected, Connecting, Connected };

    void adopt(int descriptor, State state);
    void onReadable();
    void onWritable();
    void flush();
    void fail();

    int m_fd = -1;
    State m_state = State::Unconnected;
    QSocketNotifier* m_reader = nullptr;
    QSocketNotifier* m_writer = nullptr;
    QByteArray m_in;
    QByteArray m_out;
};

// A listening Unix stream socket. The socket file is made with access for this user only
// and removed again when the server goes.
class UnixServer final : public QObject {
    Q_OBJECT
public:
    explicit UnixServer(QObject* parent = nullptr);
    ~UnixServer() override;

    // Replaces a file left at `path`; false with `error` set when the socket cannot be made.
    bool listen(const QString& path, QString* error = nullptr);
    void close();

Q_SIGNALS:
    // A connection came in; the receiver owns `socket` (a child of this server until taken).
    void newConnection(kelpling::UnixSocket* socket);

private:
    void accept();

    int m_fd = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kelpling
