// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/BuildBundleInfo.h"

#include "BuildInfo.h"

namespace kelpling {

// Packs the build's version and display name into a FixedBundleInfo; both name keys get the same
// text, so either lookup gives one name.
FixedBundleInfo buildBundleInfo() {
    return FixedBundleInfo({
        {bundlekeys::kShortVersion, QString::fromUtf8(buildinfo::kVersion)},
        {bundlekeys::kDisplayName, QString::fromUtf8(buildinfo::kDisplayName)},
        {bundlekeys::kName, QString::fromUtf8(buildinfo::kDisplayName)},
    });
}

} // namespace kelpling
