// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/DayDetailPopoverView.h"

#include "data/AllComputers.h"
#include "data/ThisComputer.h"
#include "style/Colors.h"
#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "text/Texts.h"
#include "ui/common/Painting.h"
#include "ui/common/Symbol.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <optional>

namespace kelpling {

namespace metrics = style::metrics;

namespace daydetail {

// Shows one day's counts as a header, a divider and a row for each figure, with a line for each
// computer below when all computers are shown. The daydetail functions turn records into text, and
// layout() gathers that text and measures it. sizeHint() and paintEvent() both call layout() and
// keep nothing between calls, so a repaint reads the current record. When the history changes,
// storeChanged() asks for a new size and a repaint. The steps in paintEvent() must match the sums
// in layout(), or text will overrun the size asked for.
QString distanceText(double points) {
    char buffer[64];
    // Divided by 1000 and rounded to a whole number: 12600 gives "13" and 400 gives "0".
    std::snprintf(buffer, sizeof buffer, "%.0f", points / 1000.0);
    return QString::fromLatin1(buffer);
}

// The rows appear in this order. An empty unit marks a plain count, and both layout() and
// paintEvent() then leave out the unit and its gap.
QList<DataRow> dataRows(const DailyActivityData& r) {
    return {
        {QStringLiteral("keyboard"), text::get(text::Key::keystrokes_count),
         QString::number(r.keystrokes), QString()},
        {QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"),
         text::get(text::Key::movement_distance), distanceText(r.mouseDistance),
         text::get(text::Key::unit_meters)},
        {QStringLiteral("circle.grid.cross"), text::get(text::Key::scroll_count),
         QString::number(r.scrollLaps), QString()},
        {QStringLiteral("computermouse"), text::get(text::Key::mouse_clicks),
         QString::number(r.mouseClicks), QString()},
    };
}

// This computer's line comes first, then the others in their given order. A computer with no
// record for the day gets no line.
QStringList shares(const QString& key, const std::optional<DailyActivityData>& own,
                   const QString& ownName, const QList<sync::DeviceActivity>& others) {
    const auto line = [](const QString& name, const DailyActivityData& r) {
        return text::format(
            text::Key::sync_share,
            {name, QString::number(r.keystrokes),
             distanceText(r.mouseDistance) + u' ' + text::get(text::Key::unit_meters),
             QString::number(r.scrollLaps), QString::number(r.mouseClicks)});
    };
    QStringList out;
    if (own)
        out << line(ownName, *own);
    for (const sync::DeviceActivity& d : others)
        for (const DailyActivityData& r : d.history)
            if (r.id == key) {
                // The first record with the key is used, so a device has at most one line even if
                // the key occurs twice.
                out << line(d.info.name, r);
                break;
            }
    return out;
}

// The local day, not the stored one: 23:30 UTC on March 1 reads "3/2" where the clock is an hour
// ahead.
QString headerText(const QDateTime& date) {
    return QLocale::system().toString(date.toLocalTime().date(), QStringLiteral("M/d"));
}

} // namespace daydetail

namespace {
// Fixed points, whatever the data center's scale.
constexpr qreal kSectionSpacing = metrics::dayDetail::sectionSpacing;
constexpr qreal kHeaderIcon = metrics::dayDetail::headerIcon;
constexpr qreal kHeaderGap = metrics::dayDetail::headerGap;
constexpr qreal kRowSpacing = metrics::dayDetail::rowSpacing;
constexpr qreal kRowIcon = metrics::dayDetail::rowIcon;
// Icons are centred in a box of this width, so the labels of all rows start at the same x.
constexpr qreal kRowIconBox = metrics::dayDetail::rowIconBox;
constexpr qreal kRowGap = metrics::dayDetail::rowGap;
constexpr qreal kDivider = metrics::dayDetail::divider;

struct Fonts {
    QFont date = uiFont(style::font::dayDate);
    QFont label = uiFont(style::font::dayLabel);
    QFont value = uiFont(style::font::dayValue);
    QFont unit = uiFont(style::font::dayUnit);
    QFont noData = uiFont(style::font::dayNoData);
};
} // namespace

// The result of one measuring pass: the texts with the fonts and sizes that belong to them, so
// that drawing uses what was measured.
struct DayDetailPopoverView::Layout {
    Fonts fonts;
    QString header;
    QString colon;
    std::optional<QList<DataRow>> rows; // nothing: the no-data text
    QStringList shares;                 // each computer's part, when all are shown
    // Includes the divider above the lines and the space around it; zero when there are none.
    qreal sharesHeight = 0;
    qreal headerHeight = 0;
    qreal rowHeight = 0;
    qreal bodyHeight = 0;
    // The widest line without the margins; the dividers are drawn this wide.
    qreal contentWidth = 0;
    QSizeF size;
};

DayDetailPopoverView::DayDetailPopoverView(const QDateTime& date, const DataCenterContext& context,
                                           QWidget* parent)
    : QWidget(parent), m_date(date), m_context(context) {
    // Lets the popover's bubble show through behind the text.
    setAttribute(Qt::WA_TranslucentBackground);
    // Named by its day for screen readers, read as a date (the drawn header is the short
    // "M/d"; the heatmap's list names each day's counts).
    setAccessibleName(QLocale::system().toString(date.toLocalTime().date(), QLocale::LongFormat));
    // Follows the history shown at construction. Qt drops the connection when either object is
    // destroyed, so closing the popover needs no cleanup here.
    connect(&m_context.shown(), &ActivityHistory::changed, this,
            &DayDetailPopoverView::storeChanged);
}

// updateGeometry() makes the popover resize and place itself again. update() is needed too, since
// a count can change without changing the size.
void DayDetailPopoverView::storeChanged() {
    updateGeometry(); // the rows may have grown, or the record gone
    update();
}

DayDetailPopoverView::Layout DayDetailPopoverView::layout() const {
    Layout l;
    l.header = daydetail::headerText(m_date);
    l.colon = text::drawTime(":");
    const QString key = dayKey(m_date);
    // Without a record both rows and shares stay empty, so there are never shares without rows;
    // paintEvent() relies on this when it returns after the no-data text.
    if (const auto record = m_context.shown().day(key)) {
        l.rows = daydetail::dataRows(*record);
        // The record above is the sum over all computers, so this computer's own part is read from
        // its own history.
        if (const AllComputers* computers = m_context.shownComputers())
            l.shares = daydetail::shares(key, ThisComputer::of(*m_context.store).day(key),
                                         computers->hostName(), computers->others().devices);
    }

    l.headerHeight = std::max(kHeaderIcon, textHeight(l.fonts.date));
    const qreal headerWidth = kHeaderIcon + kHeaderGap + textWidth(l.fonts.date, l.header);
    qreal bodyWidth = 0;
    if (l.rows) {
        // One height for all rows, from the tallest of the icon and the three fonts, keeps the
        // rows evenly spaced.
        l.rowHeight = std::max({kRowIcon, textHeight(l.fonts.label), textHeight(l.fonts.value),
                                textHeight(l.fonts.unit)});
        for (const DataRow& row : *l.rows) {
            // The same pieces and gaps, in the same order, as paintEvent() steps through; change
            // both together.
            qreal w = kRowIconBox + kRowGap + textWidth(l.fonts.label, row.label) + kRowGap +
                      textWidth(l.fonts.label, l.colon) + kRowGap +
                      textWidth(l.fonts.value, row.value);
            if (!row.unit.isEmpty())
                w += kRowGap + textWidth(l.fonts.unit, row.unit);
            bodyWidth = std::max(bodyWidth, w);
        }
        // Gaps lie only between rows: four rows have three. dataRows() never returns an empty
        // list, so the count of gaps cannot be negative.
        l.bodyHeight =
            l.rowHeight * qreal(l.rows->size()) + kRowSpacing * qreal(l.rows->size() - 1);
    } else {
        bodyWidth = textWidth(l.fonts.noData, text::get(text::Key::no_data));
        l.bodyHeight = textHeight(l.fonts.noData);
    }
    for (const QString& share : l.shares) {
        bodyWidth = std::max(bodyWidth, textWidth(l.fonts.unit, share));
        l.sharesHeight += textHeight(l.fonts.unit) + kRowSpacing;
    }
    // The loop added a row gap after every line, and the last one is taken off here. Two lines
    // thus need two text heights, one row gap, the divider and a section gap on either side of it.
    if (!l.shares.isEmpty())
        l.sharesHeight += kSectionSpacing + kDivider + kSectionSpacing - kRowSpacing;
    l.contentWidth = std::max(headerWidth, bodyWidth);
    // Only the outer width has a minimum; contentWidth stays as measured, and paintEvent() splits
    // the difference between the two sides.
    l.size = QSizeF(std::max(minimumWidth, l.contentWidth + 2 * margin),
                    2 * margin + l.headerHeight + kSectionSpacing + kDivider + kSectionSpacing +
                        l.bodyHeight + l.sharesHeight);
    return l;
}

QSize DayDetailPopoverView::sizeHint() const {
    const QSizeF s = layout().size;
    // Rounded up, so a fraction of a pixel is not cut off.
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

void DayDetailPopoverView::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const QColor primary = namedColor(NamedColor::Primary, dark);
    const QColor secondary = namedColor(NamedColor::Secondary, dark);
    const Layout l = layout();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The content block is centred in any width beyond its own.
    const qreal left = (qreal(width()) - l.contentWidth) / 2;
    qreal y = margin;

    auto centredBaseline = [](qreal top, qreal lineHeight, const QFont& font) {
        // Centres the font's own height in the line, then goes down to its baseline: a font 14
        // high with an ascent of 11, in a line of 20, gives 3 + 11 = 14 below the top.
        return top + (lineHeight - textHeight(font)) / 2 + textAscent(font);
    };

    // Header: calendar icon and the day.
    drawSymbol(p, QRectF(left, y + (l.headerHeight - kHeaderIcon) / 2, kHeaderIcon, kHeaderIcon),
               QStringLiteral("calendar"), secondary);
    drawText(
        p,
        QPointF(left + kHeaderIcon + kHeaderGap, centredBaseline(y, l.headerHeight, l.fonts.date)),
        l.fonts.date, primary, l.header);
    y += l.headerHeight + kSectionSpacing;

    // Divider.
    p.fillRect(QRectF(left, y, l.contentWidth, kDivider), style::color::popoverDivider(dark));
    y += kDivider + kSectionSpacing;

    if (!l.rows) {
        drawText(p, QPointF(left, y + textAscent(l.fonts.noData)), l.fonts.noData, secondary,
                 text::get(text::Key::no_data));
        return;
    }
    for (const DataRow& row : *l.rows) {
        qreal x = left;
        drawSymbol(p,
                   QRectF(x + (kRowIconBox - kRowIcon) / 2, y + (l.rowHeight - kRowIcon) / 2,
                          kRowIcon, kRowIcon),
                   row.icon, secondary);
        x += kRowIconBox + kRowGap;
        // Draws one piece and moves x past it and a gap, so the order of the calls is the order on
        // screen. Fonts of different heights are each centred in the row.
        auto put = [&](const QFont& font, const QColor& color, const QString& text) {
            drawText(p, QPointF(x, centredBaseline(y, l.rowHeight, font)), font, color, text);
            x += textWidth(font, text) + kRowGap;
        };
        put(l.fonts.label, secondary, row.label);
        put(l.fonts.label, secondary, l.colon);
        put(l.fonts.value, primary, row.value);
        if (!row.unit.isEmpty())
            put(l.fonts.unit, secondary, row.unit);
        y += l.rowHeight + kRowSpacing;
    }
    if (l.shares.isEmpty())
        return;
    // The row loop left y one row gap below the last row. Taking that back makes the space above
    // the divider one section gap, as layout() counted.
    y += kSectionSpacing - kRowSpacing;
    p.fillRect(QRectF(left, y, l.contentWidth, kDivider), style::color::popoverDivider(dark));
    y += kDivider + kSectionSpacing;
    for (const QString& share : l.shares) {
        // Uses the unit font, the one the shares were measured with.
        drawText(p, QPointF(left, y + textAscent(l.fonts.unit)), l.fonts.unit, secondary, share);
        y += textHeight(l.fonts.unit) + kRowSpacing;
    }
}

} // namespace kelpling
