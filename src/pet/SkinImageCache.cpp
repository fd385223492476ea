// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pet/SkinImageCache.h"

#include "base/FileSystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSysInfo>

#include <array>
#include <cstring>

namespace kelpling {
namespace {

constexpr std::array<char, 8> kMagic = {'K', 'L', 'P', 'S', 'K', 'I', 'N', '1'};
constexpr qint64 kHeaderSize = 16; // magic, then width and height as 32-bit numbers
const QString kSuffix = QStringLiteral(".skin");

qint64 pixelBytes(QSize pixels) {
    return qint64(pixels.width()) * pixels.height() * 4;
}

} // namespace

SkinImageCache::SkinImageCache(QString folder) : m_folder(std::move(folder)) {}

QByteArray SkinImageCache::key(const QByteArray& artwork, const QByteArray& recipe) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(kMagic.data(), kMagic.size()));
    hash.addData(qVersion());
    hash.addData(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "le" : "be");
    hash.addData(recipe);
    hash.addData("\n");
    hash.addData(artwork);
    return hash.result().toHex();
}

QImage SkinImageCache::find(const QByteArray& key, QSize pixels, qreal dpr) const {
    if (!enabled() || pixels.isEmpty())
        return {};
    // A regular file only, read without blocking: a FIFO or a device is a miss at once.
    const QString path = m_folder + u'/' + QString::fromLatin1(key) + kSuffix;
    const std::optional<QByteArray> entry = fs::readWholeFile(path);
    if (!entry || entry->size() != kHeaderSize + pixelBytes(pixels) ||
        std::memcmp(entry->constData(), kMagic.data(), kMagic.size()) != 0)
        return {};
    quint32 size[2];
    std::memcpy(size, entry->constData() + kMagic.size(), sizeof size);
    if (size[0] != quint32(pixels.width()) || size[1] != quint32(pixels.height()))
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Rows of 32-bit pixels need no padding, so the pixels are one block.
    if (image.isNull() || image.sizeInBytes() != pixelBytes(pixels))
        return {};
    std::memcpy(image.bits(), entry->constData() + kHeaderSize, size_t(pixelBytes(pixels)));
    image.setDevicePixelRatio(dpr);
    // The entries kept are the ones used last.
    fs::touch(path);
    return image;
}

void SkinImageCache::store(const QByteArray& key, const QImage& image) const {
    if (!enabled() || image.isNull() || !QDir().mkpath(m_folder))
        return;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.sizeInBytes() != pixelBytes(pixels.size()))
        return;
    char header[kHeaderSize];
    const quint32 size[2] = {quint32(pixels.width()), quint32(pixels.height())};
    std::memcpy(header, kMagic.data(), kMagic.size());
    std::memcpy(header + kMagic.size(), size, sizeof size);
    QSaveFile file(m_folder + u'/' + QString::fromLatin1(key) + kSuffix);
    if (!file.open(QIODevice::WriteOnly) || file.write(header, kHeaderSize) != kHeaderSize ||
        file.write(reinterpret_cast<const char*>(pixels.constBits()), pixelBytes(pixels.size())) !=
            pixelBytes(pixels.size()) ||
        !file.commit())
        return;

    const QFileInfoList entries = QDir(m_folder).entryInfoList(
        {QStringLiteral("*") + kSuffix}, QDir::Files | QDir::NoSymLinks, QDir::Time);
    // Never the one just written, whatever the times of the others (a clock that was ahead).
    const QString written = QString::fromLatin1(key) + kSuffix;
    qsizetype kept = 0;
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == written || kept++ < kEntriesKept - 1)
            continue;
        QFile::remove(entry.filePath());
    }
}

} // namespace kelpling
