// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kelpling::test {

// A Syncthing daemon of the test's own: its own home, its GUI and sync ports on 127.0.0.1,
// and nothing that reaches beyond the machine (no global or local discovery, relays, NAT
// traversal, STUN, usage or crash reports, upgrades). Stopped by the destructor.
class SyncthingNode {
public:
    explicit SyncthingNode(const QString& name);
    ~SyncthingNode();
    SyncthingNode(const SyncthingNode&) = delete;
    SyncthingNode& operator=(const SyncthingNode&) = delete;

    // Why it cannot run here (Syncthing not installed, it did not start), or empty.
    QString skipReason() const { return m_skip; }
    QString deviceId() const { return m_deviceId; }
    QString address() const; // tcp://127.0.0.1:port
    // The folder it shares.
    QString folder() const { return m_dir.path() + QStringLiteral("/Sync"); }

    bool start();
    void stop();
    // The REST API, with the daemon's key: a JSON body (may be empty); nullopt when the
    // request failed.
    std::optional<QJsonDocument> call(const QByteArray& verb, const QString& path,
                                      const QJsonDocument& body = {});
    // Pairs with `other` and shares folder `folderId` with it (both through the REST API).
    bool pairWith(const SyncthingNode& other, const QString& folderId);
    // Whether it is connected to `other` now.
    bool connectedTo(const SyncthingNode& other);
    QByteArray log();

private:
    QString m_name;
    QTemporaryDir m_dir;
    QString m_home;
    QString m_deviceId;
    QString m_apiKey;
    int m_guiPort = 0;
    int m_listenPort = 0;
    QProcess m_process;
    QByteArray m_log;
    QString m_skip;
};

} // namespace kelpling::test
