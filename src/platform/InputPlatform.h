// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/AppWindows.h"
#include "platform/InputSource.h"

namespace kelpling {

// The desktop services of input capture: the session's backend gives the first two, the
// window system the third (platform/none has a stand-in for all three). Every field is set.
struct InputPlatform {
    InputSource* source = nullptr;
    PointerLocation* pointer = nullptr;
    AppWindows* windows = nullptr;
};

} // namespace kelpling
