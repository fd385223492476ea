// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QScrollArea>

namespace kelpling {

// Scrolls its content horizontally only, without scroll bars; a vertical wheel scrolls
// sideways too.
class HorizontalScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit HorizontalScrollArea(QWidget* parent = nullptr);
    // Height follows the content; width is whatever the layout gives.
    void fitHeightToContent();

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace kelpling
