#include "ui/datacenter/YearOverviewView.h"

#include "pet/Theme.h"
#include "text/Texts.h"
#include "ui/common/Painting.h"
#include "ui/common/Popover.h"
#include "ui/common/Symbol.h"
#include "ui/datacenter/DayDetailPopoverView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <cmath>

namespace kelpling {

namespace {

QColor labelColor(bool dark) {
    return hexColor(dark ? QStringLiteral("AAB7CA") : QStringLiteral("94A3B8"));
}

QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

QSize ceilSize(qreal w, qreal h) {
    return {int(std::ceil(w - 1e-6)), int(std::ceil(h - 1e-6))};
}

// Baseline of a line of `font` vertically centred in [top, top + height).
qreal centredBaseline(qreal top, qreal height, const QFont& font) {
    return top + (height - textHeight(font)) / 2 + textAscent(font);
}

// Positions in a year's grid: placeholders up to 1 January, then every day.
qsizetype cellCount(int year) {
    const QDate start(year, 1, 1);
    if (!start.isValid())
        return 0;
    return start.dayOfWeek() % 7 + start.daysInYear();
}

// A line of text read from its source at every paint, optionally at least `minWidth` wide
// and centred in it.
class TextItem : public QWidget {
public:
    TextItem(std::function<QString()> text, qreal size, QFont::Weight weight,
             std::function<QColor(bool)> color, qreal minWidth, qreal scale, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_size(size), m_weight(weight),
          m_color(std::move(color)), m_minWidth(minWidth), m_scale(scale) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setScale(qreal scale) {
        m_scale = scale;
        updateGeometry();
        update();
    }
    QFont font() const { return uiFont(m_size * m_scale, m_weight); }
    QSize sizeHint() const override {
        const QFont f = font();
        return ceilSize(std::max(m_minWidth * m_scale, textWidth(f, m_text())), textHeight(f));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QFont f = font();
        const QString text = m_text();
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const qreal x = m_minWidth > 0 ? (width() - textWidth(f, text)) / 2 : 0;
        drawText(p, QPointF(x, centredBaseline(0, height(), f)), f, m_color(isDarkAppearance(this)),
                 text);
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange)
            update();
        QWidget::changeEvent(event);
    }

private:
    std::function<QString()> m_text;
    qreal m_size;
    QFont::Weight m_weight;
    std::function<QColor(bool)> m_color;
    qreal m_minWidth;
    qreal m_scale;
};

QColor primaryColor(bool dark) {
    return namedColor(NamedColor::Primary, dark);
}

} // namespace

// ---- cell and geometry -------------------------------------------------------------------

void DayCell::paint(QPainter& p, const QPointF& topLeft, bool isDark) const {
    const QColor color = heatmap::cellColor(data, isDark);
    if (color.alpha() == 0)
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(topLeft, QSizeF(size, size)), cornerRadius, cornerRadius);
}

QRectF HeatmapGeometry::cellRect(qsizetype index) const {
    const qreal step = cell() + gap();
    const qsizetype column = index / heatmap::rowsPerWeek;
    const qsizetype row = index % heatmap::rowsPerWeek;
    return {gridLeft() + qreal(column) * step, gridTop() + qreal(row) * step, cell(), cell()};
}

qreal HeatmapGeometry::monthLabelX(int startColumn) const {
    return gridLeft() + qreal(startColumn) * (cell() + gap());
}

QRectF HeatmapGeometry::weekdayLabelRect(int row) const {
    // A blank head 14 high, then the labels, each one cell high, all a gap apart.
    return {0, 14 * scale + gap() + qreal(row) * (cell() + gap()), weekdayWidth, cell()};
}

QSizeF HeatmapGeometry::size(int weeks) const {
    const qreal gridHeight =
        heatmap::rowsPerWeek * cell() + (heatmap::rowsPerWeek - 1) * gap() + gridTop();
    // The month row is a full step per week wide, one gap more than the cells.
    return {gridLeft() + qreal(weeks) * (cell() + gap()), gridHeight};
}

qsizetype HeatmapGeometry::cellAt(const QPointF& point, qsizetype cellCount) const {
    const qreal step = cell() + gap();
    const qreal x = point.x() - gridLeft();
    const qreal y = point.y() - gridTop();
    if (x < 0 || y < 0)
        return -1;
    const qsizetype column = qsizetype(x / step);
    const qsizetype row = qsizetype(y / step);
    if (row >= heatmap::rowsPerWeek || x - qreal(column) * step >= cell() ||
        y - qreal(row) * step >= cell())
        return -1;
    const qsizetype index = column * heatmap::rowsPerWeek + row;
    return index < cellCount ? index : -1;
}

// ---- heatmap -----------------------------------------------------------------------------

GitHubStyleHeatmapView::GitHubStyleHeatmapView(int year, const DataCenterContext& context,
                                               qreal scale, QWidget* parent)
    : QWidget(parent), m_year(year), m_context(context), m_scale(scale),
      m_popover(new Popover(this)) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_popover->setPreferredEdge(PopoverEdge::Right);
    // Closed by a click elsewhere: the cell is no longer hovered.
    connect(m_popover, &Popover::closed, this, [this] { m_hoveredId.clear(); });
    // A cell reads today's live record or the history's.
    auto repaint = [this] {
        update();
    };
    connect(m_context.store, &UnifiedDataManager::todayDataChanged, this, repaint);
    connect(m_context.store, &UnifiedDataManager::historyDataChanged, this, repaint);
    resize(sizeHint());
}

void GitHubStyleHeatmapView::setYear(int year) {
    if (year == m_year)
        return;
    pointerLeftCell();
    m_year = year;
    updateGeometry();
    resize(sizeHint());
    update();
}

void GitHubStyleHeatmapView::setScale(qreal scale) {
    pointerLeftCell();
    m_scale = scale;
    updateGeometry();
    resize(sizeHint());
    update();
}

HeatmapGeometry GitHubStyleHeatmapView::layoutGeometry() const {
    const QFont font = uiFont(10 * m_scale);
    qreal widest = 0;
    for (const QString& label : heatmap::weekdayLabels())
        widest = std::max(widest, textWidth(font, label));
    return {m_scale, std::ceil(widest)};
}

QList<DayCell> GitHubStyleHeatmapView::cells() const {
    QList<DayCell> cells;
    const QList<heatmap::DayData> days = heatmap::yearCells(m_year, *m_context.store);
    cells.reserve(days.size());
    for (const heatmap::DayData& day : days)
        cells.append(DayCell{day, 13 * m_scale, 3.2 * m_scale,
                             !m_hoveredId.isEmpty() && day.id == m_hoveredId});
    return cells;
}

QSize GitHubStyleHeatmapView::sizeHint() const {
    const int weeks = int((cellCount(m_year) + heatmap::rowsPerWeek - 1) / heatmap::rowsPerWeek);
    const QSizeF s = layoutGeometry().size(weeks);
    return ceilSize(s.width(), s.height());
}

void GitHubStyleHeatmapView::paintEvent(QPaintEvent* event) {
    const bool dark = isDarkAppearance(this);
    const HeatmapGeometry g = layoutGeometry();
    const QRectF exposed = QRectF(event->rect());
    const QFont font = uiFont(10 * m_scale);
    const QColor labels = labelColor(dark);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Month names over the columns where their months start.
    const qreal monthBaseline = centredBaseline(0, 14 * m_scale, font);
    for (const heatmap::MonthLabel& label : heatmap::monthLabels(m_year)) {
        const qreal x = g.monthLabelX(label.startColumn);
        if (x > exposed.right() || x + textWidth(font, label.name) < exposed.left())
            continue;
        drawText(p, QPointF(x, monthBaseline), font, labels, label.name);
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
    const qsizetype firstColumn =
        std::max<qsizetype>(0, qsizetype(std::floor((exposed.left() - g.gridLeft()) / step)));
    const qsizetype lastColumn = qsizetype(std::floor((exposed.right() - g.gridLeft()) / step));
    const qsizetype begin = firstColumn * heatmap::rowsPerWeek;
    const qsizetype end = std::min(all.size(), (lastColumn + 1) * heatmap::rowsPerWeek);
    for (qsizetype k = begin; k < end; ++k)
        all[k].paint(p, g.cellRect(k).topLeft(), dark);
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
    const qsizetype index = g.cellAt(position, cellCount(m_year));
    if (index == m_pointerCell)
        return;
    pointerLeftCell();
    m_pointerCell = index;
    if (index < 0)
        return;
    // Entering a cell: only an active day is hovered and shows its details.
    const QList<heatmap::DayData> days = heatmap::yearCells(m_year, *m_context.store);
    if (index >= days.size() || !heatmap::hasActivity(days[index]))
        return;
    m_hoveredId = days[index].id;
    m_popover->setContentWidget(new DayDetailPopoverView(*days[index].date(), m_context));
    m_popover->showFor(this, g.cellRect(index).toAlignedRect());
}

void GitHubStyleHeatmapView::pointerLeftCell() {
    m_pointerCell = -1;
    if (m_hoveredId.isEmpty())
        return;
    m_hoveredId.clear();
    m_popover->dismiss();
}

void GitHubStyleHeatmapView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

// ---- card --------------------------------------------------------------------------------

HeatmapCardView::HeatmapCardView(GitHubStyleHeatmapView* heatmap, qreal scale, QWidget* parent)
    : QWidget(parent), m_heatmap(heatmap), m_scale(scale) {
    m_heatmap->setParent(this);
    relayout();
}

void HeatmapCardView::setScale(qreal scale) {
    m_scale = scale;
    relayout();
}

qreal HeatmapCardView::shadowMargin() const {
    // Room for the shadow below and to the right; the scroll area clips at the widget.
    return std::ceil(3 * m_scale);
}

QRectF HeatmapCardView::cardRect() const {
    const QSize h = m_heatmap->sizeHint();
    return {0, 0, qreal(h.width()) + 2 * 32, qreal(h.height()) + 2 * 16 * m_scale};
}

QSize HeatmapCardView::sizeHint() const {
    const QRectF card = cardRect();
    return ceilSize(card.width() + shadowMargin(), card.height() + shadowMargin());
}

void HeatmapCardView::relayout() {
    m_heatmap->setGeometry(QRect(QPoint(32, qRound(16 * m_scale)), m_heatmap->sizeHint()));
    resize(sizeHint());
    updateGeometry();
    update();
}

void HeatmapCardView::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const qreal radius = 19 * m_scale;
    const QRectF card = cardRect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintShadow(p, card, radius, 2 * m_scale, QPointF(0, 1 * m_scale),
                QColor(0, 0, 0, qRound(255 * (dark ? 0.18 : 0.05))));
    const QColor border = dark ? withOpacity(hexColor(QStringLiteral("8B5CF6")), 0.18)
                               : withOpacity(hexColor(QStringLiteral("914BE2")), 0.05);
    p.setPen(QPen(border, 1));
    p.setBrush(hexColor(dark ? QStringLiteral("151A23") : QStringLiteral("FFFFFF")));
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void HeatmapCardView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

// ---- scroll area -------------------------------------------------------------------------

HorizontalScrollArea::HorizontalScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void HorizontalScrollArea::fitHeightToContent() {
    if (QWidget* content = widget())
        setFixedHeight(content->height());
}

void HorizontalScrollArea::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = horizontalScrollBar();
    QPoint delta = event->pixelDelta();
    const bool pixels = !delta.isNull();
    if (!pixels)
        delta = event->angleDelta();
    // Whichever direction the wheel turns, the content moves sideways.
    const int amount = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (amount == 0 || bar->maximum() == bar->minimum()) {
        event->ignore();
        return;
    }
    const int step =
        pixels ? amount : amount * bar->singleStep() * QApplication::wheelScrollLines() / 120;
    bar->setValue(bar->value() - step);
    event->accept();
}

// ---- legend ------------------------------------------------------------------------------

namespace {
constexpr qreal kLegendSpacing = 4; // fixed
constexpr qreal kSwatchRadius = 2;  // fixed
} // namespace

HeatmapLegendView::HeatmapLegendView(qreal scale, QWidget* parent)
    : QWidget(parent), m_scale(scale) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HeatmapLegendView::setScale(qreal scale) {
    m_scale = scale;
    updateGeometry();
    update();
}

QRectF HeatmapLegendView::swatchRect(int level) const {
    const QFont font = uiFont(11 * m_scale);
    const qreal edge = 10 * m_scale;
    const qreal x = textWidth(font, text::drawTime("Less")) + kLegendSpacing +
                    qreal(level) * (edge + kLegendSpacing);
    return {x, (height() - edge) / 2, edge, edge};
}

QSize HeatmapLegendView::sizeHint() const {
    const QFont font = uiFont(11 * m_scale);
    const qreal edge = 10 * m_scale;
    const qreal w = textWidth(font, text::drawTime("Less")) +
                    textWidth(font, text::drawTime("More")) + heatmap::levelCount * edge +
                    (heatmap::levelCount + 1) * kLegendSpacing;
    return ceilSize(w, std::max(textHeight(font), edge));
}

void HeatmapLegendView::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const QFont font = uiFont(11 * m_scale);
    const QColor color = labelColor(dark);
    const QString less = text::drawTime("Less");
    const QString more = text::drawTime("More");
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal baseline = centredBaseline(0, height(), font);
    drawText(p, QPointF(0, baseline), font, color, less);
    p.setPen(Qt::NoPen);
    QRectF swatch;
    for (int level = 0; level < heatmap::levelCount; ++level) {
        swatch = swatchRect(level);
        p.setPen(Qt::NoPen);
        p.setBrush(heatmap::levelColor(level, dark));
        p.drawRoundedRect(swatch, kSwatchRadius, kSwatchRadius);
    }
    drawText(p, QPointF(swatch.right() + kLegendSpacing, baseline), font, color, more);
}

void HeatmapLegendView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

// ---- figures -----------------------------------------------------------------------------

namespace {
struct FigureFonts {
    QFont title, value, suffix;
    explicit FigureFonts(qreal s)
        : title(uiFont(10 * s)), value(uiFont(14 * s, QFont::DemiBold)), suffix(uiFont(9 * s)) {}
};
} // namespace

YearSummaryItem::YearSummaryItem(const QString& title, std::function<QString()> value,
                                 const QString& suffix, qreal scale, QWidget* parent)
    : QWidget(parent), m_title(title), m_value(std::move(value)), m_suffix(suffix), m_scale(scale) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void YearSummaryItem::setScale(qreal scale) {
    m_scale = scale;
    updateGeometry();
    update();
}

QSize YearSummaryItem::sizeHint() const {
    const FigureFonts f(m_scale);
    const QFontMetricsF v(f.value), s(f.suffix);
    qreal row = textWidth(f.value, m_value());
    if (!m_suffix.isEmpty())
        row += 4 * m_scale + textWidth(f.suffix, m_suffix);
    const qreal rowHeight = std::max(v.ascent(), s.ascent()) + std::max(v.descent(), s.descent());
    return ceilSize(std::max(textWidth(f.title, m_title), row),
                    textHeight(f.title) + 5 * m_scale + rowHeight);
}

void YearSummaryItem::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const FigureFonts f(m_scale);
    const QColor secondary = namedColor(NamedColor::Secondary, dark);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawText(p, QPointF(0, textAscent(f.title)), f.title, secondary, m_title);
    // Value and suffix share the first baseline.
    const qreal baseline =
        textHeight(f.title) + 5 * m_scale + std::max(textAscent(f.value), textAscent(f.suffix));
    const QString value = m_value();
    drawText(p, QPointF(0, baseline), f.value, primaryColor(dark), value);
    if (!m_suffix.isEmpty())
        drawText(p, QPointF(textWidth(f.value, value) + 4 * m_scale, baseline), f.suffix, secondary,
                 m_suffix);
}

void YearSummaryItem::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

BusiestDaySummaryItem::BusiestDaySummaryItem(const QString& title,
                                             std::function<std::optional<QDateTime>()> date,
                                             const DataCenterContext& context, qreal scale,
                                             QWidget* parent)
    : QWidget(parent), m_title(title), m_date(std::move(date)), m_context(context), m_scale(scale),
      m_popover(new Popover(this)) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_popover->setPreferredEdge(PopoverEdge::Right);
    connect(m_popover, &Popover::closed, this, [this] { m_isHovered = false; });
}

void BusiestDaySummaryItem::setScale(qreal scale) {
    setHovered(false);
    m_scale = scale;
    updateGeometry();
    update();
}

QRectF BusiestDaySummaryItem::valueRect() const {
    return valueRect(heatmap::busiestDayText(m_date()));
}

QRectF BusiestDaySummaryItem::valueRect(const QString& text) const {
    const FigureFonts f(m_scale);
    return {0, textHeight(f.title) + 5 * m_scale, textWidth(f.value, text), textHeight(f.value)};
}

QSize BusiestDaySummaryItem::sizeHint() const {
    const FigureFonts f(m_scale);
    const QRectF value = valueRect();
    return ceilSize(std::max(textWidth(f.title, m_title), value.width()), value.bottom());
}

void BusiestDaySummaryItem::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const FigureFonts f(m_scale);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawText(p, QPointF(0, textAscent(f.title)), f.title, namedColor(NamedColor::Secondary, dark),
             m_title);
    const QString text = heatmap::busiestDayText(m_date());
    drawText(p, QPointF(0, valueRect(text).top() + textAscent(f.value)), f.value,
             primaryColor(dark), text);
}

void BusiestDaySummaryItem::mouseMoveEvent(QMouseEvent* event) {
    const bool onValue = valueRect().contains(event->position());
    if (onValue != m_pointerOnValue) {
        m_pointerOnValue = onValue;
        // Entering the date shows the day, if there is one; leaving hides it.
        setHovered(onValue && m_date().has_value());
    }
    QWidget::mouseMoveEvent(event);
}

void BusiestDaySummaryItem::leaveEvent(QEvent* event) {
    m_pointerOnValue = false;
    setHovered(false);
    QWidget::leaveEvent(event);
}

void BusiestDaySummaryItem::hideEvent(QHideEvent* event) {
    m_pointerOnValue = false;
    setHovered(false);
    QWidget::hideEvent(event);
}

void BusiestDaySummaryItem::setHovered(bool hovered) {
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    if (!hovered) {
        m_popover->dismiss();
        return;
    }
    const std::optional<QDateTime> day = m_date();
    if (!day) {
        m_isHovered = false;
        return;
    }
    m_popover->setContentWidget(new DayDetailPopoverView(*day, m_context));
    m_popover->showFor(this, valueRect().toAlignedRect());
}

void BusiestDaySummaryItem::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

// ---- overview ----------------------------------------------------------------------------

YearOverviewView::YearOverviewView(QDateTime& selectedDate, const DataCenterContext& context,
                                   qreal scale, QWidget* parent)
    : QWidget(parent), m_selectedDate(selectedDate), m_context(context), m_scale(scale) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Header: title, then the year switcher at the trailing edge.
    m_title = new TextItem([] { return text::get(text::Key::yearly_overview); }, 20,
                           QFont::DemiBold, primaryColor, 0, scale, this);
    m_previous = new SymbolButton(QStringLiteral("chevron.left"), this);
    m_year = new TextItem([this] { return yearText(); }, 19, QFont::DemiBold, primaryColor, 70,
                          scale, this);
    m_next = new SymbolButton(QStringLiteral("chevron.right"), this);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { shiftYear(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { shiftYear(+1); });
    m_header = new QHBoxLayout;
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->addWidget(m_title);
    m_header->addStretch(1);
    m_header->addWidget(m_previous);
    m_header->addWidget(m_year);
    m_header->addWidget(m_next);

    // Figures, at the leading edge. Each reads the shown year's records when it paints.
    auto records = [this] {
        return heatmap::yearRecords(*m_context.store, m_selectedDate);
    };
    m_activeDays = new YearSummaryItem(
        text::get(text::Key::yearly_active_days),
        [this, records] {
            return QString::number(heatmap::activeDayCount(records(), m_context.now()));
        },
        text::get(text::Key::unit_days), scale, this);
    m_streak = new YearSummaryItem(
        text::get(text::Key::longest_streak_days),
        [this, records] {
            return QString::number(heatmap::longestStreak(records(), m_context.now()));
        },
        text::get(text::Key::unit_days), scale, this);
    m_busiest = new BusiestDaySummaryItem(
        text::get(text::Key::busiest_day),
        [this, records] { return heatmap::busiestDay(records(), m_context.now()); }, m_context,
        scale, this);
    m_figures = new QHBoxLayout;
    m_figures->setContentsMargins(0, 0, 0, 0);
    m_figures->addWidget(m_activeDays, 0, Qt::AlignVCenter);
    m_figures->addWidget(m_streak, 0, Qt::AlignVCenter);
    m_figures->addWidget(m_busiest, 0, Qt::AlignVCenter);
    m_figures->addStretch(1);

    // The heatmap card scrolls sideways when the section is narrower than the card.
    m_heatmap = new GitHubStyleHeatmapView(shownYear(), m_context, scale);
    m_card = new HeatmapCardView(m_heatmap, scale);
    m_scroll = new HorizontalScrollArea(this);
    m_scroll->setWidget(m_card);

    m_legend = new HeatmapLegendView(scale, this);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addLayout(m_header);
    m_layout->addLayout(m_figures);
    m_layout->addWidget(m_scroll);
    m_layout->addSpacing(4); // fixed, on top of the section spacing
    m_layout->addWidget(m_legend);

    connect(m_context.store, &UnifiedDataManager::historyDataChanged, this,
            &YearOverviewView::historyChanged);
    applyScale();
}

void YearOverviewView::setScale(qreal scale) {
    m_scale = scale;
    applyScale();
}

void YearOverviewView::applyScale() {
    const qreal s = m_scale;
    m_layout->setSpacing(qRound(spacing * s));
    m_header->setSpacing(qRound(8 * s));
    m_figures->setSpacing(qRound(22 * s));
    static_cast<TextItem*>(m_title)->setScale(s);
    static_cast<TextItem*>(m_year)->setScale(s);
    m_previous->setSymbolSize(12 * s);
    m_next->setSymbolSize(12 * s);
    m_activeDays->setScale(s);
    m_streak->setScale(s);
    m_busiest->setScale(s);
    m_heatmap->setScale(s);
    m_card->setScale(s);
    m_scroll->fitHeightToContent();
    m_legend->setScale(s);
    updateGeometry();
}

int YearOverviewView::shownYear() const {
    return m_selectedDate.toLocalTime().date().year();
}

QString YearOverviewView::yearText() const {
    return heatmap::yearTitle(m_selectedDate);
}

void YearOverviewView::shiftYear(int step) {
    const QDateTime shifted = heatmap::shiftYear(m_selectedDate, step);
    if (shifted == m_selectedDate)
        return;
    m_selectedDate = shifted;
    // The whole overview follows the new year.
    m_heatmap->setYear(shownYear());
    m_card->relayout();
    m_year->updateGeometry();
    historyChanged();
    update();
    Q_EMIT selectedDateChanged(m_selectedDate);
}

void YearOverviewView::historyChanged() {
    for (QWidget* item : {static_cast<QWidget*>(m_activeDays), static_cast<QWidget*>(m_streak),
                          static_cast<QWidget*>(m_busiest)}) {
        item->updateGeometry(); // a longer number needs more room
        item->update();
    }
}

void YearOverviewView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace kelpling
