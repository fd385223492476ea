/*
 * Turns the image files of a folder into PetSkin values. readUserSkins lists the candidates and
 * hands each to readUserSkin, which checks extension, file type and size before it opens anything,
 * then takes the SVG or the PNG path. An SVG's text goes through selfContained before the renderer
 * parses it. The reason for a refusal travels back through `why` into the log, and one refused
 * file does not stop the others.
 */
#include "pet/UserSkins.h"

#include "base/Log.h"
#include "pet/PetVisualView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace kelpling {
namespace {

// The result is false in every case, so selfContained can return it directly; readUserSkin drops
// it with the comma operator and returns nullopt.
bool fail(QString* why, const QString& text) {
    if (why)
        *why = text;
    return false;
}

// Whether the SVG text refers to nothing outside itself.
bool selfContained(const QByteArray& svg, QString* why) {
    // An entity can stand for text from elsewhere, which the patterns below, matching the file's
    // raw text, would not see.
    if (svg.contains("<!ENTITY") || svg.contains("<!entity"))
        return fail(why, QStringLiteral("it declares entities"));
    if (svg.contains("xi:include") || svg.contains("XInclude"))
        return fail(why, QStringLiteral("it includes other files"));
    // With these patterns href="#body" passes, while href="pic.png" is refused, and so is an empty
    // href.
    static const QRegularExpression href(
        QStringLiteral(R"((?:xlink:)?href\s*=\s*["']\s*([^"']*)["'])"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = href.globalMatch(QString::fromUtf8(svg)); it.hasNext();) {
        const QString target = it.next().captured(1).trimmed();
        if (!target.startsWith(u'#') && !target.startsWith(QLatin1String("data:")))
            return fail(why, QStringLiteral("it refers to an outside file (%1)").arg(target));
    }
    static const QRegularExpression url(QStringLiteral(R"(url\(\s*['"]?\s*([^)'"\s]*))"));
    for (auto it = url.globalMatch(QString::fromUtf8(svg)); it.hasNext();) {
        const QString target = it.next().captured(1);
        if (!target.startsWith(u'#') && !target.startsWith(QLatin1String("data:")))
            return fail(why, QStringLiteral("it refers to an outside file (%1)").arg(target));
    }
    return true;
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

} // namespace

std::optional<PetSkin> readUserSkin(const QString& path, QString* why) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("svg") && suffix != QLatin1String("png"))
        return fail(why, QStringLiteral("not an SVG or PNG file")), std::nullopt;
    // A folder can be named "x.svg" too, so the extension alone is not enough.
    if (!info.isFile())
        return fail(why, QStringLiteral("not a plain file")), std::nullopt;
    if (info.size() == 0)
        return fail(why, QStringLiteral("it is empty")), std::nullopt;
    if (info.size() > kMaxUserSkinBytes)
        return fail(why, QStringLiteral("it is larger than 5 MB")), std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(why, QStringLiteral("it cannot be read: ") + file.errorString()), std::nullopt;
    // The bound holds memory use down even if the file has grown since its size was checked.
    const QByteArray bytes = file.read(kMaxUserSkinBytes + 1);

    // The id loses only the last extension: "cat.v2.svg" becomes "user:cat.v2".
    PetSkin skin =
        PetSkin::make(kUserSkinPrefix + info.completeBaseName(), info.fileName(), {}, {});
    skin.filePath = info.absoluteFilePath();
    if (suffix == QLatin1String("svg")) {
        if (!selfContained(bytes, why))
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
        return skin;
    }
    QImageReader reader(path);
    // The content decides the format, so a JPEG named .png is refused here. The size comes from
    // the PNG header, so the pixel limit applies before any pixels are decoded.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead() || reader.format() != "png" || !size.isValid())
        return fail(why, QStringLiteral("not a readable PNG image")), std::nullopt;
    if (size.width() > kMaxUserSkinPixels || size.height() > kMaxUserSkinPixels)
        return fail(why, QStringLiteral("larger than 4096 x 4096")), std::nullopt;
    skin.hasEyes = false;
    return skin;
}

QList<PetSkin> readUserSkins(const QString& folder) {
    QList<PetSkin> skins;
    if (folder.isEmpty())
        return skins;
    const QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.svg"), QStringLiteral("*.SVG"),
                           QStringLiteral("*.png"), QStringLiteral("*.PNG")},
                          QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : files) {
        QString why;
        if (auto skin = readUserSkin(f.absoluteFilePath(), &why)) {
            // Ids must be unique for lookups: "cat.png" and "cat.svg" both give "user:cat", so the
            // first by name, "cat.png", is kept and the other left out.
            if (std::none_of(skins.cbegin(), skins.cend(),
                             [&](const PetSkin& s) { return s.id == skin->id; }))
                skins.append(std::move(*skin));
        } else {
            logLine(QStringLiteral("🔴 [Skins] skipped %1: %2").arg(f.fileName(), why));
        }
    }
    return skins;
}

} // namespace kelpling
