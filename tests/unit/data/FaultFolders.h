// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Real file-system faults made by a test for one folder: read-only, or a tiny disk that can
// be filled. Root ignores permission bits, so as root a read-only folder is a read-only bind
// mount of the folder onto itself (or, without mount rights, the immutable attribute); the
// tiny disk is a tmpfs. Mounts are made in a mount namespace of the test process's own where
// that is possible, so none outlives the process; each guard also undoes its fault itself.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kelpling::test {

namespace fault_detail {
inline QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Mounts from here on stay inside this process (and its children).
inline bool privateMounts() {
    static const bool done = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return done;
}

inline bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
} // namespace fault_detail

// Makes a folder read-only for this process until `lift()` or destruction. `active()` says
// whether that worked; `why()` says how, or why not (for a skip message).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(path) {
        const QByteArray p = QFile::encodeName(path);
        if (::geteuid() != 0) {
            m_how = How::Mode;
            m_active = ::chmod(p.constData(), 0555) == 0;
            m_why = m_active ? QStringLiteral("mode 0555") : fault_detail::lastError();
            return;
        }
        fault_detail::privateMounts();
        if (::mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) == 0) {
            if (::mount(nullptr, p.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                        nullptr) == 0) {
                m_how = How::BindMount;
                m_active = true;
                m_why = QStringLiteral("read-only bind mount");
                return;
            }
            ::umount2(p.constData(), MNT_DETACH);
        }
        const QString mountError = fault_detail::lastError();
        if (fault_detail::setImmutable(path, true)) {
            m_how = How::Immutable;
            m_active = true;
            m_why = QStringLiteral("immutable attribute");
            return;
        }
        m_why = QStringLiteral("root, but neither a read-only bind mount (%1) nor the immutable "
                               "attribute (%2) is possible here")
                    .arg(mountError, fault_detail::lastError());
    }
    ~ReadOnlyFolder() { lift(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool active() const { return m_active; }
    QString why() const { return m_why; }

    void lift() {
        if (!m_active)
            return;
        m_active = false;
        const QByteArray p = QFile::encodeName(m_path);
        switch (m_how) {
        case How::Mode:
            ::chmod(p.constData(), 0755);
            break;
        case How::BindMount:
            ::umount2(p.constData(), MNT_DETACH);
            break;
        case How::Immutable:
            fault_detail::setImmutable(m_path, false);
            break;
        }
    }

private:
    enum class How { Mode, BindMount, Immutable };
    QString m_path;
    How m_how = How::Mode;
    bool m_active = false;
    QString m_why;
};

// A tmpfs of `bytes` mounted on a folder (root only), with a filler file that takes up the
// free space on request. Unmounted by `unmount()` or the destructor, whatever happened.
class TinyDisk {
public:
    TinyDisk(const QString& path, qint64 bytes) : m_path(path) {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("mounting a small tmpfs needs root");
            return;
        }
        fault_detail::privateMounts();
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            m_why = QStringLiteral("cannot mount a tmpfs: ") + fault_detail::lastError();
            return;
        }
        m_mounted = true;
    }
    ~TinyDisk() { unmount(); }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }

    qint64 freeBytes() const {
        struct statvfs s = {};
        if (::statvfs(QFile::encodeName(m_path).constData(), &s) != 0)
            return -1;
        return qint64(s.f_bavail) * qint64(s.f_frsize);
    }

    // Fills the disk up to `leaveFree` bytes (rounded to whole pages).
    void fill(qint64 leaveFree) {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QByteArray page(4096, 'x');
        while (freeBytes() > leaveFree && filler.write(page) == page.size()) {
        }
    }
    // Gives the space back.
    void release() { QFile::remove(fillerPath()); }

    void unmount() {
        if (!m_mounted)
            return;
        m_mounted = false;
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }

private:
    QString fillerPath() const { return m_path + QStringLiteral("/.filler"); }
    QString m_path;
    bool m_mounted = false;
    QString m_why;
};

// The entries of a folder (hidden ones too), sorted: what a fault must not leave behind.
inline QStringList folderEntries(const QString& path) {
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace kelpling::test
