// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace kelpling {

// The per-user folders the program keeps data in, and where its network helper is.
struct AppPaths {
    QString applicationSupport; // $XDG_DATA_HOME, by default ~/.local/share
    QString documents;          // the XDG documents folder
    // kelpling-fetch: beside the program (the build tree, a relocated install), else in the
    // install's libexec folder (<prefix>/bin/kelpling → <prefix>/libexec/kelpling-fetch).
    QString fetchHelper;
    // $XDG_CACHE_HOME, by default ~/.cache: what can be made again (rendered skins).
    QString cache;
};

} // namespace kelpling
