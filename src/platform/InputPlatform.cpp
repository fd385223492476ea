#include "platform/InputPlatform.h"

#include "platform/AppWindows.h"
#include "platform/InputSource.h"

namespace kelpling {
namespace {
class NoInput final : public InputSource, public PointerLocation, public AppWindows {
public:
    InputMonitor addMonitor(InputEventMask, InputHandler) override { return nullptr; }
    bool isTrusted() const override { return false; }
    QPointF currentLocation() const override { return {}; }
    QList<AppWindowInfo> windows() const override { return {}; }
    std::optional<QRectF> mainScreenFrame() const override { return std::nullopt; }
};

NoInput& none() {
    static NoInput n;
    return n;
}

InputPlatform& slot() {
    static InputPlatform p;
    return p;
}
} // namespace

InputPlatform InputPlatform::current() {
    InputPlatform p = slot();
    if (!p.source)
        p.source = &none();
    if (!p.pointer)
        p.pointer = &none();
    if (!p.windows)
        p.windows = &none();
    return p;
}

void InputPlatform::install(const InputPlatform& platform) {
    slot() = platform;
}

} // namespace kelpling
