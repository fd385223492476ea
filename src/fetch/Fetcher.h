// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "fetch/FetchProtocol.h"

#include <functional>

namespace kelpling {

// One HTTP exchange, the way the online services make it: never through a proxy, no disk
// cache, no cookies sent or kept, no credentials, a fixed Accept-Language instead of the
// user's languages, uncompressed, redirects followed unless they lower security, the body
// cut off past the request's size limit. `done` runs exactly once, from the event loop.
void runRequest(const fetch::Request& request, std::function<void(const HttpResult&)> done);

} // namespace kelpling
