// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace kelpling {

// Keys of the program's own information (what a macOS bundle keeps in its Info.plist).
namespace bundlekeys {
inline const QString kShortVersion = QStringLiteral("CFBundleShortVersionString");
inline const QString kDisplayName = QStringLiteral("CFBundleDisplayName");
inline const QString kName = QStringLiteral("CFBundleName");
} // namespace bundlekeys

// Reads the program's own information by key. A value may be absent (an invalid QVariant)
// or of an unexpected type; callers decide what stands in for it. The composition root makes
// the build's (app/BuildBundleInfo.h) and hands it to whatever needs it.
class BundleInfo {
public:
    virtual ~BundleInfo() = default;
    virtual QVariant value(const QString& key) const = 0;
};

} // namespace kelpling
