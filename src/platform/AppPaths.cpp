/*
 * Asks Qt for the per-user data and documents folders; fetchHelper and cache stay empty.
 */
#include "platform/AppPaths.h"

#include <QStandardPaths>

namespace kelpling {

AppPaths AppPaths::standard() {
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
}

} // namespace kelpling
