// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "base/FileSystem.h"
#include "pet/SkinManager.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class QPainter;
class QRectF;

namespace kelpling {

// Skins of the user's own: every SVG or PNG file in a folder (the data folder's "Skins"),
// with the id "user:<file name without extension>" and the file name as its name. When two
// skins share a name without extension ("good.svg" and "good.png"), both keep their
// extension in the id ("user:good.svg", "user:good.png").
//
// Each file is read once, whole, through fs::readFileInFolder (a regular file inside the
// folder, never a link out of it), and checked in memory; the skin holds those bytes, and
// the pet and the skins tab draw from them: the file is never read again until it changes.
//
// Every entry of the folder is either a skin or skipped with a reason, logged once for
// each version of the file: a name that is not UTF-8, anything but a plain file (a FIFO, a
// folder), an extension other than .svg or .png, an empty file, one over 5 MB, a PNG that
// does not decode or is larger than 4096 x 4096, and an SVG that
//   - does not read as SVG, or is compressed,
//   - has a document type (entities), processing instructions or XInclude,
//   - refers to anything outside itself: an href that is not "#…", an <image> that is not
//     a base64 PNG or JPEG in a "data:" address (at most 4096 x 4096 pixels, all together) (the SVG
//     reader opens any other as a file, "#…" too), a url(…) that is not "#…", xml:base, or @import,
//   - has more than 20000 elements, or draws more (each <use> counted for what it draws
//     again), or has a <use> of what holds it;
// and any file past the first 200 skins or 64 MB of them in all.
// The SVG is checked as the SVG reader reads it: the document decoded from whatever
// encoding it declares (UTF-8, UTF-16, UTF-32, …), every attribute and style sheet.
//
// An SVG marks where the pet's eyes are with elements whose ids are "eye-left" and
// "eye-right": the pupils are drawn at their centres. Without both, and on a PNG, no pupils
// are drawn.
inline constexpr qint64 kMaxUserSkinBytes = 5 * 1024 * 1024;
inline constexpr int kMaxUserSkinPixels = 4096;
inline constexpr int kMaxUserSkinElements = 20000;
// The skins kept in memory, read in file-name order: a file past these is skipped.
inline constexpr int kMaxUserSkins = 200;
inline constexpr qint64 kMaxUserSkinsBytes = 64 * 1024 * 1024;
inline const QString kUserSkinPrefix = QStringLiteral("user:");

// What was read of a user's skin, checked.
struct UserSkinArt {
    enum class Kind { Svg, Png };
    Kind kind = Kind::Svg;
    QByteArray bytes;
};

// Draws the art fitted into `frame`, keeping its proportions, centred.
void paintUserSkin(QPainter& painter, const UserSkinArt& art, const QRectF& frame);

// Whether an SVG's bytes refer to nothing outside themselves and are simple enough to draw;
// `why` says what is wrong.
bool svgIsSelfContained(const QByteArray& svg, QString* why = nullptr);

// The skin made of a file's bytes (the file named `fileName` in `folder`), or nullopt with
// `why` saying what is wrong with it.
std::optional<PetSkin> userSkinFromBytes(const QString& folder, const QString& fileName,
                                         const QByteArray& bytes, QString* why = nullptr);

// A file of the folder that is not a skin, and why.
struct SkippedUserSkin {
    QString name; // as logged: bytes that are not UTF-8 shown as "\xNN"
    QString why;
};

// The folder's skins, kept between looks: a file that did not change is not read again, and
// a file skipped is logged once for each version of it.
class UserSkinFolder {
public:
    explicit UserSkinFolder(QString folder);

    QString folder() const { return m_folder; }
    // Looks at the folder again; its skins sorted by file name (none when it does not exist).
    QList<PetSkin> scan();
    // From the last look: what was skipped, and the files worth watching for changes.
    const QList<SkippedUserSkin>& skipped() const { return m_skipped; }
    const QStringList& watchedFiles() const { return m_watched; }
    // How often the folder was looked at.
    int looks() const { return m_looks; }

private:
    struct Seen {
        fs::FileIdentity identity;
        std::optional<PetSkin> skin;
        QString why;
    };

    QString m_folder;
    QHash<QByteArray, Seen> m_seen;
    QList<SkippedUserSkin> m_skipped;
    QStringList m_watched;
    int m_looks = 0;
};

// One look at `folder` (everything read, every skipped file logged).
QList<PetSkin> readUserSkins(const QString& folder);

} // namespace kelpling
