// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelpling {

class BundleInfo;
class ProfileCenterView;
class SyncController;

// The profile center's header buttons for the sync folder: "Sync Folder…", which opens the
// dialog below, and, while a folder is set, the switch between all computers and this one.
// `bundle` (kept by reference) names the program in the dialog.
void addSyncButtons(ProfileCenterView& view, SyncController& sync, const BundleInfo& bundle);

// "Sync Folder…": what a sync folder does, the folder in use (or off), a button to choose
// one and one to turn it off, and the other computers found in it, each with "Forget".
// Follows the controller while it is open; `bundle` names the program.
class SyncFolderDialog : public QDialog {
    Q_OBJECT
public:
    SyncFolderDialog(SyncController& sync, const BundleInfo& bundle, QWidget* parent = nullptr);

    // The folder chooser; replaced in tests.
    using Chooser = std::function<QString(QWidget* parent, const QString& start)>;
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* offButton() const { return m_off; }
    // The "Forget" buttons, one per other computer, in the list's order.
    QList<QPushButton*> forgetButtons() const;
    QString stateText() const;
    // The line saying what is wrong with the folder; empty while hidden.
    QString problemText() const;
    // Each other computer's line as shown.
    QStringList computerTexts() const;

private:
    void refresh();

    SyncController& m_sync;
    Chooser m_chooser;
    QLabel* m_state = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_off = nullptr;
    QLabel* m_othersTitle = nullptr;
    QVBoxLayout* m_othersPlace = nullptr;
    QWidget* m_others = nullptr; // made anew by refresh()
    QVBoxLayout* m_othersLayout = nullptr;
};

} // namespace kelpling
