// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/SystemClock.h"

namespace kelpling {

qint64 SystemClock::nowMSecs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace kelpling
