// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelpling::fs {

// An open folder, walked into one name at a time without ever following a link: for folders
// that other people's computers fill (a sync folder), where a link planted anywhere must
// neither be written through nor read through. The folder given to open() itself is the
// user's choice and may be reached through links; everything below it may not.
class Folder {
public:
    // Opens `path` (links in it followed). nullopt, with `error`, when it is not a folder
    // that can be opened.
    static std::optional<Folder> open(const QString& path, QString* error = nullptr);

    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    QString path() const { return m_path; }

    // The folder `name` inside this one (a single name, never a link; made when `create` and
    // it is missing). nullopt, with `error`, when it is missing, a link or not a folder.
    std::optional<Folder> sub(const QString& name, bool create, QString* error = nullptr) const;
    // The names in this folder, without "." and "..". nullopt when it cannot be listed.
    std::optional<QStringList> names(QString* error = nullptr) const;
    // Whether `name` is a folder of its own here (not a link to one).
    bool hasSubFolder(const QString& name) const;

    // Reads the regular file `name` of at most `maxBytes` whole; a link, a FIFO, a device or
    // a larger file is refused at once with `error` saying why. Never blocks on the file's
    // kind and never follows a link.
    std::optional<QByteArray> read(const QString& name, qint64 maxBytes,
                                   QString* error = nullptr) const;
    // Size and modification time of the file `name` (not followed); nullopt when absent.
    struct Stamp {
        qint64 size = -1;
        qint64 modifiedNSecs = -1;
        bool operator==(const Stamp&) const = default;
    };
    std::optional<Stamp> stamp(const QString& name) const;

    // Replaces the file `name` whole: written to `tempName` (created anew, never through a
    // link) and renamed over it. On failure the old file is left as it was.
    bool writeReplacing(const QString& name, const QString& tempName, const QByteArray& data,
                        QString* error = nullptr) const;

private:
    Folder(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1;
    QString m_path;
};

} // namespace kelpling::fs
