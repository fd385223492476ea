// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kelpling::fs {

enum class Durability {
    // Written to a temporary file, flushed to disk, then renamed over the target.
    Durable,
    // Written to a temporary file and renamed over the target without waiting for the
    // disk: a crash leaves either the old or the new file, never a half-written one.
    Fast,
};

// Replaces the file at `path` whole. On failure the old file is left as it was and
// `error` (if given) describes why.
bool writeFileReplacing(const QString& path, const QByteArray& data, Durability durability,
                        QString* error = nullptr);
// The same, Fast, through a temporary file of the given name in the same folder (a name a
// sync engine leaves alone, say).
bool writeFileReplacingVia(const QString& path, const QString& tempName, const QByteArray& data,
                           QString* error = nullptr);

// The most readWholeFile reads: 64 MiB. A century of daily history is about 6 MB; anything
// larger is not one of the program's files.
inline constexpr qint64 maxReadBytes = 64LL * 1024 * 1024;

// Reads a regular file of at most maxReadBytes whole (following links). Anything else (a
// folder, a FIFO, a device, a larger file) is refused at once with `error` saying why; it
// never blocks.
std::optional<QByteArray> readWholeFile(const QString& path, QString* error = nullptr);

// What tells one version of a file from another: a file replaced or written to has another.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    quint32 mode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
    bool isRegular() const;
    bool isLink() const;
};

// The identity of the entry `name` (a bare name, no slash) of `folder`, the entry itself
// when it is a link; nullopt when it is not there.
std::optional<FileIdentity> entryIdentity(const QString& folder, const QByteArray& name);

// Reads the entry `name` (a bare name) of `folder` whole, for files that someone else put
// there: only a regular file of at most `maxBytes`, and only inside the folder. A link is
// followed while it stays inside the folder (never out of it, never through /proc's links);
// a FIFO, socket, device or folder in the folder itself is refused without being opened.
// `identity` (if given) is the identity of the file that was read.
std::optional<QByteArray> readFileInFolder(const QString& folder, const QByteArray& name,
                                           qint64 maxBytes, QString* error = nullptr,
                                           FileIdentity* identity = nullptr);

// Copies `from` to `to` through a temporary file; fails when `to` already exists.
bool copyFileNoClobber(const QString& from, const QString& to, QString* error = nullptr);

// Renames `from` to `to`; fails (without touching either) when `to` already exists.
bool renameNoClobber(const QString& from, const QString& to, QString* error = nullptr);

bool exists(const QString& path);
bool isDirectory(const QString& path);
// Creates the folder with its parents; true when it exists afterwards.
bool makePath(const QString& path);
std::optional<qint64> fileSize(const QString& path);
// Sets the file's modification time to now; false when it cannot.
bool touch(const QString& path);

struct DirEntry {
    QString path;
    std::optional<qint64> createdMSecs; // absent when the file system does not report it
    std::optional<qint64> modifiedMSecs;
};

// Every entry of a folder (hidden ones too, no recursion) with its times;
// nullopt when the folder cannot be listed.
std::optional<std::vector<DirEntry>> listEntries(const QString& folder);

// Newest first by creation time. Where the file system reports no creation time the
// modification time stands in for it; an entry with neither counts as infinitely old.
// Equal times keep the later name (names carry timestamps) first.
void sortNewestFirst(std::vector<DirEntry>& entries);

bool removeEntry(const QString& path);

} // namespace kelpling::fs
