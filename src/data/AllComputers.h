#pragma once

#include "data/SyncFolder.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QFileSystemWatcher;
class QTimer;

namespace kelpling {

// The sync folder as this computer uses it: writes this computer's own folder in it, and
// reads every other computer's folder, again whenever the sync engine changes one (an
// inotify watch through QFileSystemWatcher: no polling, nothing wakes at rest).
//
// - Reading is idempotent: each computer's folder is read whole and replaces what was read
//   of it before; a folder whose files did not change (size and time) is not read again.
// - A damaged folder is skipped with a log line and never written to; what was read of it
//   before stays until it reads again. A folder that vanishes (an unmounted share) keeps
//   the others as last read.
// - This computer's own folder is never read as another computer's: its counts come live
//   from the store. A second writer with this computer's id (two computers made from one
//   disk image) is told by device.json's host name: this computer then takes a new id.
class AllComputers : public QObject {
    Q_OBJECT
public:
    // `own`: this computer's counts as they are now (the history with today's live record,
    // today's hours), written to its folder by writeOwn().
    AllComputers(QString syncFolder, QString deviceId, QString hostName,
                 std::function<sync::DeviceActivity()> own, QObject* parent = nullptr);
    ~AllComputers() override;

    QString syncFolder() const { return m_syncFolder; }
    QString deviceId() const { return m_deviceId; }
    QString hostName() const { return m_hostName; }

    // Reads what changed and starts watching; called once at start, then by the watch.
    void refresh();
    const sync::Others& others() const { return m_others; }
    // How many folders the last refresh read (the rest were unchanged), for the tests and
    // the benchmark.
    int lastReads() const { return m_lastReads; }

    // Writes this computer's folder now. False, with a log line, when it could not.
    bool writeOwn();
    // Asks for writeOwn() within `delay` (at most one write per delay while counting).
    void scheduleWrite(int delayMs = 30000);
    // Moves another computer's folder to forgotten/ (the sync engine carries the move); its
    // counts are never deleted. False, with `error`, when it could not be moved.
    bool forget(const QString& deviceId, QString* error);

Q_SIGNALS:
    // The other computers' counts changed.
    void changed();
    // This computer took a new id (another computer wrote with the old one).
    void deviceIdChanged(const QString& id);

private:
    struct Signature {
        qint64 size = -1;
        qint64 modified = -1;
        bool operator==(const Signature&) const = default;
    };
    struct Entry {
        QList<Signature> files;
        std::optional<sync::DeviceActivity> activity;
    };
    QList<Signature> signatureOf(const QString& folder) const;
    void watch(const QStringList& folders);

    QString m_syncFolder;
    QString m_deviceId;
    QString m_hostName;
    std::function<sync::DeviceActivity()> m_own;
    QHash<QString, Entry> m_read; // by device id
    sync::Others m_others;
    int m_lastReads = 0;
    bool m_toldVanished = false;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_refreshSoon = nullptr;
    QTimer* m_writeSoon = nullptr;
};

} // namespace kelpling
