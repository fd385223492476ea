// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/profile/StatsPopover.h"

#include "data/UnifiedDataManager.h"
#include "input/GlobalEventMonitor.h"
#include "pet/FloatingPetView.h"
#include "pet/PetViewModel.h"
#include "platform/Timers.h"
#include "services/LaunchAtLoginManager.h"
#include "style/Colors.h"
#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "text/Texts.h"
#include "ui/common/Popover.h"
#include "ui/common/Symbol.h"
#include "ui/profile/SymbolTextButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kelpling {

namespace metrics = style::metrics;

// Shows today's counts in a popover beside the pet. The view displays what it is given:
// makeStatsPopoverContent ties its notes and extra lines to the monitor, the store and the
// callbacks, while the controller copies the counters from the pet's view model. Hovering, the
// keyboard command and a close by the window system meet in the controller, where a shown flag and
// a hide generation decide whether the popover opens, stays or closes. The popover can be built on
// first need, so the counts are refreshed after building and again before each showing.
QString countingNote(CountingProblem problem) {
    switch (problem) {
    case CountingProblem::None:
        break;
    case CountingProblem::KeysNotCounted:
        return text::get(text::Key::counting_note_keys_need_xinput);
    case CountingProblem::NoBackend:
        return text::get(text::Key::counting_note_no_backend);
    case CountingProblem::ServiceMissing:
        return text::get(text::Key::counting_note_service_missing);
    case CountingProblem::ServiceRefused:
        return text::get(text::Key::counting_note_service_refused);
    }
    // Empty means there is nothing to report; makeStatsPopoverContent then leaves the line out of
    // the note.
    return {};
}

QString formatDistance(double points) {
    // A thousand points count as one metre, so 1,500,000 points read as 1.50 in kilometres and
    // 250,000 as 250.00 in metres.
    const double km = points / 1'000'000.0;
    // The unit is chosen before rounding: 999,999 points are still below one kilometre and show as
    // 1000.00 in metres.
    if (km >= 1)
        return QString::asprintf("%.2f ", km) + text::get(text::Key::unit_kilometers);
    return QString::asprintf("%.2f ", points / 1000.0) + text::get(text::Key::unit_meters);
}

namespace {

// A fixed-width symbol icon.
class SymbolIcon : public QWidget {
public:
    // The colour is kept by name and looked up at each painting, so a change of appearance needs
    // only a repaint, which applyColors asks for.
    SymbolIcon(QString symbol, NamedColor color, QWidget* parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_color(color) {
        setFixedSize(metrics::stats::icon, metrics::stats::icon);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, rect(), m_symbol, namedColor(m_color, isDarkAppearance(this)));
    }

private:
    QString m_symbol;
    NamedColor m_color;
};

// A hairline in the separator colour of the appearance.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(metrics::stats::divider); }

protected:
    // Like the icon, it looks its colour up while painting and stores none.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), namedColor(NamedColor::Primary, isDarkAppearance(this), 0.12));
    }
};

} // namespace

StatsPopoverView::StatsPopoverView(LaunchAtLoginManager& launchManager,
                                   std::function<void()> showProfileCenter,
                                   std::function<void()> quit, QWidget* parent)
    : QWidget(parent), m_launchManager(launchManager) {
    // With the width fixed, only the height varies as lines come, go or wrap; sizeHint works it
    // out for this width.
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    const int margin = metrics::stats::margin;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(metrics::stats::spacing);

    m_title = new QLabel(text::get(text::Key::today_data), this);
    m_title->setFont(uiFont(style::font::statsTitle));
    column->addWidget(m_title);
    m_note = new QLabel(this);
    m_note->setFont(uiFont(style::font::statsNote));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText); // it can carry paths and reasons from outside
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse); // the command can be copied
    // Hidden until there is something to say; a hidden widget takes no room in the layout.
    m_note->hide();
    column->addWidget(m_note);
    column->addSpacing(metrics::stats::extraSpacing); // below the title

    // The order is shared with setCounts, which writes its values by row index, and the loop below
    // reads kRows entries. A new or moved row must be changed in all three places.
    const struct {
        const char* symbol;
        NamedColor color;
        text::Key label;
    } rows[] = {
        {"keyboard", NamedColor::Blue, text::Key::keyboard_strokes},
        {"arrow.up.and.down.and.arrow.left.and.right", NamedColor::Green,
         text::Key::mouse_movement},
        {"circle.grid.cross", NamedColor::Orange, text::Key::scroll_laps},
        {"computermouse", NamedColor::Purple, text::Key::mouse_clicks},
    };
    for (int i = 0; i < kRows; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(metrics::stats::rowSpacing);
        m_icons[i] = new SymbolIcon(QString::fromLatin1(rows[i].symbol), rows[i].color, this);
        m_labels[i] = new QLabel(text::get(rows[i].label) + u':', this);
        m_labels[i]->setFont(uiFont(style::font::statsLabel));
        // A placeholder until the first setCounts.
        m_values[i] = new QLabel(QStringLiteral("0"), this);
        m_values[i]->setFont(uiFont(style::font::statsValue));
        row->addWidget(m_icons[i]);
        row->addWidget(m_labels[i]);
        row->addStretch(1);
        row->addWidget(m_values[i]);
        column->addLayout(row);
    }

    m_allComputers = new QLabel(this);
    m_allComputers->setFont(uiFont(style::font::statsNote));
    m_allComputers->setWordWrap(true);
    // Starts hidden and appears once numbers for all computers are supplied.
    m_allComputers->hide();
    column->addWidget(m_allComputers);
    m_restLine = new QLabel(this);
    m_restLine->setFont(uiFont(style::font::statsNote));
    m_restLine->setWordWrap(true);
    // Starts hidden; setRestStretch shows it while there is a stretch to report.
    m_restLine->hide();
    column->addWidget(m_restLine);

    column->addSpacing(metrics::stats::extraSpacing);
    m_dividers[0] = new Divider(this);
    column->addWidget(m_dividers[0]);
    column->addSpacing(metrics::stats::extraSpacing);

    m_profileButton = new SymbolTextButton(QStringLiteral("person.circle"),
                                           text::get(text::Key::profile_center), this);
    // The callback is moved into the connection and lives as long as it does. An empty one makes
    // the click do nothing.
    connect(m_profileButton, &QAbstractButton::clicked, this,
            [fn = std::move(showProfileCenter)] { fn ? fn() : void(); });
    column->addWidget(m_profileButton, 0, Qt::AlignLeft);

    column->addSpacing(metrics::stats::extraSpacing);
    m_dividers[1] = new Divider(this);
    column->addWidget(m_dividers[1]);
    column->addSpacing(metrics::stats::extraSpacing);

    auto* bottom = new QHBoxLayout;
    m_launchButton =
        new SymbolTextButton(QStringLiteral("circle"), text::get(text::Key::launch_at_login), this);
    m_launchButton->setIconWidth(metrics::stats::launchIcon);
    m_launchButton->setSpacing(metrics::stats::launchIconGap);
    // A check box to assistive technologies, checked while the setting is on.
    m_launchButton->setCheckable(true);
    // Clicked, or toggled by an assistive technology: the setting follows the check.
    connect(m_launchButton, &QAbstractButton::toggled, this, [this](bool on) {
        // refreshLaunchAtLogin also changes the check, which emits toggled again. By then the
        // check equals the setting, so the round ends here instead of setting it anew.
        if (on == m_launchManager.isEnabled())
            return;
        m_launchManager.setIsEnabled(on);
        m_launchManager.setLaunchAtLogin(on);
    });
    // The button also follows a setting changed elsewhere, not only its own clicks.
    connect(&m_launchManager, &LaunchAtLoginManager::isEnabledChanged, this,
            &StatsPopoverView::refreshLaunchAtLogin);
    m_quitButton = new SymbolTextButton(QStringLiteral("power"), text::get(text::Key::quit), this);
    connect(m_quitButton, &QAbstractButton::clicked, this,
            [fn = std::move(quit)] { fn ? fn() : void(); });
    bottom->addWidget(m_launchButton);
    bottom->addStretch(1);
    bottom->addWidget(m_quitButton);
    column->addLayout(bottom);

    // Comes after the widgets are made, since applyColors reaches the labels, icons, dividers and
    // buttons.
    followAppearance(this, [this] { applyColors(); });
}

// The indexes follow the rows table of the constructor: keys, distance, scroll laps, clicks. Only
// the distance is turned into a unit; the others are plain numbers.
void StatsPopoverView::setCounts(qint64 keystrokes, double mouseDistance, qint64 scrollLaps,
                                 qint64 mouseClicks) {
    m_values[0]->setText(QString::number(keystrokes));
    m_values[1]->setText(formatDistance(mouseDistance));
    m_values[2]->setText(QString::number(scrollLaps));
    m_values[3]->setText(QString::number(mouseClicks));
}

void StatsPopoverView::setCountingNote(const QString& note) {
    m_note->setText(note);
    // An empty note gives its room back rather than leaving a blank line under the title.
    m_note->setVisible(!note.isEmpty());
    updateGeometry(); // the popover resizes
}

void StatsPopoverView::setAllComputersToday(qint64 keystrokes, double mouseDistance,
                                            qint64 scrollLaps, qint64 mouseClicks) {
    // The values are passed in the order of the rows above, and the text's placeholders depend on
    // that order.
    m_allComputers->setText(text::format(
        text::Key::sync_all_today, {QString::number(keystrokes), formatDistance(mouseDistance),
                                    QString::number(scrollLaps), QString::number(mouseClicks)}));
    if (!m_allComputers->isVisible()) {
        m_allComputers->show();
        updateGeometry();
    }
}

void StatsPopoverView::hideAllComputersToday() {
    if (m_allComputers->isVisible()) {
        m_allComputers->hide();
        updateGeometry();
    }
}

QString StatsPopoverView::allComputersText() const {
    return m_allComputers->isVisible() ? m_allComputers->text() : QString();
}

void StatsPopoverView::refreshAllComputersToday() {
    // A source that was never set is treated like one that has no numbers now.
    if (const auto today = m_allToday ? m_allToday() : std::nullopt)
        setAllComputersToday(today->keystrokes, today->mouseDistance, today->scrollLaps,
                             today->mouseClicks);
    else
        hideAllComputersToday();
}

// No value means no line. The old text then stays in the label, but restLineText reports it as
// empty.
void StatsPopoverView::setRestStretch(std::optional<int> minutes) {
    if (minutes)
        m_restLine->setText(
            text::format(text::Key::rest_stretch_line, {QString::number(*minutes)}));
    // True in the two cases where something must change: hidden with minutes to show, or shown
    // with none. New minutes on a line already shown change only the text. isHidden asks for the
    // label's own flag, so the test also holds while the popover is closed.
    if (m_restLine->isHidden() == bool(minutes)) {
        m_restLine->setVisible(bool(minutes));
        updateGeometry();
    }
}

void StatsPopoverView::refreshRestLine() {
    // As with the other sources, an unset function counts as having no value.
    setRestStretch(m_restStretch ? m_restStretch() : std::nullopt);
}

QString StatsPopoverView::restLineText() const {
    // Uses the label's own flag, so the text can be read while the popover is closed.
    return m_restLine->isHidden() ? QString() : m_restLine->text();
}

// Creates the view, fills it once from the present state and then connects it to the changes. The
// launch manager, monitor and store must be set, since they are dereferenced here, and the monitor
// and store must last as long as the note can be refreshed. The two number sources and the sync
// problem may be left unset.
StatsPopoverView* makeStatsPopoverContent(const StatsPopoverSources& sources) {
    auto* content =
        new StatsPopoverView(*sources.launchAtLogin, sources.showProfileCenter, sources.quit);
    GlobalEventMonitor& monitor = *sources.monitor;
    UnifiedDataManager& store = *sources.store;
    // What is not counted, or not kept, said where the counts are.
    const auto note = [content, &monitor, &store, syncProblem = sources.syncProblem] {
        QStringList lines;
        if (const QString counting = countingNote(monitor.countingProblem()); !counting.isEmpty())
            lines << counting;
        if (store.saveFailed())
            lines << text::format(text::Key::save_problem_note, {store.saveFailure()});
        if (const QString sync = syncProblem ? syncProblem() : QString(); !sync.isEmpty())
            lines << sync;
        content->setCountingNote(lines.join(u'\n'));
    };
    // Kept in the view because no signal is connected here for the sync problem: a change in it
    // shows on refreshNote or when one of the other two problems changes.
    content->m_refreshNote = note;
    // The signals below tell only of later changes, so a problem that already exists is shown now.
    note();
    // With the content as context, the connection ends when the content is destroyed, and the
    // captured pointer is not used after that.
    QObject::connect(&monitor, &GlobalEventMonitor::countingProblemChanged, content, note);
    QObject::connect(&store, &UnifiedDataManager::saveFailedChanged, content, note);
    content->m_allToday = sources.allToday;
    content->refreshAllComputersToday();
    // The line for all computers is asked for again whenever this computer's data for today
    // changes.
    QObject::connect(&store, &UnifiedDataManager::todayDataChanged, content,
                     &StatsPopoverView::refreshAllComputersToday);
    content->m_restStretch = sources.restStretch;
    content->refreshRestLine();
    // The rest line has no signal of its own here; it is brought up to date together with today's
    // data.
    QObject::connect(&store, &UnifiedDataManager::todayDataChanged, content,
                     &StatsPopoverView::refreshRestLine);
    return content;
}

void StatsPopoverView::refreshNote() {
    // Unset in a view that was not made by makeStatsPopoverContent; then there is nothing to
    // refresh.
    if (m_refreshNote)
        m_refreshNote();
}

QString StatsPopoverView::countingNoteText() const {
    return m_note->isVisible() ? m_note->text() : QString();
}

// Wrapped labels get taller as they get narrower, so the layout is asked for its height at the
// fixed width. Its plain size hint could assume another width and serves only when no item's
// height depends on it.
QSize StatsPopoverView::sizeHint() const {
    return QSize(kWidth, layout()->hasHeightForWidth() ? layout()->heightForWidth(kWidth)
                                                       : layout()->sizeHint().height());
}

// The row indexes the array directly and must lie between 0 and kRows - 1; labelText has the same
// rule.
QString StatsPopoverView::valueText(int row) const {
    return m_values[row]->text();
}

QString StatsPopoverView::labelText(int row) const {
    return m_labels[row]->text();
}

// Reads the state from the manager rather than from the button, so check, symbol and colours agree
// with the setting whoever changed it.
void StatsPopoverView::refreshLaunchAtLogin() {
    const bool dark = isDarkAppearance(this);
    const bool on = m_launchManager.isEnabled();
    m_launchButton->setChecked(on);
    m_launchButton->setSymbol(on ? QStringLiteral("checkmark.circle.fill")
                                 : QStringLiteral("circle"));
    // The first colour is for the symbol, which stands out only while the setting is on; the text
    // keeps its colour.
    m_launchButton->setColors(namedColor(on ? NamedColor::Accent : NamedColor::Secondary, dark),
                              namedColor(NamedColor::Primary, dark));
}

void StatsPopoverView::applyColors() {
    const bool dark = isDarkAppearance(this);
    // Works on a copy of the label's palette, so its other roles stay as they are.
    auto paint = [](QLabel* label, const QColor& color) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
    };
    paint(m_title, namedColor(NamedColor::Primary, dark));
    paint(m_note, style::color::warning());
    paint(m_allComputers, namedColor(NamedColor::Secondary, dark));
    paint(m_restLine, namedColor(NamedColor::Secondary, dark));
    for (int i = 0; i < kRows; ++i) {
        paint(m_labels[i], namedColor(NamedColor::Secondary, dark));
        paint(m_values[i], namedColor(NamedColor::Primary, dark));
        // The icons look up their own colour while painting, so a repaint is enough.
        m_icons[i]->update();
    }
    for (QWidget* d : m_dividers)
        d->update();
    const QColor primary = namedColor(NamedColor::Primary, dark);
    m_profileButton->setColors(primary, primary);
    const QColor quit = style::color::warning();
    m_quitButton->setColors(quit, quit);
    // This button's colours depend on the setting as well as on the appearance, so they are left
    // to the method that knows both.
    refreshLaunchAtLogin();
}

// ---- the popover's state on the pet -------------------------------------------------------

StatsPopoverController::StatsPopoverController(FloatingPetView& pet, StatsPopoverView* content,
                                               Timers& timers, QObject* parent)
    : StatsPopoverController(
          pet, [content] { return content; }, timers, parent) {
    // The content already exists here, so the popover is built at once; the other constructor
    // waits until it is first needed.
    build();
}

StatsPopoverController::StatsPopoverController(FloatingPetView& pet,
                                               std::function<StatsPopoverView*()> makeContent,
                                               Timers& timers, QObject* parent)
    : QObject(parent), m_pet(pet), m_timers(timers), m_makeContent(std::move(makeContent)) {
    // The pet keeps these handlers, which point to this controller, so it must not call them after
    // the controller is gone.
    pet.setHoverHandler([this](bool hovering) { handleHover(hovering); });
    pet.setShowCountsHandler([this] { showWithKeyboard(); });
    // Emitted for each change of the counters; before the content exists refreshCounts simply
    // returns.
    connect(&pet.viewModel(), &PetViewModel::countersChanged, this,
            &StatsPopoverController::refreshCounts);
}

// Runs its body once: a set m_popover marks it as done, so each way of opening can call it freely.
void StatsPopoverController::build() {
    if (m_popover)
        return;
    // Without a maker the content is null, and refreshCounts then has nothing to fill.
    m_content = m_makeContent ? m_makeContent() : nullptr;
    m_popover = new Popover(&m_pet, &m_pet.windowSystem());
    m_popover->setPreferredEdge(PopoverEdge::Right);
    m_popover->setContentWidget(m_content);
    m_popover->setWindowTitle(text::get(text::Key::today_data)); // its name, told when it opens
    // The pointer over the popover counts like the pointer over the pet, so moving from one to the
    // other cancels the pending close.
    connect(m_popover, &Popover::hoverEntered, this, [this] { handleHover(true); });
    connect(m_popover, &Popover::hoverLeft, this, [this] { handleHover(false); });
    // Closed by the window system (a click elsewhere): the state follows.
    connect(m_popover, &Popover::closed, this, [this] { setShowPopover(false); });
    // Counter changes that came before the content existed were dropped, so it catches up here.
    refreshCounts();
}

Popover& StatsPopoverController::popover() {
    // Builds if needed, so the reference is valid even before the first showing.
    build();
    return *m_popover;
}

void StatsPopoverController::refreshCounts() {
    if (!m_content)
        return;
    const PetViewModel& vm = m_pet.viewModel();
    m_content->setCounts(vm.keystrokes(), vm.mouseDistance(), vm.scrollLaps(), vm.mouseClicks());
}

// Does not go through setShowPopover, which would return early for a popover already opened by
// hovering. This way such a popover is shown again in its keyboard form, and handleHover then
// leaves it alone.
void StatsPopoverController::showWithKeyboard() {
    ++m_hideGeneration; // cancels any pending close
    build();
    refreshCounts();
    // Set by hand so that a later close finds the flag true; otherwise setShowPopover(false) would
    // see no change and report nothing.
    m_showPopover = true;
    m_popover->showWithKeyboardFor(&m_pet, m_pet.rect());
    Q_EMIT showPopoverChanged(true);
}

void StatsPopoverController::handleHover(bool hovering) {
    // Opened without a pointer, it is not the pointer's to close.
    if (m_popover && m_popover->takesKeyboard() && m_popover->isOpen())
        return;
    ++m_hideGeneration; // cancels any pending close
    if (hovering) {
        setShowPopover(true);
        return;
    }
    // The timer remembers the generation it was started in. If leaving the pet makes it 6 and
    // entering the popover makes it 7, the timer finds 6 against 7 and does nothing. Only a leave
    // with no hover event or keyboard opening after it closes the popover.
    const quint64 task = m_hideGeneration;
    m_timers.after(std::chrono::milliseconds(kHideDelayMs), this, [this, task] {
        if (task == m_hideGeneration)
            setShowPopover(false);
    });
}

void StatsPopoverController::setShowPopover(bool shown) {
    // Repeated hover events and echoed closes end here, so listeners hear only of real changes.
    if (m_showPopover == shown)
        return;
    // Set before the popover is touched: dismissing it can emit closed, which calls this method
    // again with false and must find the flag already changed, or the signal would go out twice.
    m_showPopover = shown;
    if (shown) {
        build();
        // Fills in the latest counts before the popover becomes visible.
        refreshCounts();
        m_popover->showFor(&m_pet, m_pet.rect());
    } else if (m_popover && m_popover->isOpen()) {
        // Reached only while it is still open; one closed by the window system needs no second
        // dismissal.
        m_popover->dismiss();
    }
    // Sent last, when the popover has already been told to open or close.
    Q_EMIT showPopoverChanged(shown);
}

} // namespace kelpling
