// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/ShownHistory.h"

namespace kelpling {

ShownHistory::ShownHistory(const ActivityHistory* source, QObject* parent)
    : ActivityHistory(parent), m_source(nullptr) {
    setSource(source);
}

void ShownHistory::setSource(const ActivityHistory* source) {
    if (source == m_source)
        return;
    disconnect(m_forward);
    m_source = source;
    m_forward = connect(source, &ActivityHistory::changed, this, &ActivityHistory::changed);
    Q_EMIT changed();
}

} // namespace kelpling
