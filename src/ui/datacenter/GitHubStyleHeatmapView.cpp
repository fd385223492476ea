// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/GitHubStyleHeatmapView.h"

#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "text/Texts.h"
#include "ui/common/Keyboard.h"
#include "ui/common/Painting.h"
#include "ui/common/Popover.h"
#include "ui/datacenter/DayDetailPopoverView.h"
#include "ui/datacenter/HeatmapAccessible.h"

#include <QAccessible>
#include <QCursor>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScopeGuard>

#include <cmath>

namespace kelpling {

namespace metrics = style::metrics;

// Draws one year as a grid of day cells with month and weekday labels, and lets the pointer or the
// keyboard pick a day whose details open in a popover. Pointer moves pass through pointerMoved and
// keys through moveFocusTo; both end in showDayAt, which keeps m_hoveredId and the popover in
// step. Cells are addressed by their position in the list from heatmap::yearCells, where a
// position may be a placeholder without a day. Painting copies a pixmap, so a change to what it
// shows must clear m_cacheValid before update().
void DayCell::paint(QPainter& p, const QPointF& topLeft, bool isDark) const {
    const QColor color = heatmap::cellColor(data, isDark);
    if (color.alpha() == 0)
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(topLeft, QSizeF(size, size)), cornerRadius, cornerRadius);
}

GitHubStyleHeatmapView::GitHubStyleHeatmapView(int year, const DataCenterContext& context,
                                               qreal scale, QWidget* parent)
    : QWidget(parent), m_year(year), m_context(context), m_scale(scale),
      m_popover(new Popover(this, context.windows)) {
    // Without tracking, Qt sends move events only while a button is held, and resting on a day
    // would open nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    acceptKeyboardFocus(this);
    // Has to run before an accessible interface is first asked for this view, since Qt keeps the
    // one it made for an object.
    installHeatmapAccessibility();
    setAccessibleName(text::get(text::Key::heatmap_name));
    m_popover->setPreferredEdge(PopoverEdge::Right);
    // Closed by a click elsewhere: the cell is no longer hovered.
    connect(m_popover, &Popover::closed, this, [this] { m_hoveredId.clear(); });
    // A cell reads today's live record or the history's.
    auto repaint = [this] {
        // update() alone would copy the old pixmap again.
        m_cacheValid = false;
        update();
    };
    connect(&m_context.shown(), &ActivityHistory::changed, this, repaint);
    resize(sizeHint());
}

void GitHubStyleHeatmapView::setYear(int year) {
    if (year == m_year)
        return;
    // Closes the popover first, as it shows a day of the year being left.
    pointerLeftCell();
    m_year = year;
    // A cell position means another date in another year. At -1 the next focusInEvent picks a
    // start day anew.
    m_focusCell = -1;
    m_cacheValid = false;
    updateGeometry();
    resize(sizeHint());
    update();
}

// The popover closes because its cell moves and changes size. The keyboard's cell is kept:
// positions do not depend on the scale.
void GitHubStyleHeatmapView::setScale(qreal scale) {
    pointerLeftCell();
    m_scale = scale;
    m_cacheValid = false;
    updateGeometry();
    resize(sizeHint());
    update();
}

HeatmapGeometry GitHubStyleHeatmapView::layoutGeometry() const {
    const QFont font = uiFont(style::font::heatmapLabel, m_scale);
    qreal widest = 0;
    for (const QString& label : heatmap::weekdayLabels())
        widest = std::max(widest, textWidth(font, label));
    // The label column is as wide as the widest weekday name, rounded up to a whole unit.
    // Painting, hit testing and the accessible rectangles all take their geometry from here, so
    // they agree on where a cell is.
    return {m_scale, std::ceil(widest)};
}

QList<DayCell> GitHubStyleHeatmapView::cells() const {
    QList<DayCell> cells;
    const QList<heatmap::DayData> days = heatmap::yearCells(m_year, m_context.shown());
    cells.reserve(days.size());
    for (const heatmap::DayData& day : days)
        cells.append(DayCell{day, metrics::heatmap::cell * m_scale,
                             metrics::heatmap::cellRadius * m_scale,
                             !m_hoveredId.isEmpty() && day.id == m_hoveredId});
    return cells;
}

QSize GitHubStyleHeatmapView::sizeHint() const {
    // Rounds up, so a started week gets its own column: with 7 rows, 366 cells give (366 + 6) / 7
    // = 53.
    const int weeks =
        int((heatmap::cellCount(m_year) + heatmap::rowsPerWeek - 1) / heatmap::rowsPerWeek);
    const QSizeF s = layoutGeometry().size(weeks);
    return ceilSize(s.width(), s.height());
}

QList<QRectF> GitHubStyleHeatmapView::monthLabelRects() const {
    const HeatmapGeometry g = layoutGeometry();
    const QFont font = uiFont(style::font::heatmapLabel, m_scale);
    QList<QRectF> rects;
    for (const heatmap::MonthLabel& label : heatmap::monthLabels(m_year))
        rects.append(QRectF(g.monthLabelX(label.startColumn), 0, textWidth(font, label.name),
                            metrics::heatmap::monthRow * m_scale));
    return rects;
}

void GitHubStyleHeatmapView::paintEvent(QPaintEvent* event) {
    const bool dark = isDarkAppearance(this);
    QPainter p(this);
    const qreal dpr = p.device()->devicePixelRatioF();
    // The cache is measured in device pixels: a 300 x 100 view at a ratio of 1.5 needs 450 x 150.
    // A resize or a move to a screen with another ratio therefore fails the test below and redraws
    // it.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (!m_cacheValid || m_cacheDark != dark || m_cache.size() != pixels ||
        !qFuzzyCompare(m_cache.devicePixelRatioF(), dpr)) {
        m_cache = QPixmap(pixels);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        // Lives only inside this block, so that painting on the pixmap has ended before the pixmap
        // is drawn.
        QPainter content(&m_cache);
        paintContent(content, dark);
        m_cacheDark = dark;
        m_cacheValid = true;
    }
    const QRectF exposed = QRectF(event->rect());
    // The target is in widget units but the source in the pixmap's own pixels: at a ratio of 2, x
    // 10 and width 20 read from x 20 and width 40.
    p.drawPixmap(exposed, m_cache, QRectF(exposed.topLeft() * dpr, exposed.size() * dpr));
    // The ring goes on top of the copy and not into the cache, so moving the focus redraws no
    // cells. The range test leaves out the -1 of a grid without a keyboard cell.
    if (m_focusCell >= 0 && m_focusCell < heatmap::cellCount(m_year)) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF cell = layoutGeometry().cellRect(m_focusCell);
        const qreal out = metrics::heatmap::focusOutset;
        paintFocusRing(p, this, cell.adjusted(-out, -out, out, out),
                       metrics::heatmap::focusRadius * m_scale);
    }
}

void GitHubStyleHeatmapView::paintContent(QPainter& p, bool dark) const {
    const HeatmapGeometry g = layoutGeometry();
    // The cache holds the whole view, so this is the full widget and not a paint event's region.
    // The tests below skip only what lies outside the widget.
    const QRectF exposed = QRectF(rect());
    const QFont font = uiFont(style::font::heatmapLabel, m_scale);
    const QColor labels = heatmap::labelColor(dark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Month names over the columns where their months start.
    const qreal monthBaseline = centredBaseline(0, metrics::heatmap::monthRow * m_scale, font);
    const QList<heatmap::MonthLabel> months = heatmap::monthLabels(m_year);
    const QList<QRectF> monthRects = monthLabelRects();
    // One index serves both lists because monthLabelRects walks the same heatmap::monthLabels of
    // the year.
    for (qsizetype i = 0; i < months.size(); ++i) {
        const QRectF& r = monthRects[i];
        if (r.left() > exposed.right() || r.right() < exposed.left())
            continue;
        drawText(p, QPointF(r.left(), monthBaseline), font, labels, months[i].name);
    }

    // Weekday names, right-aligned in their column.
    if (exposed.left() < g.weekdayWidth) {
        const QStringList names = heatmap::weekdayLabels();
        for (int row = 0; row < names.size(); ++row) {
            const QRectF r = g.weekdayLabelRect(row);
            drawText(p,
                     QPointF(r.right() - textWidth(font, names[row]),
                             centredBaseline(r.top(), r.height(), font)),
                     font, labels, names[row]);
        }
    }

    // Only the columns inside the exposed area.
    const QList<DayCell> all = cells();
    const qreal step = g.cell() + g.gap();
    // Left of the grid the quotient is negative and is raised to 0: with the grid at 30 and a step
    // of 16, an exposed left of 0 gives floor(-30 / 16) = -2.
    const qsizetype firstColumn =
        std::max<qsizetype>(0, qsizetype(std::floor((exposed.left() - g.gridLeft()) / step)));
    const qsizetype lastColumn = qsizetype(std::floor((exposed.right() - g.gridLeft()) / step));
    const qsizetype begin = firstColumn * heatmap::rowsPerWeek;
    // The end is exclusive, hence the + 1, and the last week may be incomplete: with 7 rows and
    // last column 52, 53 * 7 = 371 is cut to 366 when there are 366 cells.
    const qsizetype end = std::min(all.size(), (lastColumn + 1) * heatmap::rowsPerWeek);
    for (qsizetype k = begin; k < end; ++k)
        all[k].paint(p, g.cellRect(k).topLeft(), dark);
}

// An entry's index is the child index the accessible list uses, and its value is the cell
// position. Code that mixes the two is off by the leading placeholders.
QList<qsizetype> GitHubStyleHeatmapView::dayCells() const {
    QList<qsizetype> out;
    const QList<heatmap::DayData> days = heatmap::yearCells(m_year, m_context.shown());
    for (qsizetype k = 0; k < days.size(); ++k)
        if (days[k].day)
            out.append(k);
    return out;
}

QString GitHubStyleHeatmapView::dayDescription(qsizetype cell) const {
    const QList<heatmap::DayData> days = heatmap::yearCells(m_year, m_context.shown());
    // A placeholder or a position outside the year gives an empty text, which differs from the "no
    // data" text of a real day without counts.
    if (cell < 0 || cell >= days.size() || !days[cell].day)
        return {};
    const QString date = QLocale::system().toString(*days[cell].day, QLocale::LongFormat);
    if (!heatmap::hasActivity(days[cell]) || !days[cell].activityData)
        return date + QStringLiteral(": ") + text::get(text::Key::no_data);
    QStringList parts;
    for (const DataRow& row : daydetail::dataRows(*days[cell].activityData))
        parts << (row.label + u' ' + row.value +
                  (row.unit.isEmpty() ? QString() : QString(u' ' + row.unit)));
    return date + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

void GitHubStyleHeatmapView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // moveFocusTo reads this flag to delay its announcement. The guard clears it on every way out,
    // the early returns included.
    m_enteringFocus = true;
    const auto done = qScopeGuard([this] { m_enteringFocus = false; });
    if (m_focusCell < 0) {
        // Today in this year's grid, else its first day.
        const QList<qsizetype> days = dayCells();
        if (days.isEmpty())
            return;
        const QDate today = m_context.now().date();
        qsizetype start = days.first();
        // dayOfYear() counts from 1, so 1 February (day 32) is 31 positions after the first day.
        // This relies on the year's days filling consecutive positions.
        if (today.year() == m_year)
            start = days.first() + today.dayOfYear() - 1;
        moveFocusTo(start);
        return;
    }
    moveFocusTo(m_focusCell);
}

void GitHubStyleHeatmapView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // With the pointer on a cell the popover stays open; otherwise the one opened by the keyboard
    // closes. m_focusCell is kept, so the focus returns to the same day.
    if (m_pointerCell < 0)
        pointerLeftCell();
    update();
}

void GitHubStyleHeatmapView::keyPressEvent(QKeyEvent* event) {
    const QList<qsizetype> days = dayCells();
    // Arrow, Home and End keys may carry the keypad modifier, so it is masked out. With another
    // modifier held, the key goes to the base class and can reach the parent.
    if (days.isEmpty() || (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    qsizetype target = m_focusCell;
    switch (event->key()) {
    case Qt::Key_Up:
        // Positions run down each column, so going up from the top row lands in the bottom row of
        // the week before.
        target -= 1;
        break;
    case Qt::Key_Down:
        target += 1;
        break;
    case Qt::Key_Left:
        target -= heatmap::rowsPerWeek;
        break;
    case Qt::Key_Right:
        target += heatmap::rowsPerWeek;
        break;
    case Qt::Key_Home:
        target = days.first();
        break;
    case Qt::Key_End:
        target = days.last();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted even when the year's end stops the move, so that the key does not travel on to a
    // parent widget.
    event->accept();
    // Within the year: at its first or last day the focus stays.
    if (target >= days.first() && target <= days.last())
        moveFocusTo(target);
}

void GitHubStyleHeatmapView::moveFocusTo(qsizetype cell) {
    m_focusCell = cell;
    const QRect rect = layoutGeometry().cellRect(cell).toAlignedRect();
    const int margin = metrics::heatmap::scrollMargin;
    // Emitted before showDayAt: a directly connected slot that scrolls the grid has then finished
    // when the popover is placed beside the cell.
    Q_EMIT focusedCellMoved(rect.adjusted(-margin, -margin, margin, margin));
    showDayAt(cell);
    update();
    if (QAccessible::isActive()) {
        const auto announce = [this, cell] {
            // Looked up when the announcement runs, since a queued one may come after the year or
            // the focus changed. The test below then drops it if the cell is no longer current.
            const qsizetype child = dayCells().indexOf(cell);
            if (QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(this);
                grid && child >= 0 && hasFocus() && m_focusCell == cell) {
                QAccessibleEvent focus(grid->child(int(child)), QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        };
        // Entering the list, the list is told first (Qt tells it after focusInEvent), then
        // its day; moving within it, the day at once.
        if (m_enteringFocus)
            QMetaObject::invokeMethod(this, announce, Qt::QueuedConnection);
        else
            announce();
    }
}

void GitHubStyleHeatmapView::showDayAt(qsizetype index) {
    const QList<heatmap::DayData> days = heatmap::yearCells(m_year, m_context.shown());
    if (index < 0 || index >= days.size() || !heatmap::hasActivity(days[index])) {
        if (!m_hoveredId.isEmpty()) {
            m_hoveredId.clear();
            m_popover->dismiss();
        }
        return;
    }
    // Set for a pointer or a keyboard choice alike; m_pointerCell is left alone, so it still tells
    // where the pointer is.
    m_hoveredId = days[index].id;
    m_popover->setContentWidget(new DayDetailPopoverView(*days[index].date(), m_context));
    m_popover->showFor(this, layoutGeometry().cellRect(index).toAlignedRect());
}

void GitHubStyleHeatmapView::mouseMoveEvent(QMouseEvent* event) {
    pointerMoved(event->position());
    QWidget::mouseMoveEvent(event);
}

void GitHubStyleHeatmapView::leaveEvent(QEvent* event) {
    pointerLeftCell();
    QWidget::leaveEvent(event);
}

void GitHubStyleHeatmapView::hideEvent(QHideEvent* event) {
    pointerLeftCell();
    QWidget::hideEvent(event);
}

void GitHubStyleHeatmapView::pointerMoved(const QPointF& position) {
    const HeatmapGeometry g = layoutGeometry();
    const qsizetype index = g.cellAt(position, heatmap::cellCount(m_year));
    // Moves within one cell do not rebuild the popover. Moves outside the cells, -1 after -1, also
    // end here and leave a day opened by the keyboard on show.
    if (index == m_pointerCell)
        return;
    // Must come before the assignment below, because it resets m_pointerCell to -1.
    pointerLeftCell();
    m_pointerCell = index;
    if (index < 0)
        return;
    // Entering a cell: only an active day is hovered and shows its details.
    showDayAt(index);
}

void GitHubStyleHeatmapView::followPointer() {
    if (!isVisible())
        return;
    const QPointF position = mapFromGlobal(QCursor::pos());
    if (!rect().contains(position.toPoint())) {
        pointerLeftCell();
        return;
    }
    // If pointerMoved finds another cell, it has already placed that day's popover; only an
    // unchanged cell needs the extra showFor.
    const qsizetype before = m_pointerCell;
    pointerMoved(position);
    // Still on the same cell: it moved, and its popover with it.
    if (m_pointerCell == before && !m_hoveredId.isEmpty() && m_pointerCell >= 0)
        m_popover->showFor(this, layoutGeometry().cellRect(m_pointerCell).toAlignedRect());
}

// Serves as the general reset too: year and scale changes, hiding and the loss of focus call it.
// An empty id means no popover is on show, so nothing is dismissed.
void GitHubStyleHeatmapView::pointerLeftCell() {
    m_pointerCell = -1;
    if (m_hoveredId.isEmpty())
        return;
    m_hoveredId.clear();
    m_popover->dismiss();
}

} // namespace kelpling
