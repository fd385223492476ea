// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The session bus interface against a bus of the test's own (a private dbus-daemon): the
// name and object, each property with its D-Bus type, the two methods, and PropertiesChanged
// at most once a second with only what changed.
#include "app/SessionBusService.h"
#include "PrivateBus.h"
#include "SessionBusListener.h"
#include "support/ManualTime.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelpling;

namespace {

// The reply of an asynchronous call, the event loop running meanwhile (the service answers
// from this thread).
QDBusMessage await(const QDBusPendingCall& call) {
    // The copy shares the state of the call already sent; it sends nothing again.
    QDBusPendingCall pending = call;
    // A call unanswered for five seconds fails the test here but does not stop it. The reply is
    // then an invalid message, which both callers below treat as no answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
    return pending.reply();
}

// Reads one property through the standard Get call. An error, a timeout or an empty reply gives an
// invalid QVariant, so the caller's comparison fails and names the property, where taking the
// first of no arguments would crash.
QVariant property(QDBusConnection& client, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        SessionBusService::kServiceName, SessionBusService::kObjectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << SessionBusService::kInterface << name;
    const QDBusMessage reply = await(client.asyncCall(get));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get answers with the value wrapped in a D-Bus variant; the wrapper comes off here so that
    // the caller compares the value itself.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

} // namespace

// One service goes through every stage, and the later stages build on the counts left by the
// earlier ones: first the starting values, then the methods, the refused write, the gathered
// signal and the silence after it.
TEST(SessionBus, PropertiesMethodsAndChangesOnAPrivateBus) {
    test::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    // Two separate connections, so that calls and signals pass through the daemon as they would
    // between two programs.
    QDBusConnection serviceSide = QDBusConnection::connectToBus(bus.address, "kelpling-service");
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "kelpling-client");
    ASSERT_TRUE(serviceSide.isConnected() && client.isConnected());

    test::ManualTime time(QDateTime(QDate(2026, 5, 2), QTime(9, 0)));
    // The sources read these variables by reference, so the test changes what the service sees by
    // assigning to them. They are declared before the service and so outlive it.
    qulonglong keys = 12;
    double travel = 1500.25;
    bool due = false;
    int shown = 0;
    QList<uint> snoozed;
    SessionBusSources sources;
    sources.keystrokes = [&] {
        return keys;
    };
    sources.mouseDistance = [&] {
        return travel;
    };
    // This source and the next two return constants. Their properties can be read but must not
    // turn up in the change signal below.
    sources.scrollLaps = [] {
        return qulonglong(3);
    };
    sources.mouseClicks = [] {
        return qulonglong(4);
    };
    sources.activeMinutes = [] {
        return 7u;
    };
    sources.restDue = [&] {
        return due;
    };
    sources.showProfileCenter = [&] {
        ++shown;
    };
    sources.snoozeRest = [&](uint minutes) {
        snoozed.append(minutes);
    };
    SessionBusService service(sources, time);
    QString error;
    ASSERT_TRUE(service.publish(serviceSide, &error)) << qPrintable(error);

    const struct {
        const char* name;
        QVariant value;
    } properties[] = {
        {"Keystrokes", QVariant::fromValue(qulonglong(12))},
        {"MouseDistance", QVariant::fromValue(1500.25)},
        {"ScrollLaps", QVariant::fromValue(qulonglong(3))},
        {"MouseClicks", QVariant::fromValue(qulonglong(4))},
        {"ActiveMinutes", QVariant::fromValue(7u)},
        {"RestDue", QVariant::fromValue(false)},
    };
    for (const auto& p : properties) {
        const QVariant read = property(client, QString::fromLatin1(p.name));
        EXPECT_EQ(read, p.value) << p.name << " " << read.typeName(); // value and D-Bus type
    }

    // (Asynchronous calls: the service answers from this thread's event loop.)
    const auto call = [&](const QString& method, const QVariantList& arguments) {
        // Gives only the kind of the reply: a method that returns nothing still answers with
        // ReplyMessage, while a failed call gives ErrorMessage.
        QDBusMessage m = QDBusMessage::createMethodCall(SessionBusService::kServiceName,
                                                        SessionBusService::kObjectPath,
                                                        SessionBusService::kInterface, method);
        m.setArguments(arguments);
        return await(client.asyncCall(m)).type();
    };
    EXPECT_EQ(call(QStringLiteral("ShowProfileCenter"), {}), QDBusMessage::ReplyMessage);
    // The 15 is unsigned because D-Bus gives signed and unsigned integers different signatures.
    EXPECT_EQ(call(QStringLiteral("SnoozeRest"), {QVariant::fromValue(15u)}),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(snoozed, QList<uint>{15});
    // Read-only.
    QDBusMessage set = QDBusMessage::createMethodCall(
        SessionBusService::kServiceName, SessionBusService::kObjectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Set takes its third argument as a variant, hence the QDBusVariant around the number. A bare
    // number would give the call another signature, and the error could then come from that and
    // not from the property being read-only.
    set << SessionBusService::kInterface << QStringLiteral("Keystrokes")
        << QVariant::fromValue(QDBusVariant(QVariant::fromValue(qulonglong(0))));
    EXPECT_EQ(await(client.asyncCall(set)).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(keys, 12u);

    // Listening starts only now, so whatever was sent during the earlier stages is not counted.
    test::SessionBusListener listener;
    ASSERT_TRUE(client.connect(SessionBusService::kServiceName, SessionBusService::kObjectPath,
                               QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("PropertiesChanged"), &listener,
                               SLOT(changed(QString, QVariantMap, QStringList))));
    // Many changes within a second: one signal a second later, with what changed.
    for (int i = 0; i < 50; ++i) {
        // Fifty rounds take 0.5 s of manual time and bring the keys from 12 to 62 and the distance
        // from 1500.25 to 1600.25. Both distances are exact in binary, so they can be compared for
        // equality.
        ++keys;
        travel += 2;
        service.changed();
        time.advanceSeconds(0.01);
    }
    due = true;
    service.changed();
    // 0.5 s and 0.4 s make 0.9 s since the first change, still inside the second.
    time.advanceSeconds(0.4);
    // Manual time does not move the bus. This real wait gives a signal sent too early the time to
    // arrive and be noticed.
    QTest::qWait(200);
    EXPECT_TRUE(listener.changes.isEmpty());
    // Now 1.1 s have passed, so the signal is due; it still needs real time to cross the bus.
    time.advanceSeconds(0.2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listener.changes.isEmpty(); }, 5000));
    ASSERT_EQ(listener.changes.size(), 1);
    // The whole map is compared, so a property that did not change would fail the test just as a
    // missing one would.
    EXPECT_EQ(listener.changes[0], (QVariantMap{{"Keystrokes", QVariant::fromValue(qulonglong(62))},
                                                {"MouseDistance", QVariant::fromValue(1600.25)},
                                                {"RestDue", QVariant::fromValue(true)}}));
    // Nothing changed: nothing sent, and no timer left.
    service.changed();
    time.advanceSeconds(2);
    QTest::qWait(200);
    EXPECT_EQ(listener.changes.size(), 1);
    EXPECT_EQ(time.activeTimers(), 0);

    // Qt keeps named connections for the whole process. Left there, the names would give a later
    // connectToBus these old connections instead of new ones.
    QDBusConnection::disconnectFromBus("kelpling-service");
    QDBusConnection::disconnectFromBus("kelpling-client");
}
