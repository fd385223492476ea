// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kelpling::fs {
namespace {

// Callers may pass null when they don't want the message, so failures can be reported without
// testing the pointer first.
void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// Reads errno, so it has to run before any cleanup such as close or unlink, which may overwrite
// the value. The arguments go in with one multi-argument call, so a path that itself contains "%3"
// is not expanded again.
QString posixError(const QString& what, const QString& path) {
    return QStringLiteral("%1 \"%2\": %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Writes everything to a temporary file beside the target and swaps it in only once it is
// complete, so a process that dies midway leaves the target untouched. Nothing is synced to disk
// here; writeDurable does that.
bool writeFast(const QString& path, const QByteArray& data, QString* error,
               const QString& tempName = {}) {
    const QByteArray target = QFile::encodeName(path);
    // The temporary stays in the target's folder because a rename cannot cross file systems. For
    // "/a/b.json" it is "/a/b.json.tmp", or "/a/x" when tempName is "x".
    const QByteArray temp = tempName.isEmpty()
                                ? target + ".tmp"
                                : QFile::encodeName(QFileInfo(path).path() + u'/' + tempName);
    // Always a new file of our own: a stale one (or a link planted in its place) is removed
    // first, never opened and truncated.
    ::unlink(temp.constData());
    // O_EXCL makes the open fail if the name has come back since the unlink. The mode comes from
    // 0644 and the umask, not from the file being replaced.
    const int fd =
        ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, posixError(QStringLiteral("Cannot create"), QFile::decodeName(temp)));
        return false;
    }
    const char* p = data.constData();
    qsizetype left = data.size();
    // One write may take fewer bytes than asked, so p and left move on by what was accepted. Empty
    // data skips the loop and gives an empty file.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, otherwise the loop could spin without progress.
        if (n <= 0) {
            setError(error, posixError(QStringLiteral("Cannot write"), QFile::decodeName(temp)));
            ::close(fd);
            ::unlink(temp.constData());
            return false;
        }
        p += n;
        left -= n;
    }
    // Some file systems report a failed write only at close, so the target is not touched until
    // this has succeeded.
    if (::close(fd) != 0) {
        setError(error, posixError(QStringLiteral("Cannot write"), QFile::decodeName(temp)));
        ::unlink(temp.constData());
        return false;
    }
    // Swapping the new file in and then unlinking the old one gives the same all-or-nothing
    // result as renaming over the target, without ext4's forced writeback on
    // replace-by-rename (110 us against 17 us a write here). Fall back to a plain rename
    // where the target does not exist yet or the file system cannot exchange.
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) ==
        0) {
        // After the exchange the temporary name holds the old target, and removing it completes
        // the replacement.
        if (::unlink(temp.constData()) == 0)
            return true;
        // The target was not a file (a folder, say): put it back and fail.
        setError(error, posixError(QStringLiteral("Cannot replace"), path));
        ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
        ::unlink(temp.constData());
        return false;
    }
    // Reached after any failed exchange, with the complete new data still under the temporary
    // name.
    if (::rename(temp.constData(), target.constData()) != 0) {
        setError(error, posixError(QStringLiteral("Cannot replace"), path));
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

// QSaveFile collects the data in a temporary file of its own and commit renames it over the
// target. Each failure before that leaves the old file in place.
bool writeDurable(const QString& path, const QByteArray& data, QString* error) {
    QSaveFile file(path);
    // Never fall back to writing the target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    // Covers both an error, returned as -1, and a short count.
    if (file.write(data) != data.size()) {
        setError(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    // QSaveFile syncs before it renames but does not report a failed sync: data the disk
    // did not store must never replace the last good file.
    if (!file.flush() || ::fdatasync(file.handle()) != 0) {
        // The order of the two steps matters: flush hands Qt's buffer to the kernel, and only then
        // can fdatasync cover those bytes.
        setError(error, posixError(QStringLiteral("Cannot sync"), path));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool writeFileReplacing(const QString& path, const QByteArray& data, Durability durability,
                        QString* error) {
    return durability == Durability::Durable ? writeDurable(path, data, error)
                                             : writeFast(path, data, error);
}

// Takes the fast way, without a sync. Whatever file already has tempName in the target's folder is
// deleted, and an empty tempName means the default ".tmp" name.
bool writeFileReplacingVia(const QString& path, const QString& tempName, const QByteArray& data,
                           QString* error) {
    return writeFast(path, data, error, tempName);
}

// An empty file gives an empty array, while nullopt means failure, so callers must test the
// optional and not the length. Links are followed.
std::optional<QByteArray> readWholeFile(const QString& path, QString* error) {
    // Never blocks (a FIFO in the file's place) and never reads forever (a link to
    // /dev/zero): only a regular file of at most maxReadBytes is read.
    const QByteArray name = QFile::encodeName(path);
    // With O_NONBLOCK a FIFO that has no writer opens at once instead of waiting, and the type
    // check below then turns it away.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, posixError(QStringLiteral("Cannot open"), path));
        return std::nullopt;
    }
    struct stat st {};
    // Asks the descriptor, not the path, so the file that is checked is the very file that is
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("\"%1\" is not a regular file").arg(path));
        ::close(fd);
        return std::nullopt;
    }
    if (st.st_size > maxReadBytes) {
        setError(error,
                 QStringLiteral("\"%1\" is larger than %2 bytes").arg(path).arg(maxReadBytes));
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    // Only a hint: a file that reports size 0, as many under /proc do, is still read to its end.
    bytes.reserve(qsizetype(st.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setError(error, posixError(QStringLiteral("Cannot read"), path));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
        // Tested after each chunk, so memory use passes the limit by at most one chunk of 65536
        // bytes.
        if (bytes.size() > maxReadBytes) { // grew while read
            setError(error,
                     QStringLiteral("\"%1\" is larger than %2 bytes").arg(path).arg(maxReadBytes));
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

namespace {

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.mode = st.st_mode;
    id.size = st.st_size;
    // The cast comes before the multiplication to keep it in 64 bits. 5 s and 20 ns become
    // 5000000020.
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

// A descriptor closed however the function leaves.
struct Fd {
    // A negative value means nothing is open, so a failed open can be stored here directly. Don't
    // copy an Fd: both copies would close the same descriptor.
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Accepts a single path component only: "a.txt" passes, "a/b" and ".." do not. A zero byte is
// refused because system calls would stop at it and see a shorter name.
bool bareName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0');
}

} // namespace

bool FileIdentity::isRegular() const {
    return S_ISREG(mode);
}

// Can be true only for an identity taken without following links, as entryIdentity does;
// readFileInFolder fills in regular files only.
bool FileIdentity::isLink() const {
    return S_ISLNK(mode);
}

// Uses lstat, so a link is described itself and not what it points to. A bad name and a missing
// entry both give nullopt.
std::optional<FileIdentity> entryIdentity(const QString& folder, const QByteArray& name) {
    if (!bareName(name))
        return std::nullopt;
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

// Reads one entry relative to an open folder, following a link only while it stays inside. Both
// descriptors are held in Fd, so the early returns need no cleanup.
std::optional<QByteArray> readFileInFolder(const QString& folder, const QByteArray& name,
                                           qint64 maxBytes, QString* error,
                                           FileIdentity* identity) {
    if (!bareName(name)) {
        setError(error, QStringLiteral("not a name in the folder"));
        return std::nullopt;
    }
    // Later lookups start from this descriptor, so they stay in the same folder even if its path
    // is renamed or replaced meanwhile.
    Fd dir{::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) {
        setError(error, QStringLiteral("the folder cannot be opened: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    struct stat st {};
    if (::fstatat(dir.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    // Opening a FIFO or a device can wait or do things: only files and links are opened.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        setError(error, QStringLiteral("not a plain file"));
        return std::nullopt;
    }
    // Must start zeroed: the kernel refuses the call if mode is set without a creating flag.
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // A link to "sub/b.txt" opens, while one to "../b.txt" or to an absolute path fails with
    // EXDEV.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    Fd file{int(::syscall(SYS_openat2, dir.fd, name.constData(), &how, sizeof how))};
    if (file.fd < 0 && errno == ENOSYS) // an older kernel: no links at all
        file.fd = ::openat(dir.fd, name.constData(),
                           O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (file.fd < 0) {
        // EXDEV comes from RESOLVE_BENEATH, ELOOP from a refused link, including any link in the
        // O_NOFOLLOW fallback.
        setError(error, errno == EXDEV || errno == ELOOP
                            ? QStringLiteral("a link that leads out of the folder")
                            : QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    // Needed again because a link may lead to a folder or a FIFO, and the entry may have changed
    // since the first look. It also refills st from the opened file, on which the identity and
    // size below rely.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("not a plain file"));
        return std::nullopt;
    }
    // Set before the size check, so the caller learns the identity even of a file that is refused
    // as too large.
    if (identity)
        *identity = identityOf(st);
    if (st.st_size > maxBytes) {
        setError(error, QStringLiteral("larger than %1 bytes").arg(maxBytes));
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setError(error, QString::fromLocal8Bit(std::strerror(errno)));
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
        if (bytes.size() > maxBytes) { // grew while read
            setError(error, QStringLiteral("larger than %1 bytes").arg(maxBytes));
            return std::nullopt;
        }
    }
    return bytes;
}

// The content passes through memory, so a source above maxReadBytes is refused. Permissions and
// times are not carried over.
bool copyFileNoClobber(const QString& from, const QString& to, QString* error) {
    if (exists(to)) {
        setError(error, QStringLiteral("\"%1\" already exists").arg(to));
        return false;
    }
    const auto bytes = readWholeFile(from, error);
    if (!bytes)
        return false;
    return writeDurable(to, *bytes, error);
}

// RENAME_NOREPLACE tests for the target and renames in one kernel step, so no separate check is
// needed.
bool renameNoClobber(const QString& from, const QString& to, QString* error) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    // Other errors, such as EEXIST for a taken name, go straight to the message. If the link fails
    // as well, errno holds that newer reason.
    if (errno == EINVAL) {
        // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return true;
        }
    }
    setError(error, posixError(QStringLiteral("Cannot rename"), from));
    return false;
}

// Follows links, so a link whose target is gone counts as not existing.
bool exists(const QString& path) {
    return QFileInfo::exists(path);
}

bool isDirectory(const QString& path) {
    return QFileInfo(path).isDir();
}

bool makePath(const QString& path) {
    // The common case, a folder that exists, costs one system call.
    if (::mkdir(QFile::encodeName(path).constData(), 0755) == 0)
        return true;
    // The name may belong to a file, so EEXIST alone does not mean success.
    if (errno == EEXIST)
        return QFileInfo(path).isDir();
    // Handles the remaining failures, chiefly a missing parent, by creating the whole chain.
    return QDir().mkpath(path);
}

std::optional<qint64> fileSize(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.size();
}

// Null times set both access and modification time to now. A missing file is not created and gives
// false.
bool touch(const QString& path) {
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0) == 0;
}

// An empty folder gives an empty list, one that is missing or unreadable gives nullopt. The order
// is whatever the file system returns; sortNewestFirst puts it right.
std::optional<std::vector<DirEntry>> listEntries(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    // Hidden brings in dot files, and System brings in FIFOs, sockets and broken links, which
    // would otherwise be left out.
    const QFileInfoList infos = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    std::vector<DirEntry> entries;
    entries.reserve(static_cast<size_t>(infos.size()));
    for (const QFileInfo& info : infos) {
        DirEntry e{info.absoluteFilePath(), std::nullopt, std::nullopt};
        // Not every file system records a creation time; the field then stays empty and sorting
        // falls back to the modification time.
        if (const QDateTime born = info.birthTime(); born.isValid())
            e.createdMSecs = born.toMSecsSinceEpoch();
        if (const QDateTime mod = info.lastModified(); mod.isValid())
            e.modifiedMSecs = mod.toMSecsSinceEpoch();
        entries.push_back(std::move(e));
    }
    return entries;
}

void sortNewestFirst(std::vector<DirEntry>& entries) {
    // Creation time wins when known: an entry created at 100 and modified at 900 sorts as 100.
    auto key = [](const DirEntry& e) {
        return e.createdMSecs ? e.createdMSecs : e.modifiedMSecs;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const DirEntry& a, const DirEntry& b) {
        const auto ka = key(a), kb = key(b);
        // Keys 300, none, 200 come out as 300, 200, none. Two entries without a time compare equal
        // here and go on to the path.
        if (ka != kb) {
            if (!ka)
                return false; // no time at all: oldest
            if (!kb)
                return true;
            return *ka > *kb;
        }
        // Ties go by path in descending order, so "b2" precedes "b1" and the result does not
        // depend on the listing order.
        return a.path > b.path;
    });
}

bool removeEntry(const QString& path) {
    const QFileInfo info(path);
    // isDir follows links, so the second test is what keeps a link to a folder from having that
    // folder's contents deleted; only the link itself is removed.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace kelpling::fs
