// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "style/Metrics.h"

#include <QPointer>
#include <QWidget>

namespace kelpling {

class WindowSystem;

// The side of its anchor on which a popover opens. The arrow sits on the popover's facing
// edge and points back at the anchor.
enum class PopoverEdge { Left, Top, Right, Bottom };

struct PopoverPlacement {
    QRect frame;                           // the whole window, arrow included, in screen pixels
    PopoverEdge edge = PopoverEdge::Right; // the side of the anchor actually used
    // The arrow's tip along its edge: from the frame's top for Left and Right, from its
    // left for Top and Bottom.
    int arrowOffset = 0;

    bool operator==(const PopoverPlacement&) const = default;
};

// Where a popover of `size` goes beside `anchor`, both in screen coordinates, on `screen`
// (the available area). It opens on the `preferred` side, touching the anchor, centred on
// it across; when it would leave the screen there it flips to the opposite side; when it
// fits on neither, it takes the roomier one and is pushed back onto the screen. Across, it
// is kept on the screen and the arrow follows the anchor's centre, at least `arrowInset`
// from either end of its edge.
PopoverPlacement placePopover(const QRect& anchor, const QSize& size, const QRect& screen,
                              PopoverEdge preferred, int arrowInset);

// A frameless window with an arrow that shows a content widget beside an anchor view.
// It takes no focus and does not grab the pointer, so the view under it keeps receiving
// hover events. A click anywhere outside it closes it, as a transient popover would.
//
// The content widget draws on the popover's bubble (it should leave its background
// unpainted) and is sized to its sizeHint(); when it calls updateGeometry() the popover
// resizes and is placed again.
class Popover : public QWidget {
    Q_OBJECT

public:
    static constexpr int arrowLength = style::metrics::popover::arrowLength;
    static constexpr int arrowHalfWidth = style::metrics::popover::arrowHalfWidth;
    static constexpr int cornerRadius = style::metrics::popover::cornerRadius;
    static constexpr int arrowInset = cornerRadius + arrowHalfWidth;

    // `owner` keeps the popover alive and lends it its palette (and so its appearance).
    // `windows` says where the window system has the anchor's window; without it Qt's own
    // idea stands.
    explicit Popover(QWidget* owner, const WindowSystem* windows = nullptr);
    ~Popover() override;

    // Takes ownership; a previous content widget is deleted.
    void setContentWidget(QWidget* content);
    QWidget* contentWidget() const { return m_content; }

    void setPreferredEdge(PopoverEdge edge) { m_preferred = edge; }
    PopoverEdge preferredEdge() const { return m_preferred; }

    // Opens the popover beside `rect` (in `anchor`'s coordinates), or moves it there.
    void showFor(QWidget* anchor, const QRect& rect);
    // Opens it as showFor() does, as a window that takes the keyboard, with the focus on the
    // content's first control (asked for without a pointer: a screen reader, the keyboard).
    // Escape closes it, and the window manager gives the focus back.
    void showWithKeyboardFor(QWidget* anchor, const QRect& rect);
    bool takesKeyboard() const { return m_takesKeyboard; }
    // Closes it; `closed` follows when it was open.
    void dismiss();
    bool isOpen() const { return m_open; }
    const PopoverPlacement& placement() const { return m_placement; }
    // The rounded body (without the arrow) in the popover's coordinates.
    QRect bubbleRect() const;

Q_SIGNALS:
    void hoverEntered();
    void hoverLeft();
    // Whenever an open popover closes: dismissed by its owner, by a click outside, or hidden.
    void closed();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reposition();
    void setTakesKeyboard(bool takes);
    QPainterPath shape() const;
    void close(bool hide);

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_anchor;
    const WindowSystem* m_windows;
    QRect m_anchorRect;
    PopoverEdge m_preferred = PopoverEdge::Right;
    PopoverPlacement m_placement;
    bool m_open = false;
    bool m_takesKeyboard = false;
};

} // namespace kelpling
