// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/SingleInstance.h"
#include "platform/linux/UnixSocket.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <sys/stat.h>

using namespace kelpling;

namespace {
// Tests the local socket classes against Qt's own local sockets and against each other, then the
// file names and the claim by which a second copy for a display finds the first. Signals are
// counted by lambdas, and QTest::qWaitFor runs the event loop until the count is reached or
// kWaitMs milliseconds have passed. Tests that touch the file system work in a temporary directory
// of their own, so parallel runs cannot meet.
constexpr int kWaitMs = 5000;
} // namespace

// Both ways across, a peer that sends more than is read waits in the kernel instead of in
// this process, and the end of the connection comes after its last bytes.
TEST(UnixSocket, BytesCrossBothWaysAFloodWaitsInTheKernelAndTheEndComesLast) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    QLocalServer server;
    ASSERT_TRUE(server.listen(path));
    UnixSocket socket;
    int connected = 0, ended = 0;
    QObject::connect(&socket, &UnixSocket::connected, [&] { ++connected; });
    QObject::connect(&socket, &UnixSocket::disconnected, [&] { ++ended; });
    ASSERT_TRUE(socket.connectTo(path));
    ASSERT_TRUE(server.waitForNewConnection(kWaitMs));
    QLocalSocket* peer = server.nextPendingConnection();
    // A true result from connectTo is not taken as the signal: it may come during the call or
    // later from the event loop, but once only.
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected == 1; }, kWaitMs));

    socket.write("hello");
    ASSERT_TRUE(peer->waitForReadyRead(kWaitMs));
    EXPECT_EQ(peer->readAll(), "hello");

    // 1 MiB, sixteen times the 64 KiB allowed below, so the flood cannot fit in the socket's own
    // buffer.
    const QByteArray flood(1024 * 1024, 'x');
    peer->write(flood);
    // Runs the event loop for both ends, giving the socket every chance to read too much before
    // its buffer is measured.
    QTest::qWait(300);
    EXPECT_GT(socket.bytesAvailable(), 0);
    EXPECT_LE(socket.bytesAvailable(), 64 * 1024);
    QByteArray got;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Both steps are needed: reading makes room for more bytes from the kernel, and the
            // flush moves on what the peer still holds in its own write buffer.
            got += socket.read(socket.bytesAvailable());
            peer->flush();
            return got.size() == flood.size();
        },
        kWaitMs));
    EXPECT_EQ(got, flood);

    peer->write("last");
    peer->flush();
    peer->disconnectFromServer();
    QByteArray tail;
    // The event loop has not run since the write, so a readyRead raised from it still finds this
    // handler.
    QObject::connect(&socket, &UnixSocket::readyRead, [&] { tail += socket.read(100); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, kWaitMs));
    // Checked as soon as the end is signalled: bytes delivered after disconnected would be missing
    // here.
    EXPECT_EQ(tail, "last");
    EXPECT_FALSE(socket.isConnected());
}

TEST(UnixSocket, NobodyListeningFailsAtOnceAndTheServersFileIsTheUsersAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    UnixSocket socket;
    EXPECT_FALSE(socket.connectTo(path));
    EXPECT_FALSE(socket.connectTo(QString(200, u'x'))); // longer than an address holds

    // A file left behind is replaced.
    {
        // A plain file is enough: binding a Unix socket fails on any path that exists. The inner
        // scope closes it before the server listens.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    UnixServer server;
    QString error;
    ASSERT_TRUE(server.listen(path, &error)) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    UnixSocket* accepted = nullptr;
    QObject::connect(&server, &UnixServer::newConnection, [&](UnixSocket* s) { accepted = s; });
    ASSERT_TRUE(socket.connectTo(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return accepted != nullptr; }, kWaitMs));
    server.close();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SingleInstance, TheDisplaysPartOfTheFileNames) {
    // Outer spaces go, a colon or slash becomes an underscore, and a screen number is cut only
    // when digits follow the dot after a display number: ":0.0" gives "_0", while ":0.x" and ":0."
    // keep their endings.
    const std::pair<const char*, const char*> rows[] = {
        {":0", "_0"},           {":0.0", "_0"},
        {" :1.2 ", "_1"},       {"host:10.1", "host_10"},
        {":0.x", "_0.x"},       {"wayland-0", "wayland-0"},
        {"../x/:0", ".._x__0"}, {"", "_"},
        {":0.", "_0."},         {":.0", "_.0"},
    };
    for (const auto& [display, key] : rows)
        EXPECT_EQ(SingleInstance::displayKey(QString::fromUtf8(display)), QString::fromUtf8(key))
            << display;
}

// The files' names are as long for any display, one for ":0" and ":0.0", one a display.
TEST(SingleInstance, TheFilesNamesAreShortWhateverTheDisplaysName) {
    // 308 characters, more than the 255 bytes a Linux file name can usually have.
    const QString longName = QStringLiteral("/tmp/") + QString(300, u'd') + QStringLiteral("/X5");
    const QString names[] = {SingleInstance::baseName(QStringLiteral(":0")),
                             SingleInstance::baseName(QStringLiteral(":1")),
                             SingleInstance::baseName(longName), SingleInstance::baseName({})};
    for (const QString& name : names) {
        EXPECT_EQ(name.size(), 25) << qPrintable(name); // "kelpling-" and 16 digits
        EXPECT_TRUE(name.startsWith(QStringLiteral("kelpling-")));
    }
    EXPECT_EQ(SingleInstance::baseName(QStringLiteral(":0.0")), names[0]);
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[2], names[0]);
}

// A later copy on a display with a very long name reaches the first one.
TEST(SingleInstance, ALaterCopyOnADisplayWithALongNameReachesTheFirst) {
    QTemporaryDir runtime;
    const QString display = QStringLiteral("unix:") + QString(200, u'x') + QStringLiteral(":7");
    SingleInstance first(runtime.path(), display);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
    QString error;
    ASSERT_TRUE(first.listen(&error)) << qPrintable(error);
    int shown = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });

    SingleInstance later(runtime.path(), display);
    // Both objects live in one process, so the claim must tell them apart; a lock owned by the
    // process would let both be first.
    ASSERT_EQ(later.claim(), SingleInstance::Claim::Running);
    // The question blocks; the first copy answers from this thread's event loop.
    auto answered = std::async(std::launch::async, [&] { return later.askFirstToShow(kWaitMs); });
    // Polls without blocking, so the loop stays free to answer. The extra second lets a question
    // that times out end by itself and show up as false from get().
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        kWaitMs + 1000));
    EXPECT_TRUE(answered.get());
    EXPECT_EQ(shown, 1);
}
