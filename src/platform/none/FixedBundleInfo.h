// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/BundleInfo.h"

namespace kelpling {

// A fixed table of values: the build's information, or whatever a test needs.
class FixedBundleInfo final : public BundleInfo {
public:
    explicit FixedBundleInfo(QVariantMap values = {}) : m_values(std::move(values)) {}

    QVariant value(const QString& key) const override { return m_values.value(key); }

private:
    QVariantMap m_values;
};

} // namespace kelpling
