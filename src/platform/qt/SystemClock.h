#pragma once

#include "platform/Clock.h"

namespace kelpling {

// The system's clock, as Qt reads it.
class SystemClock final : public Clock {
public:
    qint64 nowMSecs() const override;
};

} // namespace kelpling
