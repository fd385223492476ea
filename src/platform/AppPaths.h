#pragma once

#include <QString>

namespace kelpling {

// The two per-user folders the program keeps data in.
struct AppPaths {
    QString applicationSupport; // $XDG_DATA_HOME, by default ~/.local/share
    QString documents;          // the XDG documents folder

    static AppPaths standard();
};

} // namespace kelpling
