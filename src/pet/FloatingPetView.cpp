// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pet/FloatingPetView.h"

#include "pet/PetViewModel.h"
#include "pet/PetVisualView.h"
#include "pet/SkinManager.h"
#include "platform/WindowSystem.h"

#include <QMouseEvent>
#include <QWindow>

namespace kelpling {

// Ties the pet's view model to its drawing and serves as the window's mouse surface. Each change
// of the model runs refresh(), which copies the model's values into the visual, while the visual's
// skinImageChanged resizes this view. From the first show on, updateShape() also keeps the
// top-level window's mask in step with compositing, skin and screen. The constructor hands over
// the naps setting before its closing refresh(), so the first drawing starts from the model's
// current state.
FloatingPetView::FloatingPetView(PetViewModel* viewModel, PetVisualView* visual,
                                 WindowSystem& windows, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_visual(visual), m_windows(windows) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kSize, kSize);
    m_viewModel->setParent(this);
    m_visual->setParent(this);
    m_visual->setGeometry(0, 0, kSize, kSize);
    // The visual does not take the mouse: hover and drags belong to this view.
    m_visual->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_viewModel, &PetViewModel::changed, this, &FloatingPetView::refresh);
    // Naps as the pet's settings say, switched on and off there.
    SkinManager& skins = m_visual->skins();
    m_viewModel->setNaps(skins.naps());
    connect(&skins, &SkinManager::napsChanged, m_viewModel, &PetViewModel::setNaps);
    // The view, and so the hover area, is as large as the pet is drawn.
    connect(m_visual, &PetVisualView::skinImageChanged, this, [this] {
        const int side = sizeFor(m_visual->scale());
        // The signal also comes for a new skin at an unchanged scale, and then nothing needs
        // resizing. With kSize 80, a scale of 1.5 gives a side of 120.
        if (side == width() && side == m_visual->width())
            return;
        setFixedSize(side, side);
        m_visual->setGeometry(0, 0, side, side);
    });
    refresh();
}

int FloatingPetView::sizeFor(double scale) {
    return qRound(kSize * scale);
}

void FloatingPetView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateShape();
    // A window can be shown many times; without this check each show would add another
    // updateShape() per signal.
    if (m_shapeWatched)
        return;
    m_shapeWatched = true;
    connect(&m_windows, &WindowSystem::compositingChanged, this, &FloatingPetView::updateShape);
    // The constructor's resizing slot was connected earlier and Qt runs slots in connection order,
    // so the mask is computed at the new size.
    connect(m_visual, &PetVisualView::skinImageChanged, this, &FloatingPetView::updateShape);
    if (QWindow* handle = window()->windowHandle())
        connect(handle, &QWindow::screenChanged, this, &FloatingPetView::updateShape);
}

void FloatingPetView::updateShape() {
    QWidget* top = window();
    if (!top->isWindow())
        return;
    if (m_windows.isCompositing()) {
        top->clearMask();
        return;
    }
    // The region is in the visual's coordinates and the mask in the window's, so it is moved by
    // the visual's place in the window.
    top->setMask(m_visual->opaqueRegion().translated(m_visual->mapTo(top, QPoint(0, 0))));
}

void FloatingPetView::refresh() {
    const bool wasAsleep = m_visual->asleep();
    m_visual->setAsleep(m_viewModel->asleep());
    // The "z" is part of the window's shape where nothing composites.
    if (wasAsleep != m_visual->asleep() && m_shapeWatched)
        updateShape();
    m_visual->setPointerKnown(m_viewModel->pointerKnown());
    m_visual->setInputs(m_viewModel->mousePosition(), m_viewModel->windowPosition(),
                        m_viewModel->timeBasedGradient(), m_viewModel->wheelRotation());
}

void FloatingPetView::setHoverHandler(std::function<void(bool)> handler) {
    m_hoverHandler = std::move(handler);
}

void FloatingPetView::handleHover(bool hovering) {
    Q_EMIT hoverChanged(hovering);
    if (m_hoverHandler)
        m_hoverHandler(hovering);
}

void FloatingPetView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    handleHover(true);
}

void FloatingPetView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    handleHover(false);
}

void FloatingPetView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The window manager moves the window when it can; otherwise we move it ourselves.
    if (QWindow* w = window()->windowHandle(); w && w->startSystemMove())
        return;
    m_dragging = true;
    // Keeps the grip point: a press at (510, 320) on a frame at (500, 300) gives (10, 20), and a
    // pointer at (610, 420) then puts the frame at (600, 400).
    m_dragOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void FloatingPetView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging)
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
}

void FloatingPetView::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
}

} // namespace kelpling
