// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/profile/ProfileCenterView.h"

#include "style/Colors.h"
#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "text/Texts.h"
#include "ui/common/Keyboard.h"
#include "ui/common/Painting.h"
#include "ui/common/Symbol.h"
#include "ui/datacenter/DataCenterView.h"
#include "ui/profile/SymbolTextButton.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace kelpling {

namespace metrics = style::metrics;

// Draws the profile center's tab bar and header and holds the content of one tab at a time. A tab
// click, an arrow key or a shortcut ends in selectTab, which updates the three buttons and has
// rebuildContent replace the content through the factory. relayout derives m_scale from the
// widget's size and places everything by it, while pillRect and painting read the stored value, so
// a change to size, header or content has to pass through relayout. The scale is the smaller
// ratio, so the design fits both ways: an area twice as wide but no higher stays at 1.
double profileCenterScale(const QSizeF& area) {
    return std::min(area.height() / qreal(metrics::profile::windowHeight),
                    area.width() / qreal(metrics::profile::windowWidth));
}

// ---- TabButton ---------------------------------------------------------------------------

TabButton::TabButton(const QString& title, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
    setText(title);
    acceptKeyboardFocus(this);
    setCursor(Qt::PointingHandCursor);
    // Its selected state is what a screen reader reads as checked.
    setCheckable(true);
}

void TabButton::setSelected(bool selected) {
    const bool changed = selected != m_selected;
    m_selected = selected;
    // setChecked emits toggled but not clicked, so a selection made here does not come back
    // through the clicked connections to selectTab.
    setChecked(selected);
    update();
    // A page tab's selection, told to assistive technologies as such.
    if (changed) {
        // In a state change event the flags name what changed, not the new value, so selected is
        // set for a tab that loses the selection as well. The new value is read from the button,
        // which is why setChecked comes first.
        QAccessible::State state;
        state.selected = true;
        QAccessibleStateChangeEvent event(this, state);
        QAccessible::updateAccessibility(&event);
    }
}

// Left and Right are consumed here because QAbstractButton has its own use for arrow keys, which
// moves the focus without selecting anything. The button only asks for a step; the view decides
// which tab that is.
void TabButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        Q_EMIT neighbourRequested(event->key() == Qt::Key_Left ? -1 : +1);
        return;
    }
    if (!pressOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

// The size is fixed to the same rounded lengths that sizeHint gives, so the two must change
// together.
void TabButton::setScale(double scale) {
    m_scale = scale;
    setFixedSize(qRound(metrics::profile::tabWidth * scale),
                 qRound(metrics::profile::tabHeight * scale));
    update();
}

QSize TabButton::sizeHint() const {
    return QSize(qRound(metrics::profile::tabWidth * m_scale),
                 qRound(metrics::profile::tabHeight * m_scale));
}

void TabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(this);
    const QRectF r = rect();
    if (m_selected) {
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(capsule, style::color::selectedTabFill(dark));
    }
    // Symbol and title share one colour and are centred as one group. With a tab 100 wide, an icon
    // of 16, a gap of 4 and a title of 40, the group is 60 wide: the icon starts at 20 and the
    // title at 40.
    const QColor label =
        m_selected ? style::color::selectedTabLabel() : style::color::headerLabel(dark);
    const QFont font = uiFont(style::font::tabLabel, m_scale);
    const QFontMetricsF fm(font);
    const qreal icon = fm.height() * metrics::profile::tabIconRatio;
    const qreal gap = metrics::profile::tabIconGap;
    const qreal width = icon + gap + fm.horizontalAdvance(text());
    const qreal x = (r.width() - width) / 2;
    drawSymbol(p, QRectF(x, (r.height() - icon) / 2, icon, icon), m_icon, label);
    p.setFont(font);
    p.setPen(label);
    // drawText with a point takes the baseline, not the top, hence the added ascent. In a tab 40
    // high with a line height of 16 and an ascent of 12, the baseline is at 12 + 12 = 24.
    p.drawText(QPointF(x + icon + gap, (r.height() - fm.height()) / 2 + fm.ascent()), text());
    paintFocusRing(p, this, r, r.height() / 2);
}

// ---- ProfileCenterView -------------------------------------------------------------------

ProfileCenterView::ProfileCenterView(TabFactory factory, QWidget* parent)
    : QWidget(parent), m_factory(std::move(factory)),
      m_statsTab(
          new TabButton(text::get(text::Key::tab_stats), QStringLiteral("chart.bar.fill"), this)),
      m_skinsTab(
          new TabButton(text::get(text::Key::tab_skins), QStringLiteral("paintbrush.fill"), this)),
      m_settingsTab(
          new TabButton(text::get(text::Key::tab_settings), QStringLiteral("gearshape"), this)),
      m_exportButton(new SymbolTextButton(QStringLiteral("square.and.arrow.up"),
                                          text::get(text::Key::export_history), this)) {
    // Hidden until setExportAction supplies an action; relayout gives a hidden button no place in
    // the header.
    m_exportButton->hide();
    // In the unselected tabs' label colour.
    followAppearance(m_exportButton, [this] {
        // The list is read when this runs, so buttons added after construction are recoloured too.
        // Their first colours come from addHeaderButton.
        const QColor label = style::color::headerLabel(isDarkAppearance(this));
        m_exportButton->setColors(label, label);
        for (SymbolTextButton* b : std::as_const(m_headerButtons))
            b->setColors(label, label);
    });
    m_exportButton->setAccessibleName(text::get(text::Key::export_history));
    connect(m_exportButton, &QAbstractButton::clicked, this, [this] {
        // The member is looked up at the click, so setExportAction can replace the action without
        // connecting again.
        if (m_exportAction)
            m_exportAction();
    });
    connect(m_statsTab, &QAbstractButton::clicked, this, [this] { selectTab(Tab::dataCenter); });
    connect(m_skinsTab, &QAbstractButton::clicked, this, [this] { selectTab(Tab::skins); });
    connect(m_settingsTab, &QAbstractButton::clicked, this, [this] { selectTab(Tab::settings); });
    // Left and Right on the tab bar move to the other tab, the focus with it.
    for (TabButton* tab : {m_statsTab, m_skinsTab, m_settingsTab})
        connect(tab, &TabButton::neighbourRequested, this, [this](int step) {
            // The step counts from the selected tab, not from the one with the focus. selectTab
            // has updated m_selectedTab by the time this returns, so the next line focuses the
            // newly selected tab.
            selectNeighbourTab(step);
            tabButton(m_selectedTab)->setFocus(Qt::TabFocusReason);
        });
    // The desktop's keys for tabs and for closing a window.
    const auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* s = new QShortcut(keys, this);
        // Window context lets the keys work wherever the focus is in the window, including inside
        // the tab's content.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, action);
    };
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        shortcut(keys, [this] { selectNeighbourTab(+1); });
    // Shift+Tab usually arrives as Backtab, so both spellings are registered for going back.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                     QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        shortcut(keys, [this] { selectNeighbourTab(-1); });
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Close) +
                                        QList<QKeySequence>{QKeySequence(Qt::Key_Escape)})
        shortcut(keys, [this] { close(); });
    // Set directly because m_selectedTab already starts as the data center, and selectTab would
    // return early for it.
    m_statsTab->setSelected(true);
    // Comes before rebuildContent so that the factory is given the scale of the real size instead
    // of the initial 1.
    relayout();
    rebuildContent();
}

void ProfileCenterView::selectNeighbourTab(int step) {
    const int count = tabCount;
    // The remainder keeps the sign of its left operand in C++, so the count is added before the
    // second one. From tab 0 with step -1: -1 % 3 is -1, plus 3 is 2, the last tab. From tab 2
    // with step +1 it is 0.
    const int next = ((int(m_selectedTab) + step) % count + count) % count;
    selectTab(Tab(next));
}

void ProfileCenterView::selectTab(Tab tab) {
    // Choosing the current tab again keeps its content, which rebuilding would throw away.
    if (tab == m_selectedTab)
        return;
    // Stored before rebuildContent, which passes it to the factory, and before relayout, which
    // picks the content's margins by it.
    m_selectedTab = tab;
    m_statsTab->setSelected(tab == Tab::dataCenter);
    m_skinsTab->setSelected(tab == Tab::skins);
    m_settingsTab->setSelected(tab == Tab::settings);
    rebuildContent();
}

// The old view is deleted at once, not later from the event loop, so code running inside it must
// not switch tabs and then go on using it. Without a factory, or when it returns null, there is
// simply no content.
void ProfileCenterView::rebuildContent() {
    // The other tab's view and its state are discarded.
    delete m_content.data();
    m_content = m_factory ? m_factory(m_selectedTab, m_scale, this) : nullptr;
    if (m_content) {
        // The new view gets its rectangle before it is shown, so it does not appear at a default
        // size first.
        relayout();
        m_content->show();
    }
}

// An empty function hides the button, and relayout then moves the other header buttons into its
// place.
void ProfileCenterView::setExportAction(std::function<void()> action) {
    m_exportAction = std::move(action);
    m_exportButton->setVisible(bool(m_exportAction));
    relayout();
}

QAbstractButton* ProfileCenterView::exportButton() const {
    return m_exportButton;
}

// The view owns the returned button. A caller that later hides, shows or relabels it has to call
// refreshHeader, since that alone does not place the row again.
SymbolTextButton* ProfileCenterView::addHeaderButton(const QString& symbol, const QString& text,
                                                     std::function<void()> action) {
    auto* button = new SymbolTextButton(symbol, text, this);
    const QColor label = style::color::headerLabel(isDarkAppearance(this));
    button->setColors(label, label);
    button->setAccessibleName(text);
    connect(button, &QAbstractButton::clicked, this, [fn = std::move(action)] {
        if (fn)
            fn();
    });
    m_headerButtons.append(button);
    // A new child counts as hidden until it is shown, and relayout skips hidden buttons, so this
    // has to come first.
    button->show();
    relayout();
    orderHeaderFocus();
    return button;
}

void ProfileCenterView::orderHeaderFocus() {
    // Tab follows the screen: the tabs, the header's buttons left to right, then the content
    // (a button added later would otherwise come after the content).
    QWidget* previous = m_settingsTab;
    // Buttons are listed in the order added, but each later one is placed further left, hence the
    // backward walk. After adding A and then B, the screen shows B, A, Export, and the focus goes
    // from the settings tab through them in that order.
    for (qsizetype i = m_headerButtons.size() - 1; i >= 0; --i) {
        QWidget::setTabOrder(previous, m_headerButtons[i]);
        previous = m_headerButtons[i];
    }
    QWidget::setTabOrder(previous, m_exportButton);
}

// The width is one padding plus a tab and a padding for each tab: with tabs of 100 and a padding
// of 4 it is 4 + 3 * 104 = 316. relayout puts the tabs at 4, 108 and 212 inside it, so both
// formulas must agree.
QRectF ProfileCenterView::pillRect() const {
    namespace m = metrics::profile;
    const double s = m_scale;
    // Padding around each tab.
    return QRectF(m::inset * s, m::tabBarTop * s,
                  (m::tabBarPadding + tabCount * (m::tabWidth + m::tabBarPadding)) * s,
                  m::tabBarHeight * s);
}

void ProfileCenterView::relayout() {
    namespace m = metrics::profile;
    // The lower bound keeps fonts and lengths above zero when the widget has little or no size.
    const double s = std::max(0.1, profileCenterScale(size()));
    // Compared before m_scale is overwritten. pillRect reads m_scale, so it may only be called
    // after the assignment.
    const bool changed = !qFuzzyCompare(s, m_scale);
    m_scale = s;
    const QRectF pill = pillRect();
    m_statsTab->setScale(s);
    m_skinsTab->setScale(s);
    m_settingsTab->setScale(s);
    const double pad = m::tabBarPadding * s, tab = m::tabWidth * s;
    m_statsTab->move(qRound(pill.x() + pad), qRound(pill.y() + pad));
    m_skinsTab->move(qRound(pill.x() + pad + tab + pad), qRound(pill.y() + pad));
    m_settingsTab->move(qRound(pill.x() + pad + 2 * (tab + pad)), qRound(pill.y() + pad));
    // "Export…" at the trailing edge, centred on the pill, the other header buttons before it.
    double right = width() - m::inset * s;
    QList<SymbolTextButton*> buttons{m_exportButton};
    buttons += m_headerButtons;
    for (SymbolTextButton* button : buttons) {
        button->setFontSize(style::font::headerButton.size * s);
        button->setIconWidth(m::headerButtonIcon * s);
        button->setSpacing(m::headerButtonIconGap * s);
        // Hidden buttons have already received their font and icon sizes, but take no room in the
        // row.
        if (button->isHidden())
            continue;
        const QSize hint = button->sizeHint();
        button->setGeometry(qRound(right - hint.width()),
                            qRound(pill.center().y() - hint.height() / 2.0), hint.width(),
                            hint.height());
        // Moves the edge left for the next button. With the edge at 780, a button 100 wide starts
        // at 680, and with a gap of 10 the next one ends at 670.
        right -= hint.width() + m::headerButtonGap * s;
    }
    if (m_content) {
        const int top = qRound((m::tabBarTop + m::tabBarHeight + m::contentTop) * s);
        QRect area(0, top, width(), height() - top);
        // The data center gets the full width and is told its horizontal padding separately; the
        // other tabs are inset on all four sides here.
        if (m_selectedTab != Tab::dataCenter)
            area.adjust(qRound(m::inset * s), qRound(m::inset * s), -qRound(m::inset * s),
                        -qRound(m::inset * s));
        m_content->setGeometry(area);
        // A freshly built view already got this scale from the factory, so only a real change is
        // passed on.
        if (changed) {
            if (auto* dataCenter = qobject_cast<DataCenterView*>(m_content.data())) {
                dataCenter->setScale(s);
                dataCenter->setHorizontalPadding(m::inset * s);
            }
        }
    }
    update();
}

void ProfileCenterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ProfileCenterView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(this);
    // The background colour at its opacity over the window's own opaque colour: near-white
    // (or near-black) on every desktop, whether or not anything composites the window.
    const QColor background = style::color::windowBackground(dark);
    QColor base = palette().color(QPalette::Window);
    base.setAlpha(255);
    p.fillRect(rect(), base);
    p.fillRect(rect(), background);

    const double s = m_scale;
    const QRectF pill = pillRect();
    const QColor shadow = style::color::tabBarShadow(dark);
    // Painted before the capsule, which then covers the shadow's middle. The tab buttons are
    // children and draw on top of both.
    paintShadow(p, pill, pill.height() / 2, metrics::profile::tabBarShadowBlur * s,
                QPointF(0, metrics::profile::tabBarShadowOffsetY * s), shadow, ShapeAbove::Opaque);
    QPainterPath capsule;
    capsule.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.fillPath(capsule, style::color::tabBarFill(dark));
}

} // namespace kelpling
