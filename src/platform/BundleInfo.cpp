/*
 * Answers current() with the installed object when there is one, else with a table built once from
 * the build's constants.
 */
#include "platform/BundleInfo.h"

#include "BuildInfo.h"

namespace kelpling {
namespace {
const BundleInfo*& installed() {
    static const BundleInfo* info = nullptr;
    return info;
}
} // namespace

FixedBundleInfo FixedBundleInfo::fromBuild() {
    const QString name = QString::fromUtf8(buildinfo::kDisplayName);
    return FixedBundleInfo({
        {bundlekeys::kShortVersion, QString::fromUtf8(buildinfo::kVersion)},
        {bundlekeys::kDisplayName, name},
        {bundlekeys::kName, name},
    });
}

const BundleInfo& BundleInfo::current() {
    if (const BundleInfo* info = installed())
        return *info;
    static const FixedBundleInfo build = FixedBundleInfo::fromBuild();
    return build;
}

// Keeps only the pointer, so the object must outlive its use; null brings the build's table back.
void BundleInfo::install(const BundleInfo* info) {
    installed() = info;
}

} // namespace kelpling
