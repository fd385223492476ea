// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tray entry end to end: the program on an Xvfb display and a dbus-daemon of the test's
// own, where the test holds org.kde.StatusNotifierWatcher as a panel's tray would. The program
// registers its item; the test reads the item's menu (com.canonical.dbusmenu) and clicks
// "Hide the Pet": the pet's window goes, the setting is kept, and the next start shows no pet
// until "Show the Pet" is clicked.
#include "support/TestPlatform.h"
#include "support/XvfbDisplay.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// What a tray host offers: the watcher items register with.
class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // A program may take false to mean that no tray would show its item, so the test claims to be
    // a host.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }
    // Public because the fixture empties it before each start and waits for it to fill.
    QStringList m_items;

public Q_SLOTS:
    // The string is kept as it came; menu() and click() use the first one as the destination of
    // their calls.
    void RegisterStatusNotifierItem(const QString& service) { m_items << service; }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();
};

// The menu's shown entries as (id, label), from GetLayout's (ia{sv}av) tree, top level only.
QList<std::pair<int, QString>> entries(const QDBusMessage& reply) {
    QList<std::pair<int, QString>> found;
    // An error reply or one without a layout gives an empty list, which callers treat as no menu.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return found;
    // Argument 0 is the layout's revision; the tree itself is argument 1.
    const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
    root.beginStructure();
    int id = 0;
    QVariantMap properties;
    // A QDBusArgument is read in sequence, so these reads must follow the signature: id,
    // properties, then the array of children.
    root >> id >> properties;
    root.beginArray();
    while (!root.atEnd()) {
        QDBusVariant child;
        root >> child;
        // Each child comes wrapped in a variant and holds a structure of the same shape as the
        // root.
        const QDBusArgument item = child.variant().value<QDBusArgument>();
        item.beginStructure();
        int childId = 0;
        QVariantMap childProperties;
        item >> childId >> childProperties;
        // The menu protocol leaves out properties that have their default value, so a missing
        // "visible" means shown. A missing label gives an empty string, as for a separator.
        if (childProperties.value(QStringLiteral("visible"), true).toBool())
            found.append({childId, childProperties.value(QStringLiteral("label")).toString()});
        // (the grandchildren are left unread)
    }
    root.endArray();
    root.endStructure();
    return found;
}

// Holds one display, one bus and one home for the length of a test, while the program can be
// started and stopped several times on them. start() waits for the item to register, menu() asks
// that item for its entries, and click() sends an event to one of them.
class TrayEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping comes before anything is started; TearDown() runs all the same and so has to
        // cope with members that were never set up.
        for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        m_display.emplace();
        ASSERT_TRUE(m_display->isRunning()) << qPrintable(m_display->error());
        // With --nofork the daemon stays the child that TearDown() kills, and --print-address
        // writes the address that the program and the test connect to.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address")});
        ASSERT_TRUE(m_bus.waitForStarted(10000));
        // Waits for a whole line, so that a partly written address is not taken.
        ASSERT_TRUE(waitUntil([&] { return m_bus.canReadLine(); }, 10000));
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        m_connection.emplace(QDBusConnection::connectToBus(m_address, QStringLiteral("tray")));
        ASSERT_TRUE(m_connection->isConnected());
        // The object is exported before the name is claimed, so whoever sees the name can already
        // call it. Both are in place before the program starts and looks for a tray.
        ASSERT_TRUE(m_connection->registerObject(QStringLiteral("/StatusNotifierWatcher"),
                                                 &m_watcher, QDBusConnection::ExportAllContents));
        ASSERT_TRUE(m_connection->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        const QString config = m_dir.path() + QStringLiteral("/config/Kelpling");
        QDir().mkpath(config);
        QDir().mkpath(m_dir.path() + QStringLiteral("/runtime"));
        // A runtime directory is expected to be accessible to its owner alone.
        QFile::setPermissions(m_dir.path() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Written where XDG_CONFIG_HOME in start() points, so the first start already finds it;
        // the update address stays on this machine.
        writeFile(config + QStringLiteral("/Kelpling.conf"),
                  "[General]\nanalytics_enabled=false\nupdateEndpoint=http://127.0.0.1:9/x\n");
    }
    void TearDown() override {
        // The program goes first, while its bus and display still exist; the bus goes last.
        stop();
        if (m_connection)
            QDBusConnection::disconnectFromBus(QStringLiteral("tray"));
        m_bus.kill();
        m_bus.waitForFinished(5000);
    }

    void start() {
        // A name left from the previous run would end the wait below at once and send later calls
        // to a process that is gone.
        m_watcher.m_items.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString root = m_dir.path();
        env.insert(QStringLiteral("DISPLAY"), m_display->name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        // Taken out so that the desktop session the test is run from does not influence the
        // program, which belongs on the Xvfb display.
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"})
            env.remove(QString::fromLatin1(name));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.start(QStringLiteral(KELPLING_BINARY), {});
        ASSERT_TRUE(m_program.waitForStarted(10000));
        // A failed ASSERT returns from start() only, so the test has to check HasFatalFailure()
        // after calling it.
        ASSERT_TRUE(waitUntil([&] { return !m_watcher.m_items.isEmpty(); }, 15000))
            << "no item registered: " << m_program.readAll().constData();
    }
    void stop() {
        if (m_program.state() == QProcess::NotRunning)
            return;
        // A polite end first, then a kill after 10 seconds. m_dir stays, so the next start() finds
        // the settings this run saved.
        m_program.terminate();
        if (!m_program.waitForFinished(10000))
            m_program.kill();
        m_program.waitForFinished(5000);
    }
    // The item's service (it registers by its bus name) and its menu's entries.
    QList<std::pair<int, QString>> menu() {
        // Needs a registered item, since first() must not be called on an empty list; start() sees
        // to that.
        QDBusMessage get = QDBusMessage::createMethodCall(
            m_watcher.m_items.first(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage path = m_connection->call(get, QDBus::Block, 5000);
        if (path.type() != QDBusMessage::ReplyMessage)
            return {};
        // Get answers with a variant that holds an object path, hence the two steps of unwrapping.
        // The path is kept for click().
        m_menuPath = path.arguments()
                         .value(0)
                         .value<QDBusVariant>()
                         .variant()
                         .value<QDBusObjectPath>()
                         .path();
        QDBusMessage layout = QDBusMessage::createMethodCall(
            m_watcher.m_items.first(), m_menuPath, QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetLayout"));
        // Parent 0 is the menu's root and depth -1 asks for all levels, of which entries() reads
        // the first.
        layout << 0 << -1 << QStringList{QStringLiteral("label"), QStringLiteral("visible")};
        return entries(m_connection->call(layout, QDBus::Block, 5000));
    }
    bool click(const QString& label) {
        // The layout is fetched anew for each click, so the id and m_menuPath belong to the menu
        // as it is now.
        for (const auto& [id, text] : menu()) {
            if (text != label)
                continue;
            QDBusMessage event = QDBusMessage::createMethodCall(
                m_watcher.m_items.first(), m_menuPath, QStringLiteral("com.canonical.dbusmenu"),
                QStringLiteral("Event"));
            // The types must match the method's signature: id, event name, data wrapped in a
            // variant, and an unsigned timestamp.
            event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
            // A reply shows that the event was accepted, not that its effect is visible yet, so
            // the tests poll for the effect.
            return m_connection->call(event, QDBus::Block, 5000).type() ==
                   QDBusMessage::ReplyMessage;
        }
        return false;
    }
    int petsShown() {
        QByteArray out;
        // The exit status is not used, because xdotool also reports failure when no window
        // matches. The anchors keep out windows whose name merely contains the word.
        m_display->run(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QStringLiteral("^Kelpling$")},
                       &out);
        // One window id per line: "11\n12\n" counts as 2. Empty output needs its own case, since
        // splitting it would still give one part.
        return int(out.trimmed().isEmpty() ? 0 : out.trimmed().split('\n').size());
    }
    bool hiddenSetting() {
        // Opened for each call to read what the program has saved by now; a missing petHidden
        // reads as false.
        QSettings settings(m_dir.path() + QStringLiteral("/config/Kelpling/Kelpling.conf"),
                           QSettings::IniFormat);
        return settings.value(QStringLiteral("petHidden")).toBool();
    }

    QTemporaryDir m_dir;
    // Optional so that SetUp() can check for the tools before it creates a display.
    std::optional<XvfbDisplay> m_display;
    QProcess m_bus;
    QString m_address;
    // Optional because the connection can be made only once the bus has told its address.
    std::optional<QDBusConnection> m_connection;
    Watcher m_watcher;
    QProcess m_program;
    QString m_menuPath;
};

} // namespace

TEST_F(TrayEndToEnd, TheMenuHidesThePetAcrossAStartAndShowsItAgain) {
    start();
    if (HasFatalFailure())
        return;
    // The pet must be on screen first, so that its going away later means something.
    ASSERT_TRUE(waitUntil([&] { return petsShown() == 1; }, 10000));
    QStringList labels;
    // Entries without a label, such as separators, are left out of the comparison.
    for (const auto& [id, label] : menu())
        if (!label.isEmpty())
            labels << label;
    // (Rest reminders are off: no pause entry.)
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Hide the Pet"), QStringLiteral("Profile Center"),
                                   QStringLiteral("Quit")}));

    ASSERT_TRUE(click(QStringLiteral("Hide the Pet")));
    EXPECT_TRUE(waitUntil([&] { return petsShown() == 0; }, 5000));
    // Checked while the program still runs, so the setting has to be saved at the click and not
    // only at quit.
    EXPECT_TRUE(hiddenSetting());

    stop();
    start();
    if (HasFatalFailure())
        return;
    // The next start: the item is there, the pet is not.
    ASSERT_TRUE(waitUntil([&] { return !menu().isEmpty(); }, 10000));
    // The condition is never true, so this simply waits 1.5 seconds. A pet that appeared late
    // would otherwise be missed by a count taken at once.
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(petsShown(), 0);
    // click() compares the whole label, so this also proves that the entry changed its text after
    // the restart.
    ASSERT_TRUE(click(QStringLiteral("Show the Pet")));
    EXPECT_TRUE(waitUntil([&] { return petsShown() == 1; }, 5000));
    EXPECT_FALSE(hiddenSetting());

    ASSERT_TRUE(click(QStringLiteral("Quit")));
    // The program has to end by itself here; stop() in TearDown() then finds nothing left to do.
    EXPECT_TRUE(waitUntil([&] { return m_program.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(m_program.exitCode(), 0);
}

#include "tray_e2e_test.moc"
