#pragma once

#include "platform/AppPaths.h"

namespace kelpling {

// The program's folders by the XDG base directory rules, and its network helper beside the
// running program.
AppPaths xdgAppPaths();

} // namespace kelpling
