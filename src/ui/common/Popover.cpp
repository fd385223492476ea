// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common/Popover.h"

#include "platform/ScreenLayout.h"
#include "platform/WindowSystem.h"
#include "style/Colors.h"
#include "style/Metrics.h"
#include "style/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace kelpling {

namespace metrics = style::metrics;

// ---- placement ---------------------------------------------------------------------------

namespace {

// Places and runs a bubble window whose arrow points at a rectangle of an anchor widget. The
// placement is plain integer geometry that picks a side, a frame and an arrow offset; the window
// stores that result, and its content area, outline and mask are derived from it. It opens either
// for the pointer, without taking focus, or for the keyboard, as a window that does. While open it
// filters the whole application's events to notice presses outside, and every way of closing ends
// in close, which removes the filter and emits closed.
bool isHorizontal(PopoverEdge e) {
    return e == PopoverEdge::Left || e == PopoverEdge::Right;
}

PopoverEdge opposite(PopoverEdge e) {
    switch (e) {
    case PopoverEdge::Left:
        return PopoverEdge::Right;
    case PopoverEdge::Right:
        return PopoverEdge::Left;
    case PopoverEdge::Top:
        return PopoverEdge::Bottom;
    case PopoverEdge::Bottom:
        break;
    }
    return PopoverEdge::Top;
}

// One axis of a rectangle as [begin, end).
struct Span {
    // The end is exclusive, so spans are built from left() + width(); QRect::right() is one less
    // than that.
    int begin;
    int end;
    int length() const { return end - begin; }
};

// `begin` moved so that [begin, begin + length) lies inside `area` where it can.
int clampInto(int begin, int length, Span area) {
    // Something too long is pinned to the start of the area, so its top or left part stays
    // visible. The check also keeps the bounds of std::clamp in order.
    if (length >= area.length())
        return area.begin;
    return std::clamp(begin, area.begin, area.end - length);
}

} // namespace

// Does the work once along a main and a cross axis, so the same steps serve all four edges; the
// axes are swapped back when the frame is built.
PopoverPlacement placePopover(const QRect& anchor, const QSize& size, const QRect& screen,
                              PopoverEdge preferred, int arrowInset) {
    const bool horizontal = isHorizontal(preferred);
    // Main axis: across the anchor's side; cross axis: along it.
    const Span anchorMain = horizontal ? Span{anchor.left(), anchor.left() + anchor.width()}
                                       : Span{anchor.top(), anchor.top() + anchor.height()};
    const Span anchorCross = horizontal ? Span{anchor.top(), anchor.top() + anchor.height()}
                                        : Span{anchor.left(), anchor.left() + anchor.width()};
    const Span screenMain = horizontal ? Span{screen.left(), screen.left() + screen.width()}
                                       : Span{screen.top(), screen.top() + screen.height()};
    const Span screenCross = horizontal ? Span{screen.top(), screen.top() + screen.height()}
                                        : Span{screen.left(), screen.left() + screen.width()};
    const int mainLength = horizontal ? size.width() : size.height();
    const int crossLength = horizontal ? size.height() : size.width();

    const bool afterIsPreferred =
        preferred == PopoverEdge::Right || preferred == PopoverEdge::Bottom;
    const int roomAfter = screenMain.end - anchorMain.end;
    const int roomBefore = anchorMain.begin - screenMain.begin;
    const int roomPreferred = afterIsPreferred ? roomAfter : roomBefore;
    const int roomOpposite = afterIsPreferred ? roomBefore : roomAfter;

    PopoverEdge edge = preferred;
    // Changes sides only if the preferred one is too small and the other fits or at least has more
    // room; a tie keeps the preferred side. On a screen from 0 to 1920, an anchor from 1700 to
    // 1800 leaves 120 to its right, so a popover 200 wide moves to the left and starts at 1500.
    if (mainLength > roomPreferred && (mainLength <= roomOpposite || roomOpposite > roomPreferred))
        edge = opposite(preferred);
    const bool after = edge == PopoverEdge::Right || edge == PopoverEdge::Bottom;
    int mainBegin = after ? anchorMain.end : anchorMain.begin - mainLength;
    // If neither side has enough room, this pushes the frame back onto the screen and over the
    // anchor.
    mainBegin = clampInto(mainBegin, mainLength, screenMain);

    // Centred on the anchor across, then kept on the screen.
    const int anchorCentre2 = anchorCross.begin + anchorCross.end; // twice the centre
    int crossBegin = (anchorCentre2 - crossLength) / 2;
    crossBegin = clampInto(crossBegin, crossLength, screenCross);

    // Measured from the frame after it was clamped, so the arrow still points at the anchor when
    // the frame had to slide. For an anchor centred on 1900, a length of 300 and a screen ending
    // at 1920, the frame starts at 1620 instead of 1750 and the arrow sits at 280.
    int arrow = (anchorCentre2 + 1) / 2 - crossBegin;
    // The inset keeps the arrow away from the frame's ends. A frame too short for an inset at both
    // ends gets its arrow in the middle, as the clamp's bounds would otherwise cross.
    if (crossLength >= 2 * arrowInset)
        arrow = std::clamp(arrow, arrowInset, crossLength - arrowInset);
    else
        arrow = crossLength / 2;

    PopoverPlacement p;
    p.edge = edge;
    p.arrowOffset = arrow;
    p.frame = horizontal ? QRect(mainBegin, crossBegin, mainLength, crossLength)
                         : QRect(crossBegin, mainBegin, crossLength, mainLength);
    return p;
}

// ---- window ------------------------------------------------------------------------------

namespace {
// Over the pet, never taking the focus, out of task bars: what the pointer opens.
constexpr Qt::WindowFlags kHoverFlags = Qt::ToolTip | Qt::FramelessWindowHint |
                                        Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
// Opened without a pointer: a window that takes the keyboard.
constexpr Qt::WindowFlags kKeyboardFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
} // namespace

// Starts in the pointer form. `windows` may be null, in which case Qt's own idea of the anchor's
// position is used.
Popover::Popover(QWidget* owner, const WindowSystem* windows)
    : QWidget(owner, kHoverFlags), m_windows(windows) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_WindowPropagation); // palette and font follow the owner
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

Popover::~Popover() {
    if (m_open)
        qApp->removeEventFilter(this);
}

// Takes ownership: the former content is deleted and the new one becomes a child. Passing the
// current content again must do nothing, or it would be deleted and then used. Null leaves the
// popover without content.
void Popover::setContentWidget(QWidget* content) {
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        // Changing the parent hides a widget, so it has to be shown again.
        content->show();
    }
    if (m_open)
        reposition();
}

// Can be called again while open to move the popover to another anchor or rectangle; the event
// filter is installed only on the first call. The geometry is set before show, so the window
// appears in its final place.
void Popover::showFor(QWidget* anchor, const QRect& rect) {
    m_anchor = anchor;
    m_anchorRect = rect;
    if (!m_open) {
        m_open = true;
        qApp->installEventFilter(this);
    }
    reposition();
    show();
    raise();
}

void Popover::setTakesKeyboard(bool takes) {
    // Changing the flags remakes the window, so it is skipped when nothing changes.
    if (takes == m_takesKeyboard)
        return;
    m_takesKeyboard = takes;
    setWindowFlags(takes ? kKeyboardFlags : kHoverFlags); // hides the window
    setAttribute(Qt::WA_ShowWithoutActivating, !takes);
}

void Popover::showWithKeyboardFor(QWidget* anchor, const QRect& rect) {
    // A popover opened by the pointer is closed first, with its closed signal: changing the flags
    // hides the window, which would otherwise count as a close halfway through opening.
    if (m_open && !m_takesKeyboard)
        close(true);
    setTakesKeyboard(true);
    showFor(anchor, rect);
    activateWindow();
    // The content's first control, as Tab would reach it.
    if (m_content)
        for (QWidget* w = m_content->nextInFocusChain(); w && w != m_content;
             w = w->nextInFocusChain())
            if (m_content->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) &&
                w->isVisibleTo(this) && w->isEnabled()) {
                // The focus chain is a ring through the whole window, so the search accepts only
                // descendants of the content and ends on coming back to it. If no control
                // qualifies, the focus is left alone.
                w->setFocus(Qt::TabFocusReason);
                break;
            }
}

void Popover::keyPressEvent(QKeyEvent* event) {
    // Keys that the focused control leaves unhandled travel up to here; Escape stops here while
    // the popover is open.
    if (event->key() == Qt::Key_Escape && m_open) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::dismiss() {
    close(true);
}

void Popover::close(bool hideWindow) {
    if (!m_open)
        return;
    // Cleared before hiding, because hide() leads to hideEvent, which calls close again; that
    // inner call then returns at once and closed is emitted only once.
    m_open = false;
    qApp->removeEventFilter(this);
    if (hideWindow)
        hide();
    // Back to what the pointer opens, for the next time (not within a hide event: the native
    // window is made anew).
    if (m_takesKeyboard)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The popover may have been opened again before this queued call runs, and
                // changing the flags then would hide it.
                if (!m_open)
                    setTakesKeyboard(false);
            },
            Qt::QueuedConnection);
    // Comes last, so a listener already finds the popover closed and can open it again.
    Q_EMIT closed();
}

// The widget's rectangle less the strip that holds the arrow, on the side facing the anchor. It
// depends on both the stored edge and the current size.
QRect Popover::bubbleRect() const {
    QRect r = rect();
    switch (m_placement.edge) {
    case PopoverEdge::Right: // opens to the anchor's right: the arrow is on our left
        return r.adjusted(arrowLength, 0, 0, 0);
    case PopoverEdge::Left:
        return r.adjusted(0, 0, -arrowLength, 0);
    case PopoverEdge::Bottom:
        return r.adjusted(0, arrowLength, 0, 0);
    case PopoverEdge::Top:
        break;
    }
    return r.adjusted(0, 0, 0, -arrowLength);
}

void Popover::reposition() {
    if (!m_anchor)
        return;
    // At least one pixel each way, since a widget without a size hint reports a negative size.
    const QSize content = m_content ? m_content->sizeHint().expandedTo(QSize(1, 1)) : QSize(1, 1);
    // The arrow adds length only along the main axis. Moving to the opposite side keeps that axis,
    // so the size holds for either outcome.
    const QSize size = isHorizontal(m_preferred) ? content + QSize(arrowLength, 0)
                                                 : content + QSize(0, arrowLength);
    // From where the window system has the anchor's window, not where Qt last heard it was.
    const QPoint corner = m_windows ? m_windows->mapToScreen(m_anchor, m_anchorRect.topLeft())
                                    : m_anchor->mapToGlobal(m_anchorRect.topLeft());
    const QRect anchor(corner, m_anchorRect.size());
    // On the monitor that shows the anchor, which is not always the one Qt last gave its window
    // (a window dropped where no monitor is keeps its old one).
    QScreen* screen = qtScreenFor(anchor);
    // Without a screen the area is a single pixel, which pins the frame's top left corner to the
    // anchor's centre.
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.center(), QSize(1, 1));
    m_placement = placePopover(anchor, size, area, m_preferred, arrowInset);
    // The placement is stored and the window resized before the content and the mask are set,
    // because bubbleRect and shape read both.
    setGeometry(m_placement.frame);
    if (m_content)
        m_content->setGeometry(bubbleRect());
    // Without a compositor the transparent corners would show black: clip to the shape.
    setMask(QRegion(shape().toFillPolygon().toPolygon()));
    update();
}

QPainterPath Popover::shape() const {
    const QRectF b = QRectF(bubbleRect());
    QPainterPath path;
    path.addRoundedRect(b, cornerRadius, cornerRadius);
    const qreal a = m_placement.arrowOffset;
    const qreal h = arrowHalfWidth;
    QPolygonF arrow;
    switch (m_placement.edge) {
    case PopoverEdge::Right:
        // The arrow's base reaches one pixel into the bubble so that the two shapes overlap and
        // merge.
        arrow << QPointF(b.left() + 1, a - h) << QPointF(0, a) << QPointF(b.left() + 1, a + h);
        break;
    case PopoverEdge::Left:
        arrow << QPointF(b.right() - 1, a - h) << QPointF(width(), a)
              << QPointF(b.right() - 1, a + h);
        break;
    case PopoverEdge::Bottom:
        arrow << QPointF(a - h, b.top() + 1) << QPointF(a, 0) << QPointF(a + h, b.top() + 1);
        break;
    case PopoverEdge::Top:
        arrow << QPointF(a - h, b.bottom() - 1) << QPointF(a, height())
              << QPointF(a + h, b.bottom() - 1);
        break;
    }
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    // Merged into one outline, so the border runs around bubble and arrow without a line across
    // the arrow's base.
    return path.united(tip).simplified();
}

void Popover::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces the pixels with transparent ones; blending transparency over them would
    // change nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor fill = style::color::popoverFill(dark);
    const QColor border = style::color::popoverBorder(dark);
    p.setPen(QPen(border, metrics::popover::borderWidth));
    p.setBrush(fill);
    p.drawPath(shape());
}

bool Popover::event(QEvent* event) {
    // Posted when the content's layout needs a new size, so an open popover resizes and is placed
    // afresh.
    if (event->type() == QEvent::LayoutRequest && m_open)
        reposition();
    return QWidget::event(event);
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    if (m_open && event->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // Compared in screen coordinates, because the press may belong to any window of the
        // application. It is not swallowed: the widget under the pointer still receives it. The
        // same press can pass through here again on its way to that widget, and by then m_open is
        // false.
        if (!frameGeometry().contains(me->globalPosition().toPoint()))
            dismiss();
    }
    return QWidget::eventFilter(watched, event);
}

void Popover::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    Q_EMIT hoverEntered();
}

void Popover::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving only sends the signal; whether the popover then closes is up to the listener.
    Q_EMIT hoverLeft();
}

void Popover::hideEvent(QHideEvent* event) {
    // Also reached through close's own hide(), where the call below finds the popover already
    // closed and does nothing.
    QWidget::hideEvent(event);
    // Hidden by someone else (the window system, the owner going away): it is closed.
    close(false);
}

} // namespace kelpling
