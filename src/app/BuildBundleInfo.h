// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/none/FixedBundleInfo.h"

namespace kelpling {

// The build's own information: its version and names (BuildInfo.h). main() makes it once
// and hands it to whatever shows the program's name or version.
FixedBundleInfo buildBundleInfo();

} // namespace kelpling
