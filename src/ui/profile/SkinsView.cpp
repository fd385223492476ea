// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/profile/SkinsView.h"

#include "base/SettingsCheck.h"
#include "base/UserDefaults.h"
#include "pet/UserSkins.h"
#include "platform/BundleInfo.h"
#include "platform/Desktop.h"
#include "services/ServiceSettings.h"
#include "services/UpdateService.h"
#include "style/Colors.h"
#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "text/Texts.h"
#include "ui/common/Keyboard.h"
#include "ui/common/Painting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QtMath>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelpling {

namespace metrics = style::metrics;

// Builds the skins tab: a grid of round preview cards above a footer with the version, an update
// check and the feedback address. The cards come from the skin manager's list and only mirror its
// choice: a click goes to the manager, and its signal comes back to refreshSelection, which marks
// the cards. A resized grid or a changed skin list leads to layoutGrid, which places the cards by
// hand in the columns from adaptiveColumns; the arrow keys step by that same column count. The
// answer of an update check goes to showManualCheckResult, which needs no view and so works after
// the tab is gone.
GridColumns adaptiveColumns(double width, double minimum, double maximum, double spacing) {
    // n columns need n * minimum + (n - 1) * spacing, so one extra spacing on the width makes the
    // division exact. With width 320, minimum 90 and spacing 10, 330 / 100 gives 3 columns of (320
    // - 20) / 3 = 100 each. At least one column remains, which keeps the divisions by the count
    // valid.
    const int count = std::max(1, int(std::floor((width + spacing) / (minimum + spacing))));
    const double each = (width - (count - 1) * spacing) / count;
    // When the width is below the minimum, the lower bound drops to the width, so the single
    // column does not stick out of the grid.
    return {count, std::clamp(each, std::min(minimum, width), maximum)};
}

QString appVersionString(const BundleInfo& bundle) {
    const QVariant v = bundle.value(bundlekeys::kShortVersion);
    // Only a real string counts: a missing value, or one of another type, gives the fallback
    // instead of being converted.
    return v.typeId() == QMetaType::QString ? v.toString() : QStringLiteral("1.0.0");
}

// ---- SkinCardView ------------------------------------------------------------------------

SkinCardView::SkinCardView(const PetSkin& skin, QWidget* parent)
    : QAbstractButton(parent), m_skin(skin) {
    // The size is fixed because layoutGrid computes positions and the grid's height from kSize.
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    acceptKeyboardFocus(this);
    // The name is for screen readers only: the card shows the picture alone. Its chosen
    // state is read as checked.
    setAccessibleName(skin.name);
    setCheckable(true);
}

// m_selected drives the painting and the checked state serves assistive technologies, so both
// change together here. The view listens to clicked, which setChecked does not emit, so marking a
// card never chooses a skin.
void SkinCardView::setSelected(bool selected) {
    m_selected = selected;
    setChecked(selected);
    update();
}

void SkinCardView::keyPressEvent(QKeyEvent* event) {
    // Enter is tried first; whatever pressOnEnter does not take, such as Space, goes on to the
    // button's own handling.
    if (!pressOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

const QImage& SkinCardView::picture(qreal dpr) {
    // The cached image serves until the pixel ratio changes, for instance when the window moves to
    // a screen with another scale.
    if (!m_picture.isNull() && qFuzzyCompare(m_picture.devicePixelRatio(), dpr))
        return m_picture;
    // Drawn once for each pixel ratio, from what was read and checked of the skin (never from
    // its file again), or from the compiled-in preview.
    const QRectF circle(0, 0, kImage, kImage);
    // The size is in device pixels, rounded up so that a fractional ratio loses no edge: a side of
    // 61 at ratio 1.5 gives 91.5 and becomes 92.
    m_picture = QImage(QSize(qCeil(kImage * dpr), qCeil(kImage * dpr)),
                       QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the branches below may draw nothing at all.
    m_picture.fill(Qt::transparent);
    // Set before the painter is opened, so that the drawing below uses the same logical
    // coordinates as the circle.
    m_picture.setDevicePixelRatio(dpr);
    QPainter p(&m_picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Art already read wins, and the compiled-in preview is for skins without a file. A skin that
    // has a file path but no art leaves the picture transparent.
    if (m_skin.art) {
        const qreal art = metrics::skins::artInset;
        paintUserSkin(p, *m_skin.art, circle.adjusted(art, art, -art, -art));
    } else if (m_skin.filePath.isEmpty()) {
        QSvgRenderer renderer(imageResourcePath(m_skin.previewImageName));
        if (renderer.isValid()) {
            // The drawing is fitted whole and centred: one of 200 by 100 in a circle of 60 becomes
            // 60 by 30, with 15 free above and below.
            QSizeF size = renderer.defaultSize();
            size.scale(circle.size(), Qt::KeepAspectRatio);
            QRectF target(QPointF(), size);
            target.moveCenter(circle.center());
            renderer.render(&p, target);
        }
    }
    return m_picture;
}

void SkinCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(this);
    const QRectF circle(kInset, kInset, kImage, kImage);
    const QColor accent = namedColor(NamedColor::Accent, dark);
    // Painted before the picture and outside the clip, because the glow reaches beyond the circle
    // and must lie beneath it.
    if (m_selected) {
        const QColor glow = style::color::selectedSkinGlow(dark);
        paintShadow(p, circle, kImage / 2.0, metrics::skins::glowBlur,
                    QPointF(0, metrics::skins::glowOffsetY), glow);
    }
    QPainterPath clip;
    clip.addEllipse(circle);
    // The clip is limited to the picture by save and restore; the focus ring further down lies
    // outside the circle and would be cut off by it.
    p.save();
    p.setClipPath(clip);
    // The skin's picture (a skin of the user's own smaller than the circle).
    p.drawImage(circle.topLeft(), picture(devicePixelRatioF()));
    p.restore();
    if (m_selected) {
        // Inside the circle's edge.
        const qreal ring = metrics::skins::ringWidth;
        // A pen is centred on its path, so the ellipse is drawn half a ring width further in. A
        // ring of 4 moves in by 2 and covers the outermost 4 points of the circle.
        p.setPen(QPen(accent, ring));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    }
    // The radius grows with the rectangle, to half its side, so the focus ring stays a circle.
    const qreal focus = metrics::skins::focusOutset;
    paintFocusRing(p, this, circle.adjusted(-focus, -focus, focus, focus),
                   (kImage + 2 * focus) / 2.0);
}

// ---- SkinsView ---------------------------------------------------------------------------

SkinsView::SkinsView(SkinManager& skins, std::shared_ptr<UpdateService> updateService,
                     Desktop& desktop, UserDefaults& defaults, const BundleInfo& bundle,
                     QWidget* parent)
    : QWidget(parent), m_skins(skins), m_updateService(std::move(updateService)),
      m_desktop(desktop), m_appName(text::appDisplayName(bundle)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, metrics::skins::bottomMargin);
    column->setSpacing(0);

    m_scroll = newVerticalScrollArea(this);
    m_scroll->verticalScrollBar()->setAccessibleName(text::get(text::Key::tab_skins));
    m_grid = new QWidget;
    m_grid->setAutoFillBackground(false);
    // The grid has no layout of its own; its Resize events reach layoutGrid through this filter,
    // so it is installed before the scroll area can resize the grid.
    m_grid->installEventFilter(this);
    makeCards();
    // The scroll area takes ownership of the grid here.
    m_scroll->setWidget(m_grid);
    // New cards start unplaced and unselected, and a changed list need not resize the grid, so
    // both steps are run explicitly.
    connect(&m_skins, &SkinManager::skinsChanged, this, [this] {
        makeCards();
        layoutGrid();
        refreshSelection();
    });
    m_grid->setAutoFillBackground(false); // setWidget turned it on: let the window show through
    column->addWidget(m_scroll, 1);

    auto* footer = new QVBoxLayout;
    footer->setSpacing(metrics::skins::footerSpacing);
    auto* first = new QHBoxLayout;
    first->setSpacing(metrics::skins::versionSpacing);
    first->addStretch(1);
    m_version = new QLabel(
        text::format(text::Key::app_name_with_version, {appVersionString(bundle)}), this);
    m_version->setFont(uiFont(style::font::skinsVersion));
    m_checkButton = new QPushButton(text::get(text::Key::check_for_updates), this);
    m_checkButton->setFlat(true);
    m_checkButton->setFont(uiFont(style::font::skinsFooter));
    m_checkButton->setCursor(Qt::PointingHandCursor);
    m_checkButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    connect(m_checkButton, &QPushButton::clicked, this, &SkinsView::checkForUpdates);
    first->addWidget(m_version);
    first->addWidget(m_checkButton);
    first->addStretch(1);
    footer->addLayout(first);
    m_feedback = new QLabel(
        text::get(text::Key::feedback_prefix) + ServiceSettings::feedbackAddress(defaults), this);
    m_feedback->setFont(uiFont(style::font::skinsFooter));
    m_feedback->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_feedback->setAlignment(Qt::AlignCenter);
    footer->addWidget(m_feedback);
    column->addLayout(footer);

    // The signal tells only of later changes, so the present choice is marked once by hand.
    connect(&m_skins, &SkinManager::currentSkinIdChanged, this, &SkinsView::refreshSelection);
    refreshSelection();
    // Comes last because applyColors touches the labels and the button made above.
    followAppearance(this, [this] { applyColors(); });
}

SkinsView::~SkinsView() = default;

QString SkinsView::versionText() const {
    return m_version->text();
}

QString SkinsView::feedbackText() const {
    return m_feedback->text();
}

void SkinsView::makeCards() {
    // The old cards are deleted at once and the list cleared right after, so that no dangling
    // pointer stays for layoutGrid or the event filter.
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const PetSkin& skin : m_skins.skins()) {
        auto* card = new SkinCardView(skin, m_grid);
        // The id is captured by value, so the handler does not depend on the list being walked
        // here.
        connect(card, &QAbstractButton::clicked, this,
                [this, id = skin.id] { m_skins.selectSkin(id); });
        card->installEventFilter(this); // the arrow keys move across the grid
        // A child added to a parent that is already visible stays hidden until shown, as happens
        // when the list changes while the tab is open.
        card->show();
        m_cards.append(card);
    }
}

void SkinsView::refreshSelection() {
    for (SkinCardView* card : m_cards)
        card->setSelected(card->skin().id == m_skins.currentSkinId());
}

// Watches the grid for its size and the cards for keys and focus. Only a handled arrow key is
// swallowed; the rest goes on to its receiver.
bool SkinsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid && event->type() == QEvent::Resize)
        layoutGrid();
    if (event->type() == QEvent::KeyPress) {
        // For the grid itself the cast gives null, which is not in the list, so the index is -1
        // and the key passes through.
        const qsizetype index = m_cards.indexOf(qobject_cast<SkinCardView*>(watched));
        if (index >= 0 && moveFocusFrom(index, static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    // Focus can land on a card outside the visible part, by Tab or by the arrow keys, so it is
    // scrolled into view.
    if (event->type() == QEvent::FocusIn)
        if (auto* card = qobject_cast<SkinCardView*>(watched))
            m_scroll->ensureWidgetVisible(card);
    return QWidget::eventFilter(watched, event);
}

// Works on list positions, so Left from the first card of a row goes to the last one of the row
// above. With 3 columns and 7 cards, Up from index 4 reaches 1, while Down would reach 7, which
// does not exist, so the focus stays.
bool SkinsView::moveFocusFrom(qsizetype index, int key) {
    const qsizetype columns = std::max(1, m_columns.count);
    qsizetype target = -1;
    switch (key) {
    case Qt::Key_Left:
        target = index - 1;
        break;
    case Qt::Key_Right:
        target = index + 1;
        break;
    case Qt::Key_Up:
        target = index - columns;
        break;
    case Qt::Key_Down:
        target = index + columns;
        break;
    default:
        return false;
    }
    if (target >= 0 && target < m_cards.size())
        m_cards[target]->setFocus(Qt::TabFocusReason);
    return true; // at an edge the focus stays
}

void SkinsView::layoutGrid() {
    constexpr int inset = metrics::skins::gridInset, spacing = metrics::skins::gridSpacing;
    const double width = m_grid->width() - 2 * inset;
    m_columns = adaptiveColumns(width);
    // Columns capped at the maximum can leave space over, which is halved to centre the grid.
    // Within a width of 190, one column capped at 120 leaves 70, so it starts 35 after the inset.
    const double used = m_columns.count * m_columns.width + (m_columns.count - 1) * spacing;
    const double left = inset + (width - used) / 2;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        // Cards fill row by row: with 3 columns, index 7 lands in row 2, column 1, both counted
        // from 0.
        const int row = int(i / m_columns.count), col = int(i % m_columns.count);
        const double x =
            left + col * (m_columns.width + spacing) + (m_columns.width - SkinCardView::kSize) / 2;
        m_cards[i]->move(qRound(x), inset + row * (SkinCardView::kSize + spacing));
    }
    // Division rounded up, so a partly filled last row counts: 7 cards in 3 columns give (7 + 2) /
    // 3 = 3 rows.
    const int rows = int((m_cards.size() + m_columns.count - 1) / m_columns.count);
    // Cards moved by hand give the grid no size hint, so the scroll area learns the content's
    // height from this minimum.
    m_grid->setMinimumHeight(2 * inset + rows * SkinCardView::kSize + (rows - 1) * spacing);
}

void SkinsView::checkForUpdates() {
    // The disabled button already stops a second click; this also covers direct calls.
    if (m_isCheckingUpdate)
        return;
    // The busy state is set before the service is asked, so an answer that came during the call
    // itself would still be followed by finishCheck and not overwritten.
    m_isCheckingUpdate = true;
    m_checkButton->setText(text::get(text::Key::checking_for_updates));
    m_checkButton->setEnabled(false);
    // The service stays alive until its answer came, so a check started before the tab was
    // switched away still shows its outcome.
    QPointer<SkinsView> self(this);
    // The callback holds what the alert needs apart from the view: a copy of the name, and a plain
    // pointer to the desktop, which must outlive the check.
    Desktop* desktop = &m_desktop;
    std::shared_ptr<UpdateService> service = m_updateService;
    service->checkForUpdateManually(
        [self, desktop, service, name = m_appName](const ManualCheckResult& result) {
            // The pointer is null once the view is destroyed. The button is restored before the
            // alert, which would otherwise hold it in its busy state until dismissed.
            if (self)
                self->finishCheck();
            showManualCheckResult(*desktop, name, result);
        });
}

void SkinsView::finishCheck() {
    m_isCheckingUpdate = false;
    m_checkButton->setText(text::get(text::Key::check_for_updates));
    m_checkButton->setEnabled(true);
}

// Each kind fills its alert from different fields of the result: currentVersion, info or message.
void showManualCheckResult(Desktop& desktop, const QString& appName,
                           const ManualCheckResult& result) {
    AlertSpec alert;
    switch (result.kind) {
    case ManualCheckResult::Kind::UpToDate:
        alert = {AlertSpec::Style::Informational,
                 text::get(text::Key::update_already_latest_title),
                 text::format(text::Key::update_already_latest_message, {result.currentVersion}),
                 {text::get(text::Key::ok)}};
        desktop.runModalAlert(alert);
        break;
    case ManualCheckResult::Kind::UpdateAvailable:
        alert = {AlertSpec::Style::Informational,
                 text::get(text::Key::update_available_title),
                 text::format(text::Key::update_available_message,
                              {appName, result.info.latestVersion, result.info.currentVersion}),
                 {text::get(text::Key::update_download_now), text::get(text::Key::cancel)}};
        // The answer is the position of the pressed button in the list above, so 0 means download;
        // the order of the two buttons matters.
        if (desktop.runModalAlert(alert) == 0)
            desktop.openUrl(result.info.downloadURL);
        break;
    case ManualCheckResult::Kind::Failed:
        alert = {AlertSpec::Style::Warning,
                 text::get(text::Key::update_check_failed_title),
                 text::format(text::Key::update_check_failed_message, {result.message}),
                 {text::get(text::Key::ok)}};
        desktop.runModalAlert(alert);
        break;
    }
}

void SkinsView::applyColors() {
    const bool dark = isDarkAppearance(this);
    // Changes one role in a copy of the widget's palette and sets it back, which keeps its other
    // colours. Labels draw their text with WindowText, the button with ButtonText.
    auto paint = [](QWidget* w, QPalette::ColorRole role, const QColor& c) {
        QPalette pal = w->palette();
        pal.setColor(role, c);
        w->setPalette(pal);
    };
    paint(m_version, QPalette::WindowText, namedColor(NamedColor::Primary, dark));
    paint(m_checkButton, QPalette::ButtonText, namedColor(NamedColor::Secondary, dark));
    paint(m_feedback, QPalette::WindowText, namedColor(NamedColor::Secondary, dark));
}

} // namespace kelpling
