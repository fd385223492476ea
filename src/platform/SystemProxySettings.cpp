/*
 * Keeps one process-wide pointer to the proxy settings reader and falls back to an object whose
 * read() gives nullopt, so current() can return a reference even when nothing is installed.
 */
#include "platform/SystemProxySettings.h"

namespace kelpling {
namespace {
class UnavailableProxySettings final : public SystemProxySettings {
public:
    std::optional<QVariantMap> read() const override { return std::nullopt; }
};

const SystemProxySettings*& installed() {
    static const SystemProxySettings* settings = nullptr;
    return settings;
}
} // namespace

const SystemProxySettings& SystemProxySettings::current() {
    if (const SystemProxySettings* settings = installed())
        return *settings;
    static const UnavailableProxySettings unavailable;
    return unavailable;
}

void SystemProxySettings::install(const SystemProxySettings* settings) {
    installed() = settings;
}

} // namespace kelpling
