// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Clock.h"

namespace kelpling {

// The system's clock, as Qt reads it.
class SystemClock final : public Clock {
public:
    qint64 nowMSecs() const override;
};

} // namespace kelpling
