// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Syncthing.h"

#include "support/XvfbDisplay.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>

namespace kelpling::test {
namespace {
// Runs a Syncthing daemon for the end-to-end tests and drives it over its REST API. The
// constructor has syncthing generate a home, takes the device ID from the output and the API key
// from config.xml, and rewrites that file for loopback; on failure it leaves a reason in m_skip,
// to be read before start(). start() serves that home until the API answers, and pairWith() and
// connectedTo() then go through call(). Ports, key and home last as long as the object, so a
// stopped node comes back under the same address.
int freePort() {
    QTcpServer probe;
    // Port 0 lets the system pick an unused port; the probe closes on return, which leaves the
    // port for the daemon to bind.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Sets an option of config.xml's <options> (or anything written <name>value</name>).
void setElement(QString& xml, const QString& name, const QString& value) {
    // Matches an element without attributes or children, and replace() changes each match; a name
    // that does not occur leaves the XML as it was.
    const QRegularExpression element(QStringLiteral("<%1>[^<]*</%1>").arg(name));
    xml.replace(element, QStringLiteral("<%1>%2</%1>").arg(name, value));
}
} // namespace

SyncthingNode::SyncthingNode(const QString& name)
    : m_name(name), m_home(m_dir.path() + QStringLiteral("/home")) {
    const QString syncthing = findProgram(QStringLiteral("syncthing"));
    if (syncthing.isEmpty()) {
        m_skip = QStringLiteral("syncthing is not installed");
        return;
    }
    QProcess generate;
    // One stream for both channels, so the device ID and any error text are found whichever one
    // syncthing writes to.
    generate.setProcessChannelMode(QProcess::MergedChannels);
    generate.start(syncthing,
                   {QStringLiteral("generate"), QStringLiteral("--home=") + m_home,
                    QStringLiteral("--no-default-folder"), QStringLiteral("--skip-port-probing")});
    // waitForFinished() is also false when the process could not start, so that case gets a reason
    // here too.
    if (!generate.waitForFinished(60000) || generate.exitCode() != 0) {
        m_skip = QStringLiteral("syncthing generate failed: ") +
                 QString::fromLocal8Bit(generate.readAll());
        return;
    }
    // The output is still unread on this path. "Device ID: AB12-CD34" would give "AB12-CD34";
    // without a match the capture is empty, which is caught below.
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("Device ID: ([A-Z0-9-]+)"))
                                           .match(QString::fromLocal8Bit(generate.readAll()));
    m_deviceId = id.captured(1);
    // Both ports must be set before the XML is edited, because address() and the GUI address are
    // built from them.
    m_guiPort = freePort();
    m_listenPort = freePort();
    QFile config(m_home + QStringLiteral("/config.xml"));
    if (m_deviceId.isEmpty() || !config.open(QIODevice::ReadOnly)) {
        m_skip = QStringLiteral("syncthing generate wrote no device id or configuration");
        return;
    }
    QString xml = QString::fromUtf8(config.readAll());
    config.close();
    m_apiKey =
        QRegularExpression(QStringLiteral("<apikey>([^<]+)</apikey>")).match(xml).captured(1);
    // Loopback only: nothing is announced, relayed, probed or reported anywhere.
    setElement(xml, QStringLiteral("listenAddress"), address());
    // setElement() would rewrite each plain <address> in the file, so this match is tied to the
    // one that directly follows the <gui> tag. The offsets used below hold only while xml is not
    // edited between the match and the replacement.
    const QRegularExpressionMatch gui =
        QRegularExpression(QStringLiteral("(<gui[^>]*>\\s*<address>)[^<]*(</address>)")).match(xml);
    if (gui.hasMatch())
        xml.replace(gui.capturedStart(0), gui.capturedLength(0),
                    gui.captured(1) + QStringLiteral("127.0.0.1:%1").arg(m_guiPort) +
                        gui.captured(2));
    for (const char* off :
         {"globalAnnounceEnabled", "localAnnounceEnabled", "relaysEnabled", "natEnabled",
          "startBrowser", "crashReportingEnabled", "announceLANAddresses"})
        setElement(xml, QString::fromLatin1(off), QStringLiteral("false"));
    setElement(xml, QStringLiteral("urAccepted"), QStringLiteral("-1"));
    setElement(xml, QStringLiteral("autoUpgradeIntervalH"), QStringLiteral("0"));
    setElement(xml, QStringLiteral("stunKeepaliveStartS"), QStringLiteral("0"));
    // A short retry interval lets two daemons find each other again soon after one of them was
    // stopped.
    setElement(xml, QStringLiteral("reconnectionIntervalS"), QStringLiteral("2"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_skip = QStringLiteral("cannot write syncthing's configuration");
        return;
    }
    // config closes when the constructor returns, so the text is flushed to disk before start()
    // can be called.
    config.write(xml.toUtf8());
}

SyncthingNode::~SyncthingNode() {
    stop();
}

QString SyncthingNode::address() const {
    return QStringLiteral("tcp://127.0.0.1:%1").arg(m_listenPort);
}

bool SyncthingNode::start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    env.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
    // Whatever the daemon looks up under HOME lands in the temporary directory, not in the home of
    // the user who runs the test.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(findProgram(QStringLiteral("syncthing")),
                    {QStringLiteral("serve"), QStringLiteral("--home=") + m_home,
                     QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                     QStringLiteral("--no-upgrade")});
    if (!m_process.waitForStarted(10000))
        return false;
    // A started process does not answer requests yet. The ping also carries the API key, so
    // success shows that port and key match the configuration.
    return waitUntil(
        [this] { return call("GET", QStringLiteral("/rest/system/ping")).has_value(); }, 60000);
}

void SyncthingNode::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks first, so the daemon can shut down in order; it is killed only after 15 seconds without
    // an exit.
    m_process.terminate();
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Read after the exit to include the last lines; m_log keeps growing over restarts.
    m_log += m_process.readAll();
}

QByteArray SyncthingNode::log() {
    m_log += m_process.readAll();
    return m_log;
}

std::optional<QJsonDocument> SyncthingNode::call(const QByteArray& verb, const QString& path,
                                                 const QJsonDocument& body) {
    QNetworkAccessManager network;
    // A proxy set for the system must not get between the test and the loopback port.
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_guiPort).arg(path)));
    request.setRawHeader("X-API-Key", m_apiKey.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A stalled request is aborted after 10 seconds, which also emits finished and so ends the
    // event loop below.
    request.setTransferTimeout(10000);
    QNetworkReply* reply = network.sendCustomRequest(
        request, verb, body.isNull() ? QByteArray() : body.toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    if (!ok)
        return std::nullopt;
    // A success without a body becomes an empty object, so callers can tell it from nullopt, which
    // means failure.
    return answer.isEmpty() ? QJsonDocument(QJsonObject()) : QJsonDocument::fromJson(answer);
}

bool SyncthingNode::pairWith(const SyncthingNode& other, const QString& folderId) {
    // Discovery is off, so the other node's address has to be given here. This configures one side
    // only: the other node needs the same call with the roles swapped.
    const QJsonObject device{{QStringLiteral("deviceID"), other.deviceId()},
                             {QStringLiteral("name"), other.m_name},
                             {QStringLiteral("addresses"), QJsonArray{other.address()}}};
    if (!call("POST", QStringLiteral("/rest/config/devices"), QJsonDocument(device)))
        return false;
    // Sent after the device, since the folder names it as a member. The watcher reports changes
    // after about a second, and the 10-second rescan picks up what it missed.
    const QJsonObject folder{
        {QStringLiteral("id"), folderId},
        {QStringLiteral("label"), folderId},
        {QStringLiteral("path"), this->folder()},
        {QStringLiteral("type"), QStringLiteral("sendreceive")},
        {QStringLiteral("fsWatcherEnabled"), true},
        {QStringLiteral("fsWatcherDelayS"), 1},
        {QStringLiteral("rescanIntervalS"), 10},
        {QStringLiteral("devices"),
         QJsonArray{QJsonObject{{QStringLiteral("deviceID"), deviceId()}},
                    QJsonObject{{QStringLiteral("deviceID"), other.deviceId()}}}}};
    return call("POST", QStringLiteral("/rest/config/folders"), QJsonDocument(folder)).has_value();
}

bool SyncthingNode::connectedTo(const SyncthingNode& other) {
    const auto answer = call("GET", QStringLiteral("/rest/system/connections"));
    // Missing keys turn into empty objects and then false, so a device that is not listed counts
    // as not connected, as does a failed request.
    return answer && answer->object()
                         .value(QStringLiteral("connections"))
                         .toObject()
                         .value(other.deviceId())
                         .toObject()
                         .value(QStringLiteral("connected"))
                         .toBool();
}

} // namespace kelpling::test
