/*
 * Builds an image's resource path by plain joining, without checking that it exists.
 */
#include "style/Artwork.h"

namespace kelpling {

QString imageResourcePath(const QString& imageName) {
    return QStringLiteral(":/images/") + imageName + QStringLiteral(".svg");
}

} // namespace kelpling
