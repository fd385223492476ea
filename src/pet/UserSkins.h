#pragma once

#include "pet/SkinManager.h"

#include <QList>
#include <QString>

namespace kelpling {

// Skins of the user's own: every SVG or PNG file in a folder (the data folder's "Skins"),
// with the id "user:<file name without extension>" and the file name as its name.
//
// A file is skipped, with a log line saying why, when it is empty, over 5 MB, not a
// readable image (a PNG larger than 4096 x 4096 counts as not readable), or an SVG that
// refers to anything outside itself (an href that is not "#..." or "data:", an entity or
// an XInclude). An SVG marks where the pet's eyes are with elements whose ids are
// "eye-left" and "eye-right": the pupils are drawn at their centres. Without both, and on a
// PNG, no pupils are drawn.
inline constexpr qint64 kMaxUserSkinBytes = 5 * 1024 * 1024;
inline constexpr int kMaxUserSkinPixels = 4096;
inline const QString kUserSkinPrefix = QStringLiteral("user:");

// The skins in `folder`, sorted by file name; none when the folder does not exist.
QList<PetSkin> readUserSkins(const QString& folder);
// The skin of one file, or nullopt with `why` saying what is wrong with it.
std::optional<PetSkin> readUserSkin(const QString& path, QString* why = nullptr);

} // namespace kelpling
