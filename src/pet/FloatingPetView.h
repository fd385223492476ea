// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "style/Metrics.h"

#include <QPoint>
#include <QWidget>

#include <functional>

namespace kelpling {

class PetViewModel;
class PetVisualView;
class WindowSystem;

// The whole content of the floating window (80 x 80 times the pet's scale): owns the pet's view
// model and shows the pet visual, redrawn on every change of the model. Reports hover over the
// pet's frame to the hover handler (the statistics popover uses it). Dragging the background moves
// the window. Where nothing composites the window, it is shaped to the pet (from its artwork, on
// every skin and screen change), so no square of black shows around it.
class FloatingPetView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = style::metrics::pet::viewSize;
    // The side of the view for a pet drawn at `scale` (SkinManager::petScale).
    static int sizeFor(double scale);

    // Takes ownership of the view model and the visual (both are reparented).
    // `windows` tells whether a compositor runs (else the window is shaped to the pet) and
    // where windows are (for the popover).
    FloatingPetView(PetViewModel* viewModel, PetVisualView* visual, WindowSystem& windows,
                    QWidget* parent = nullptr);

    PetViewModel& viewModel() const { return *m_viewModel; }
    PetVisualView& visual() const { return *m_visual; }
    WindowSystem& windowSystem() const { return m_windows; }

    void setHoverHandler(std::function<void(bool hovering)> handler);
    // What showing today's counts without a pointer does (a screen reader's action on the
    // pet): the statistics popover sets it.
    void setShowCountsHandler(std::function<void()> handler) {
        m_showCountsHandler = std::move(handler);
    }
    void showCounts() {
        if (m_showCountsHandler)
            m_showCountsHandler();
    }

Q_SIGNALS:
    void hoverChanged(bool hovering);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void handleHover(bool hovering);
    void updateShape();

    PetViewModel* m_viewModel;
    PetVisualView* m_visual;
    WindowSystem& m_windows;
    std::function<void(bool)> m_hoverHandler;
    std::function<void()> m_showCountsHandler;
    bool m_dragging = false;
    QPoint m_dragOffset;
    bool m_shapeWatched = false;
};

} // namespace kelpling
