// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "data/ActivityRecords.h"
#include "platform/InputSource.h"
#include "style/Metrics.h"
#include "ui/common/Popover.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace kelpling {

class FloatingPetView;
class GlobalEventMonitor;
class LaunchAtLoginManager;
class StatsPopoverView;
class UnifiedDataManager;
class SymbolTextButton;
class Timers;

// The popover's line about what is not counted in this session; empty when all is.
QString countingNote(CountingProblem problem);

// Today's distance as text: kilometres from 1,000,000 points on, else metres (1000 points
// to the metre), always with two decimals and the unit after a space.
QString formatDistance(double points);

// What the popover's content shows besides today's counts, and where it comes from.
struct StatsPopoverSources {
    LaunchAtLoginManager* launchAtLogin = nullptr;
    GlobalEventMonitor* monitor = nullptr; // what is not counted
    UnifiedDataManager* store = nullptr;   // what is not kept; when today changes
    // All computers' today while there is a sync folder; nullopt otherwise.
    std::function<std::optional<DailyActivityData>()> allToday;
    // What is wrong with the sync folder; empty while all is well (refreshNote() asks again).
    std::function<QString()> syncProblem;
    // The current stretch of activity in minutes while rest reminders are on; nullopt when
    // they are off (refreshRestLine() asks again).
    std::function<std::optional<int>()> restStretch;
    std::function<void()> showProfileCenter;
    std::function<void()> quit;
};

// The popover's content as the program shows it, kept up to date: the note under the title
// follows the monitor's counting problem and the store's save failures; the all-computers
// line follows the store's today and refreshAllComputersToday().
StatsPopoverView* makeStatsPopoverContent(const StatsPopoverSources& sources);

// The popover's content: today's three counters, the profile-center button, the
// launch-at-login switch and the quit button.
class StatsPopoverView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = style::metrics::stats::width;

    StatsPopoverView(LaunchAtLoginManager& launchManager, std::function<void()> showProfileCenter,
                     std::function<void()> quit, QWidget* parent = nullptr);

    void setCounts(qint64 keystrokes, double mouseDistance, qint64 scrollLaps, qint64 mouseClicks);
    // A line under the title saying what is not counted and what to do; hidden when empty.
    void setCountingNote(const QString& note);
    QString countingNoteText() const;
    // With a sync folder: one more line, all computers' counts of today; hidden with none.
    void setAllComputersToday(qint64 keystrokes, double mouseDistance, qint64 scrollLaps,
                              qint64 mouseClicks);
    void hideAllComputersToday();
    // Shows or hides the all-computers line by the function makeStatsPopoverContent gave.
    void refreshAllComputersToday();
    QString allComputersText() const;
    // Says again what is not counted or kept, by the sources makeStatsPopoverContent gave.
    void refreshNote();
    // With rest reminders on: one more line, how long the current stretch is; hidden when off.
    void setRestStretch(std::optional<int> minutes);
    void refreshRestLine();
    QString restLineText() const;
    // 220 wide, as tall as the content.
    QSize sizeHint() const override;

    // The texts as shown (tests read them).
    QString valueText(int row) const;
    QString labelText(int row) const;
    SymbolTextButton* profileCenterButton() const { return m_profileButton; }
    SymbolTextButton* launchAtLoginButton() const { return m_launchButton; }
    SymbolTextButton* quitButton() const { return m_quitButton; }

private:
    void refreshLaunchAtLogin();
    void applyColors();

    LaunchAtLoginManager& m_launchManager;
    std::function<std::optional<DailyActivityData>()> m_allToday;
    std::function<void()> m_refreshNote;
    std::function<std::optional<int>()> m_restStretch;
    friend StatsPopoverView* makeStatsPopoverContent(const StatsPopoverSources& sources);
    QLabel* m_title = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_allComputers = nullptr;
    QLabel* m_restLine = nullptr;
    static constexpr int kRows = 4; // keys, travel, scroll laps, clicks
    QLabel* m_labels[kRows] = {};
    QLabel* m_values[kRows] = {};
    QWidget* m_icons[kRows] = {};
    QWidget* m_dividers[2] = {};
    SymbolTextButton* m_profileButton = nullptr;
    SymbolTextButton* m_launchButton = nullptr;
    SymbolTextButton* m_quitButton = nullptr;
};

// The popover's state on the pet: opens when the pointer enters the pet or the popover,
// closes 0.5 s after it has left both. Moving between the two keeps it open.
class StatsPopoverController : public QObject {
    Q_OBJECT
public:
    static constexpr int kHideDelayMs = 500;

    StatsPopoverController(FloatingPetView& pet, StatsPopoverView* content, Timers& timers,
                           QObject* parent = nullptr);
    // Builds the popover and its content only when it is first shown: nothing of it (nor the
    // fonts its labels load) costs anything before the first hover.
    StatsPopoverController(FloatingPetView& pet, std::function<StatsPopoverView*()> makeContent,
                           Timers& timers, QObject* parent = nullptr);

    void handleHover(bool hovering);
    // Opens the popover without a pointer, taking the keyboard with the focus on its first
    // control; it stays until Escape, a click elsewhere or a control closes it.
    void showWithKeyboard();
    bool showPopover() const { return m_showPopover; }
    // Built on the first use.
    Popover& popover();
    // Null until the popover was first shown.
    StatsPopoverView* content() const { return m_content; }

Q_SIGNALS:
    void showPopoverChanged(bool shown);

private:
    void setShowPopover(bool shown);
    void refreshCounts();
    void build();

    FloatingPetView& m_pet;
    Timers& m_timers;
    std::function<StatsPopoverView*()> m_makeContent;
    StatsPopoverView* m_content = nullptr;
    QPointer<Popover> m_popover;
    bool m_showPopover = false;
    // Each hover change makes the pending close stale; a task runs only if still current.
    quint64 m_hideGeneration = 0;
};

} // namespace kelpling
