// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SyncFolderDialog.h"

#include "app/SyncController.h"
#include "platform/BundleInfo.h"
#include "style/Metrics.h"
#include "text/Texts.h"
#include "ui/profile/ProfileCenterView.h"
#include "ui/profile/SymbolTextButton.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelpling {
namespace {

// A name another computer wrote, for one line: its first 64 characters, controls and
// format characters (direction overrides among them) replaced.
QString shownName(const QString& name) {
    // The limit counts UTF-16 units and is applied first, so the loop below touches at most 64
    // characters however long the name is.
    QString out = name.left(64);
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    // Trimming comes after the replacement, so control characters at either end, now spaces, go
    // too; a name made only of them ends up empty. The ellipsis goes by the full name's length: 64
    // units get none, 65 get the first 64, trimmed, and "…".
    out = out.trimmed();
    return name.size() > 64 ? out + QStringLiteral("…") : out;
}

// The format is set before the text because a new QLabel guesses from its text whether it is rich
// text. Without a parent, the label must go into a layout, which then gives it one.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

// The buttons' handlers keep references to all three arguments, so these must outlive the buttons.
void addSyncButtons(ProfileCenterView& view, SyncController& sync, const BundleInfo& bundle) {
    view.addHeaderButton(QStringLiteral("folder.badge.gearshape"),
                         text::get(text::Key::sync_folder_button), [&view, &sync, &bundle] {
                             // open() returns at once, so the dialog lives on the heap and deletes
                             // itself when closed; the view as parent deletes it if the view goes
                             // first.
                             auto* dialog = new SyncFolderDialog(sync, bundle, &view);
                             dialog->setAttribute(Qt::WA_DeleteOnClose);
                             dialog->open();
                         });
    // Made without a text, which the refresh below supplies. A click only flips the choice; the
    // new label arrives through stateChanged, as it does when the choice changes elsewhere.
    SymbolTextButton* which = view.addHeaderButton(QStringLiteral("desktopcomputer"), QString(),
                                                   [&sync] { sync.setShowsAll(!sync.showsAll()); });
    const auto refresh = [&view, &sync, which] {
        const QString label = text::get(sync.showsAll() ? text::Key::sync_all_computers
                                                        : text::Key::sync_this_computer);
        which->setText(label);
        which->setAccessibleName(label);
        which->setVisible(sync.isOn());
        view.refreshHeader();
    };
    refresh();
    // With the button as context the connection ends when the button is destroyed, so the lambda
    // never uses a dead pointer.
    QObject::connect(&sync, &SyncController::stateChanged, which, refresh);
}

SyncFolderDialog::SyncFolderDialog(SyncController& sync, const BundleInfo& bundle, QWidget* parent)
    : QDialog(parent), m_sync(sync), m_chooser([](QWidget* p, const QString& start) {
          return QFileDialog::getExistingDirectory(p, text::get(text::Key::sync_dialog_title),
                                                   start);
      }) {
    setWindowTitle(text::get(text::Key::sync_dialog_title));
    auto* column = new QVBoxLayout(this);
    auto* about = plainLabel(
        text::format(text::Key::sync_dialog_message, {text::appDisplayName(bundle)}), this);
    about->setWordWrap(true);
    about->setMinimumWidth(style::metrics::syncFolder::messageWidth);
    column->addWidget(about);
    // This label and the problem label start empty; refresh(), called at the end of the
    // constructor, fills them.
    m_state = plainLabel({}, this);
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_state);
    m_problem = plainLabel({}, this);
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_problem);
    auto* buttons = new QHBoxLayout;
    m_choose = new QPushButton(text::get(text::Key::sync_choose), this);
    m_off = new QPushButton(text::get(text::Key::sync_off), this);
    buttons->addWidget(m_choose);
    buttons->addWidget(m_off);
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_othersTitle = plainLabel(text::get(text::Key::sync_other_computers), this);
    QFont bold = m_othersTitle->font();
    bold.setBold(true);
    m_othersTitle->setFont(bold);
    column->addWidget(m_othersTitle);
    // A fixed place above the Close button, into which refresh() puts each new list; the rest of
    // the column stays as built here.
    m_othersPlace = new QVBoxLayout;
    column->addLayout(m_othersPlace);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role in a QDialogButtonBox, so its click arrives as rejected.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(close);

    connect(m_choose, &QPushButton::clicked, this, [this] {
        const QString start = m_sync.folder().isEmpty() ? QDir::homePath() : m_sync.folder();
        const QString chosen = m_chooser(this, start);
        // A cancelled chooser returns an empty string, which setFolder() would take as turning the
        // sync folder off.
        if (!chosen.isEmpty())
            m_sync.setFolder(chosen);
    });
    connect(m_off, &QPushButton::clicked, this, [this] { m_sync.setFolder({}); });
    connect(&m_sync, &SyncController::stateChanged, this, &SyncFolderDialog::refresh);
    refresh();
}

// Found through the widget tree: each button is made as a child of m_others, in the order of the
// devices. Without a list, as while off, the result is empty.
QList<QPushButton*> SyncFolderDialog::forgetButtons() const {
    return m_others ? m_others->findChildren<QPushButton*>() : QList<QPushButton*>();
}

QString SyncFolderDialog::stateText() const {
    return m_state->text();
}

// isHidden() tells only whether the label itself was hidden, so the answer is right even before
// the dialog is on screen, where isVisible() would be false.
QString SyncFolderDialog::problemText() const {
    return m_problem->isHidden() ? QString() : m_problem->text();
}

// With a folder in use but no other computers, the result is one entry, the text that says so.
QStringList SyncFolderDialog::computerTexts() const {
    QStringList out;
    if (m_others)
        for (const QLabel* label : m_others->findChildren<QLabel*>())
            out << label->text();
    return out;
}

// Rebuilds all that changes from the controller's present state, keeping nothing from the last
// run, so it may be called at any time and any number of times.
void SyncFolderDialog::refresh() {
    const bool on = m_sync.isOn();
    m_state->setText(on ? text::format(text::Key::sync_folder_current,
                                       {QDir::toNativeSeparators(m_sync.folder())})
                        : text::get(text::Key::sync_folder_off));
    const QString problem = m_sync.problem();
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    // A folder can be set while sync is off, as when it was refused; the button then still lets
    // the user clear it.
    m_off->setEnabled(on || !m_sync.folder().isEmpty());
    m_othersTitle->setVisible(on);
    // The list is made anew (later: a click in the old one may be what got here).
    if (m_others) {
        // deleteLater() acts only back in the event loop, so the old list is hidden now, or it
        // would show beside the new one. Clearing the pointer keeps forgetButtons() and
        // computerTexts() from reading the old rows.
        m_others->hide();
        m_others->deleteLater();
        m_others = nullptr;
    }
    // Past this point computers() is not null, since isOn() tests the same pointer.
    if (!on)
        return;
    m_others = new QWidget(this);
    m_othersLayout = new QVBoxLayout(m_others);
    m_othersLayout->setContentsMargins(0, 0, 0, 0);
    m_othersPlace->addWidget(m_others);
    const auto& devices = m_sync.computers()->others().devices;
    if (devices.isEmpty()) {
        m_othersLayout->addWidget(plainLabel(text::get(text::Key::sync_no_other_computers)));
        return;
    }
    for (const sync::DeviceActivity& d : devices) {
        auto* row = new QHBoxLayout;
        const QString when = QLocale().toString(d.info.updated.toLocalTime(), QLocale::ShortFormat);
        // Names come from other computers: plain text, one short line, never markup.
        const QString shown = shownName(d.info.name);
        // Both values go into one arg() call, which fills the places in a single pass: a name
        // containing "%2" stays as it is, where chained calls would put the time into it.
        auto* name = plainLabel(QStringLiteral("%1 (%2)").arg(shown, when));
        auto* forget = new QPushButton(text::get(text::Key::sync_forget), m_others);
        // The buttons all read the same, so the accessible name adds the computer to tell the rows
        // apart.
        forget->setAccessibleName(text::get(text::Key::sync_forget) + u' ' + shown);
        // Copied, because the click comes after this loop, when the device list may have been
        // replaced.
        const QString id = d.info.id;
        connect(forget, &QPushButton::clicked, this, [this, id] {
            // Asked for at the click rather than captured, since setFolder() can end or replace
            // the object in between.
            if (!m_sync.computers())
                return;
            // Moved in the background; the list follows the read after it.
            m_sync.computers()->forget(
                id, [dialog = QPointer<SyncFolderDialog>(this)](const QString& error) {
                    // The answer may come after the dialog was closed and deleted, which makes the
                    // QPointer null. An empty error means success.
                    if (!dialog || error.isEmpty())
                        return;
                    // The reason names paths from the folder: plain text.
                    auto* box = new QMessageBox(QMessageBox::Warning,
                                                text::get(text::Key::sync_forget_failed_title), {},
                                                QMessageBox::Ok, dialog);
                    box->setTextFormat(Qt::PlainText);
                    box->setText(error);
                    box->setAttribute(Qt::WA_DeleteOnClose);
                    box->open();
                });
        });
        row->addWidget(name, 1);
        row->addWidget(forget);
        // Adding the row to the list's layout makes its label a child of m_others, where
        // computerTexts() looks for it.
        m_othersLayout->addLayout(row);
    }
}

} // namespace kelpling
