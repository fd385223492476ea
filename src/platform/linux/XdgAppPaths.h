// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/AppPaths.h"

namespace kelpling {

// The program's folders by the XDG base directory rules, and its network helper beside the
// running program.
AppPaths xdgAppPaths();

} // namespace kelpling
