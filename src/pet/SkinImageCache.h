// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace kelpling {

// The pet's finished skin images (the skin with its shadow, in the pixels of one pixel
// ratio), kept in a folder so that a later start draws the pet without parsing and rendering
// its artwork again; at rest the SVG renderer's code and memory are then left untouched.
//
// An entry is named for everything it was made from: the artwork's bytes, a recipe from the
// caller (size, ratio, shadow), the Qt version and the byte order. A changed skin or scale
// therefore misses, and an entry is never invalidated in place. It holds raw premultiplied
// ARGB pixels behind a small header; an entry that is not exactly the size asked for is a
// miss, and the caller renders afresh.
class SkinImageCache {
public:
    static constexpr int kEntriesKept = 8;

    // Without a folder nothing is kept.
    SkinImageCache() = default;
    explicit SkinImageCache(QString folder);

    bool enabled() const { return !m_folder.isEmpty(); }
    static QByteArray key(const QByteArray& artwork, const QByteArray& recipe);

    // The image kept under `key` with the ratio set, or a null image.
    QImage find(const QByteArray& key, QSize pixels, qreal dpr) const;
    // Keeps `image` under `key`, then only the most recent kEntriesKept entries. Best effort:
    // an entry that cannot be written only means that the next start renders again.
    void store(const QByteArray& key, const QImage& image) const;

    QString folder() const { return m_folder; }

private:
    QString m_folder;
};

} // namespace kelpling
