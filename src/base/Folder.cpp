// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/Folder.h"

#include <QFile>

#include <utility>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelpling::fs {
namespace {

void setFolderError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// The default argument reads errno at the moment of the call, so a caller that has to clean up
// first saves the code and passes it in. All three texts go into one arg() call, which fills them
// in a single pass, so a "%2" inside a path stays as it is.
QString folderPosixError(const QString& what, const QString& path, int code = errno) {
    return QStringLiteral("%1 \"%2\": %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(code)));
}

// A single name: no separator, not "." or "..", not empty.
bool isPlainName(const QString& name) {
    // The null character is refused because the name is later passed as a C string, which ends at
    // the first null: "a\0b" would reach the system as "a".
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

} // namespace

// O_DIRECTORY makes the system refuse anything that is not a folder. There is no O_NOFOLLOW here,
// unlike in sub(), because this path may lead through links. Later calls work relative to the
// descriptor, so renaming the folder on disk does not send them elsewhere; the path text only
// builds messages, the paths of subfolders and the answer of path().
std::optional<Folder> Folder::open(const QString& path, QString* error) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setFolderError(error, folderPosixError(QStringLiteral("Cannot open the folder"), path));
        return std::nullopt;
    }
    // The new object owns the descriptor from here on and closes it in its destructor.
    return Folder(fd, path);
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
Folder::Folder(Folder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    // Without this check a self-move would close the descriptor and then keep its dead number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

Folder::~Folder() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Takes one name per call because O_NOFOLLOW guards only the last part of a path: given "a/b", the
// system would still follow a link at "a". Deeper folders are reached by calling sub() on each
// result in turn.
std::optional<Folder> Folder::sub(const QString& name, bool create, QString* error) const {
    const QString path = m_path + u'/' + name;
    if (!isPlainName(name)) {
        setFolderError(error, QStringLiteral("\"%1\" is not a plain name").arg(name));
        return std::nullopt;
    }
    const QByteArray encoded = QFile::encodeName(name);
    const auto openIt = [&] {
        return ::openat(m_fd, encoded.constData(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    };
    int fd = openIt();
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST is not a failure: another process may have made the entry since the first
        // attempt. The second open then decides whether what is there is a real folder.
        if (::mkdirat(m_fd, encoded.constData(), 0755) != 0 && errno != EEXIST) {
            setFolderError(error, folderPosixError(QStringLiteral("Cannot create"), path));
            return std::nullopt;
        }
        fd = openIt();
    }
    if (fd < 0) {
        // O_NOFOLLOW on a link fails with ELOOP; O_DIRECTORY on a link to a folder with
        // ENOTDIR: both are "a link, refused".
        struct stat st {};
        if (::fstatat(m_fd, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            setFolderError(error, QStringLiteral("\"%1\" is a link; not following it").arg(path));
        else
            setFolderError(error, folderPosixError(QStringLiteral("Cannot open the folder"), path));
        return std::nullopt;
    }
    return Folder(fd, path);
}

std::optional<QStringList> Folder::names(QString* error) const {
    // Opening "." anew gives the listing its own read position, so each call starts at the first
    // entry. It also leaves m_fd open, since closedir() closes the descriptor that fdopendir()
    // took over.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        setFolderError(error, folderPosixError(QStringLiteral("Cannot list"), m_path));
        // When fdopendir() fails it has not taken the descriptor, which must then be closed here.
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    QStringList out;
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name != u"." && name != u"..")
            out.append(name);
    }
    ::closedir(dir);
    // readdir() promises no order; sorting gives callers the same order for the same set of names.
    out.sort();
    return out;
}

// Looks at the entry itself without opening it, so a link to a folder reports S_ISLNK and the
// answer is false. A bad name or a failed lookup is also false.
bool Folder::hasSubFolder(const QString& name) const {
    struct stat st {};
    return isPlainName(name) &&
           ::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
}

std::optional<QByteArray> Folder::read(const QString& name, qint64 maxBytes, QString* error) const {
    const QString path = m_path + u'/' + name;
    if (!isPlainName(name)) {
        setFolderError(error, QStringLiteral("\"%1\" is not a plain name").arg(name));
        return std::nullopt;
    }
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, and O_NOCTTY
    // keeps a terminal from becoming the program's controlling one. Both matter because the kind
    // of file is known only after the open.
    const int fd = ::openat(m_fd, QFile::encodeName(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ELOOP)
            setFolderError(error, QStringLiteral("\"%1\" is a link; not following it").arg(path));
        else
            setFolderError(error, folderPosixError(QStringLiteral("Cannot open"), path));
        return std::nullopt;
    }
    struct stat st {};
    // The kind and size are asked of the open descriptor, not of the name, so they describe the
    // very file that is read below even if the name is given to another file meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setFolderError(error, QStringLiteral("\"%1\" is not a regular file").arg(path));
        ::close(fd);
        return std::nullopt;
    }
    // Shared by the check before reading and the one during it; it closes the descriptor, so the
    // caller must return straight away.
    const auto tooLarge = [&] {
        setFolderError(error,
                       QStringLiteral("\"%1\" is larger than %2 bytes").arg(path).arg(maxBytes));
        ::close(fd);
        return std::nullopt;
    };
    // Refusing here also bounds the reserve() below by maxBytes.
    if (st.st_size > maxBytes)
        return tooLarge();
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char chunk[64 * 1024];
    // Reads until the end of the file instead of trusting the size seen earlier. The limit is
    // checked after each chunk, so the buffer passes it by one chunk at most: with maxBytes
    // 100000, a file that has grown is refused at 131072 bytes after two full chunks. Exactly
    // maxBytes is accepted.
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setFolderError(error, folderPosixError(QStringLiteral("Cannot read"), path));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
        if (bytes.size() > maxBytes) // grew while read
            return tooLarge();
    }
    ::close(fd);
    return bytes;
}

std::optional<Folder::Stamp> Folder::stamp(const QString& name) const {
    struct stat st {};
    if (!isPlainName(name) ||
        ::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005. Two stamps
    // are equal only when both size and time agree.
    return Stamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The temporary file sits in the same folder as the target, since a rename cannot cross file
// systems. Readers of the target see the old content or the new, because the name changes hands
// only in the final rename.
bool Folder::writeReplacing(const QString& name, const QString& tempName, const QByteArray& data,
                            QString* error) const {
    const QString path = m_path + u'/' + name;
    if (!isPlainName(name) || !isPlainName(tempName)) {
        setFolderError(error, QStringLiteral("\"%1\" is not a plain name").arg(name));
        return false;
    }
    const QByteArray target = QFile::encodeName(name), temp = QFile::encodeName(tempName);
    // Always a new file of our own: a stale one (or a link planted in its place) is removed
    // first, never opened and truncated.
    ::unlinkat(m_fd, temp.constData(), 0);
    // O_EXCL makes the open fail if something has taken the temporary name again since the removal
    // above.
    const int fd = ::openat(m_fd, temp.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        setFolderError(error,
                       folderPosixError(QStringLiteral("Cannot create"), m_path + u'/' + tempName));
        return false;
    }
    // errno is saved first because close() and unlinkat() may overwrite it before the message is
    // built.
    const auto fail = [&](const QString& what) {
        const int code = errno;
        ::close(fd);
        ::unlinkat(m_fd, temp.constData(), 0);
        setFolderError(error, folderPosixError(what, path, code));
        return false;
    };
    const char* p = data.constData();
    qsizetype left = data.size();
    // write() may take fewer bytes than offered, so the pointer and the remainder advance by what
    // it took. Empty data skips the loop and leaves an empty file to be renamed.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(QStringLiteral("Cannot write"));
        p += n;
        left -= n;
    }
    // Some file systems report a failed write only at close(). This does not go through fail(),
    // which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlinkat(m_fd, temp.constData(), 0);
        setFolderError(error, folderPosixError(QStringLiteral("Cannot write"), path, code));
        return false;
    }
    // rename() replaces a link in the target's place rather than writing through it.
    if (::renameat(m_fd, temp.constData(), m_fd, target.constData()) != 0) {
        const int code = errno;
        ::unlinkat(m_fd, temp.constData(), 0);
        setFolderError(error, folderPosixError(QStringLiteral("Cannot replace"), path, code));
        return false;
    }
    return true;
}

} // namespace kelpling::fs
