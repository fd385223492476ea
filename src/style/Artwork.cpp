// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "style/Artwork.h"

namespace kelpling {

QString imageResourcePath(const QString& imageName) {
    return QStringLiteral(":/images/") + imageName + QStringLiteral(".svg");
}

} // namespace kelpling
