// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pet/UserSkins.h"

#include "base/Log.h"
#include "pet/PetVisualView.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <dirent.h>

namespace kelpling {
namespace {

// The result is false in every case, so selfContained can return it directly; readUserSkin drops
// it with the comma operator and returns nullopt.
bool fail(QString* why, const QString& text) {
    if (why)
        *why = text;
    return false;
}

// A reference to something in the same document: "#id", blanks around it allowed.
bool isLocal(QStringView reference) {
    return reference.trimmed().startsWith(u'#');
}

// The size of a PNG or JPEG in memory, without decoding it; an invalid size when it is
// neither.
QSize embeddedPictureSize(const QByteArray& bytes, const char* format) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    return reader.canRead() ? reader.size() : QSize();
}

// An <image>'s "data:" address as the SVG reader reads it (what follows the last
// "base64,"): only a PNG or JPEG within the pixel limit, so that no other reader (an SVG
// inside, say) is ever handed the bytes.
bool embeddedPictureIsSafe(QStringView href, qint64& pixelsLeft, QString* why) {
    const qsizetype at = href.lastIndexOf(QLatin1String("base64,"));
    if (at < 0)
        return fail(why, QStringLiteral("it embeds a picture that is not base64"));
    const QByteArray data = QByteArray::fromBase64(href.mid(at + 7).toLatin1());
    const char* format = data.startsWith("\x89PNG\r\n\x1a\n") ? "png"
                         : data.startsWith("\xff\xd8\xff")    ? "jpeg"
                                                              : nullptr;
    if (!format)
        return fail(why, QStringLiteral("it embeds a picture that is not a PNG or JPEG"));
    const QSize size = embeddedPictureSize(data, format);
    if (!size.isValid() || size.width() > kMaxUserSkinPixels || size.height() > kMaxUserSkinPixels)
        return fail(why, QStringLiteral("it embeds a picture that is unreadable or larger than "
                                        "4096 x 4096"));
    // Each is decoded whole when the skin is drawn: all of them together no more than one
    // picture of the largest size.
    pixelsLeft -= qint64(size.width()) * size.height();
    if (pixelsLeft < 0)
        return fail(why, QStringLiteral("its embedded pictures are larger than 4096 x 4096 "
                                        "together"));
    return true;
}

// Every url(…) in a value (an attribute or a style sheet) names something in the document.
bool urlsAreLocal(QStringView text, QString* why) {
    if (text.contains(QLatin1String("@import"), Qt::CaseInsensitive))
        return fail(why, QStringLiteral("it imports a style sheet"));
    qsizetype from = 0;
    while ((from = text.indexOf(QLatin1String("url("), from, Qt::CaseInsensitive)) >= 0) {
        from += 4;
        QStringView target = text.mid(from).trimmed();
        if (target.startsWith(u'"') || target.startsWith(u'\''))
            target = target.mid(1);
        if (!target.startsWith(u'#'))
            return fail(why, QStringLiteral("it refers to an outside file (url(%1)")
                                 .arg(outsideText(target.left(80))));
    }
    return true;
}

bool nameIs(QStringView qualified, QLatin1String local) {
    return qualified == local || (qualified.endsWith(local) && qualified.size() > local.size() &&
                                  qualified[qualified.size() - local.size() - 1] == u':');
}

// The centre of an element, in the pet's points from its centre (the image fitted into the
// 40-point frame as the pet is drawn).
std::optional<QPointF> elementCentre(QSvgRenderer& renderer, const QString& id) {
    if (!renderer.elementExists(id))
        return std::nullopt;
    // boundsOnElement leaves out the transforms of the parent elements; mapping through
    // transformForElement brings the box into the coordinates of the view box.
    const QRectF box = renderer.transformForElement(id).mapRect(renderer.boundsOnElement(id));
    const QRectF view = renderer.viewBoxF();
    // Guards the division by the width below.
    if (view.isEmpty())
        return std::nullopt;
    QSizeF fitted = view.size();
    // A 100 x 200 view box fits a 40-point frame as 20 x 40, so k is 0.2 and an eye 10 units left
    // of the middle lands at x = -2.
    fitted.scale(PetVisualView::kImageSize, PetVisualView::kImageSize, Qt::KeepAspectRatio);
    const double k = fitted.width() / view.width();
    return (box.center() - view.center()) * k;
}

bool isSvgName(const QString& suffix) {
    return suffix.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
}

bool isPngName(const QString& suffix) {
    return suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
}

QString suffixOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

QString baseNameOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

} // namespace

bool svgIsSelfContained(const QByteArray& svg, QString* why) {
    // The SVG reader inflates compressed documents itself: what it would read is not what is
    // checked here.
    if (svg.startsWith("\x1f\x8b"))
        return fail(why, QStringLiteral("it is a compressed SVG"));
    // The SVG reader's own view of the document: the same stream reader over the same bytes
    // (decoded from the encoding they declare), without namespace processing, so names are
    // compared as written ("xlink:href").
    QXmlStreamReader xml(svg);
    xml.setNamespaceProcessing(false);
    qsizetype elements = 0;
    qint64 pixelsLeft = qint64(kMaxUserSkinPixels) * kMaxUserSkinPixels;
    // The document's elements as a tree, with what each <use> draws again: a few thousand
    // elements can stand for billions drawn.
    struct Node {
        QList<int> children;
        QString use; // the id a <use> draws
        bool style = false;
    };
    QList<Node> nodes;
    QList<int> open;
    QHash<QString, int> ids;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return fail(why, QStringLiteral("it has a document type (entities)"));
        case QXmlStreamReader::EntityReference:
            return fail(why, QStringLiteral("it uses entities"));
        case QXmlStreamReader::ProcessingInstruction:
            return fail(why, QStringLiteral("it has processing instructions"));
        case QXmlStreamReader::StartElement: {
            if (++elements > kMaxUserSkinElements)
                return fail(
                    why, QStringLiteral("it has more than %1 elements").arg(kMaxUserSkinElements));
            const QStringView element = xml.qualifiedName();
            if (nameIs(element, QLatin1String("include")))
                return fail(why, QStringLiteral("it includes other files"));
            const int node = int(nodes.size());
            nodes.append(Node{});
            if (!open.isEmpty())
                nodes[open.last()].children.append(node);
            open.append(node);
            nodes[node].style = nameIs(element, QLatin1String("style"));
            const bool image = nameIs(element, QLatin1String("image"));
            const bool use = nameIs(element, QLatin1String("use"));
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                const QStringView name = a.qualifiedName();
                const QStringView value = a.value();
                if (name == QLatin1String("id") || name == QLatin1String("xml:id"))
                    ids.insert(value.toString(), node);
                if (use && nameIs(name, QLatin1String("href")) && isLocal(value))
                    nodes[node].use = value.trimmed().mid(1).toString();
                if (nameIs(name, QLatin1String("href")) || nameIs(name, QLatin1String("src"))) {
                    if (image) {
                        // The SVG reader opens any <image> address that does not start with
                        // "data" as a file, "#…" too (relative to the working folder).
                        if (!value.startsWith(QLatin1String("data:")))
                            return fail(why, QStringLiteral("it refers to an outside file (%1)")
                                                 .arg(outsideText(value.left(200), 80)));
                        if (!embeddedPictureIsSafe(value, pixelsLeft, why))
                            return false;
                    } else if (!isLocal(value)) {
                        return fail(why, QStringLiteral("it refers to an outside file (%1)")
                                             .arg(outsideText(value.left(200), 80)));
                    }
                } else if (nameIs(name, QLatin1String("base")) ||
                           name.startsWith(QLatin1String("xmlns:xi"))) {
                    return fail(why, QStringLiteral("it sets a base address or includes files"));
                } else if (!urlsAreLocal(value, why)) {
                    return false;
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.isEmpty())
                open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!open.isEmpty() && nodes[open.last()].style && !urlsAreLocal(xml.text(), why))
                return false;
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return fail(why, QStringLiteral("not a readable SVG image (%1)")
                             .arg(outsideText(xml.errorString(), 120)));
    if (nodes.isEmpty())
        return true;
    // The elements as drawn: each with its children and, for a <use>, what it draws. A depth
    // first walk without recursion (the tree may be 20000 deep): an element met again while
    // it is being counted draws itself.
    enum : char { White, Grey, Black };
    QList<char> colour(nodes.size(), White);
    QList<qint64> drawn(nodes.size(), 0);
    const auto target = [&](int i) {
        return nodes[i].use.isEmpty() ? -1 : ids.value(nodes[i].use, -1);
    };
    QList<std::pair<int, bool>> walk{{0, false}};
    while (!walk.isEmpty()) {
        const auto [i, counted] = walk.takeLast();
        if (counted) {
            qint64 total = 1;
            for (const int c : std::as_const(nodes[i].children))
                total += drawn[c];
            if (const int t = target(i); t >= 0)
                total += drawn[t];
            drawn[i] = std::min<qint64>(total, kMaxUserSkinElements + 1);
            colour[i] = Black;
            continue;
        }
        if (colour[i] == Black)
            continue;
        if (colour[i] == Grey)
            return fail(why, QStringLiteral("it draws itself (a <use> of what holds it)"));
        colour[i] = Grey;
        walk.append({i, true});
        for (const int c : std::as_const(nodes[i].children))
            walk.append({c, false});
        if (const int t = target(i); t >= 0)
            walk.append({t, false});
    }
    if (drawn[0] > kMaxUserSkinElements)
        return fail(why, QStringLiteral("it draws more than %1 elements (each <use> counted for "
                                        "what it draws)")
                             .arg(kMaxUserSkinElements));
    return true;
}

void paintUserSkin(QPainter& painter, const UserSkinArt& art, const QRectF& frame) {
    auto target = [&](QSizeF size) {
        size.scale(frame.size(), Qt::KeepAspectRatio);
        QRectF r(QPointF(), size);
        r.moveCenter(frame.center());
        return r;
    };
    painter.save();
    if (art.kind == UserSkinArt::Kind::Png) {
        const QImage picture = QImage::fromData(art.bytes, "PNG");
        if (!picture.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target(picture.size()), picture);
        }
    } else {
        QSvgRenderer renderer(art.bytes);
        if (renderer.isValid()) {
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, target(renderer.defaultSize()));
        }
    }
    painter.restore();
}

std::optional<PetSkin> userSkinFromBytes(const QString& folder, const QString& fileName,
                                         const QByteArray& bytes, QString* why) {
    const QString suffix = suffixOf(fileName);
    const bool svg = isSvgName(suffix);
    if (!svg && !isPngName(suffix))
        return fail(why, QStringLiteral("not an SVG or PNG file")), std::nullopt;
    if (bytes.isEmpty())
        return fail(why, QStringLiteral("it is empty")), std::nullopt;
    if (bytes.size() > kMaxUserSkinBytes)
        return fail(why, QStringLiteral("it is larger than 5 MB")), std::nullopt;

    PetSkin skin = PetSkin::make(kUserSkinPrefix + baseNameOf(fileName), fileName, {}, {});
    skin.filePath = folder + u'/' + fileName;
    auto art = std::make_shared<UserSkinArt>();
    art->bytes = bytes;
    if (svg) {
        if (!svgIsSelfContained(bytes, why))
            return std::nullopt;
        QSvgRenderer renderer(bytes);
        if (!renderer.isValid() || renderer.viewBoxF().isEmpty())
            return fail(why, QStringLiteral("not a readable SVG image")), std::nullopt;
        const auto left = elementCentre(renderer, QStringLiteral("eye-left"));
        const auto right = elementCentre(renderer, QStringLiteral("eye-right"));
        skin.hasEyes = left && right;
        if (skin.hasEyes) {
            skin.leftEye = *left;
            skin.rightEye = *right;
        }
        art->kind = UserSkinArt::Kind::Svg;
    } else {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        reader.setDecideFormatFromContent(false);
        const QSize size = reader.size();
        if (!bytes.startsWith("\x89PNG\r\n\x1a\n") || !reader.canRead() || !size.isValid())
            return fail(why, QStringLiteral("not a readable PNG image")), std::nullopt;
        if (size.width() > kMaxUserSkinPixels || size.height() > kMaxUserSkinPixels)
            return fail(why, QStringLiteral("larger than 4096 x 4096")), std::nullopt;
        // Decoded once here, so a damaged picture is never listed (the drawing decodes it
        // again from the same bytes, once per size drawn).
        if (reader.read().isNull())
            return fail(why, QStringLiteral("not a readable PNG image")), std::nullopt;
        skin.hasEyes = false;
        art->kind = UserSkinArt::Kind::Png;
    }
    skin.art = std::move(art);
    return skin;
}

UserSkinFolder::UserSkinFolder(QString folder) : m_folder(std::move(folder)) {}

QList<PetSkin> UserSkinFolder::scan() {
    ++m_looks;
    m_skipped.clear();
    m_watched.clear();
    if (m_folder.isEmpty())
        return {};
    // The names as bytes: a name that is not UTF-8 is seen too, and told.
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(QFile::encodeName(m_folder).constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());

    QHash<QByteArray, Seen> seen;
    QList<PetSkin> skins;
    QSet<QByteArray> toLog; // skipped, and not told of before in this version
    qint64 keptBytes = 0;

    for (const QByteArray& name : std::as_const(names)) {
        const QString fileName = QString::fromUtf8(name);
        const auto identity = fs::entryIdentity(m_folder, name);
        if (!identity)
            continue; // gone meanwhile
        Seen now{*identity, std::nullopt, {}};
        const auto before = m_seen.constFind(name);
        const bool same = before != m_seen.constEnd() && before->identity == *identity &&
                          !identity->isLink(); // a link's target may have changed
        if (same && before->skin) {
            now = *before;
            now.why.clear();
        } else if (fileName.toUtf8() != name) {
            now.why = QStringLiteral("its name is not valid UTF-8");
        } else if (!identity->isRegular() && !identity->isLink()) {
            now.why = QStringLiteral("not a plain file");
        } else if (const QString suffix = suffixOf(fileName);
                   !isSvgName(suffix) && !isPngName(suffix)) {
            now.why = QStringLiteral("not an SVG or PNG file");
        } else if (same) {
            now = *before;
        } else {
            QString error;
            fs::FileIdentity read;
            if (const auto bytes =
                    fs::readFileInFolder(m_folder, name, kMaxUserSkinBytes, &error, &read)) {
                now.skin = userSkinFromBytes(m_folder, fileName, *bytes, &now.why);
            } else {
                now.why = read.size > kMaxUserSkinBytes ? QStringLiteral("it is larger than 5 MB")
                                                        : error;
            }
        }
        // What is kept of the skins in memory stays bounded, however many files there are.
        // (A skin left out keeps what was read, for a later look that has room.)
        if (now.skin && now.skin->art) {
            const qint64 size = now.skin->art->bytes.size();
            if (keptBytes + size > kMaxUserSkinsBytes || skins.size() >= kMaxUserSkins)
                now.why = QStringLiteral("more skins than are kept (%1 files, 64 MB in all)")
                              .arg(kMaxUserSkins);
            else
                keptBytes += size;
        }
        const bool listed = now.skin && now.why.isEmpty();
        // Written to in place, a file changes no folder: it is watched too (a link only when
        // it led to a skin, never one out of the folder).
        if (identity->isRegular() || (identity->isLink() && now.skin))
            m_watched.append(m_folder + u'/' + fileName);
        // Told once for each version of the file and each reason.
        const bool told = before != m_seen.constEnd() && before->identity == now.identity &&
                          before->why == now.why;
        if (listed)
            skins.append(*now.skin);
        else
            m_skipped.append({outsideBytes(name), now.why});
        if (!listed && !told)
            toLog.insert(name);
        seen.insert(name, std::move(now));
    }

    // Two skins of one name without extension: both keep their extension in the id.
    QHash<QString, int> byId;
    for (const PetSkin& s : std::as_const(skins))
        ++byId[s.id];
    QSet<QString> ids;
    QList<PetSkin> listed;
    for (PetSkin& s : skins) {
        if (byId.value(s.id) > 1)
            s.id = kUserSkinPrefix + s.name;
        if (ids.contains(s.id)) {
            const QByteArray name = s.name.toUtf8();
            Seen& entry = seen[name];
            const QString why = QStringLiteral("same name as another skin (%1)")
                                    .arg(outsideText(s.id.mid(kUserSkinPrefix.size())));
            const auto before = m_seen.constFind(name);
            if (before == m_seen.constEnd() || before->why != why ||
                before->identity != entry.identity)
                toLog.insert(name);
            entry.why = why;
            m_skipped.append({outsideText(s.name), why});
            continue;
        }
        ids.insert(s.id);
        listed.append(std::move(s));
    }
    for (const QByteArray& name : std::as_const(names))
        if (toLog.contains(name))
            logWarning(lcPet, QStringLiteral("🔴 [Skins] skipped %1: %2")
                                  .arg(outsideBytes(name), outsideText(seen.value(name).why)));
    m_seen = std::move(seen);
    return listed;
}

QList<PetSkin> readUserSkins(const QString& folder) {
    return UserSkinFolder(folder).scan();
}

} // namespace kelpling
