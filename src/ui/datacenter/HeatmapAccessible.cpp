// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/HeatmapAccessible.h"

#include "ui/datacenter/GitHubStyleHeatmapView.h"
#include "ui/datacenter/YearHeatmapModel.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace kelpling {
namespace {

// One day of the grid.
class DayAccessible : public QAccessibleInterface {
public:
    // Presents the painted heatmap to screen readers as a list of days, though the days have no
    // widgets of their own. Qt calls heatmapFactory for the view; the resulting HeatmapAccessible
    // makes a DayAccessible for a cell position when its child is first requested and keeps the id
    // in m_days. List indexes count days while the items hold cell positions, and the view's
    // dayCells translates between them. Items read from the view at each call, so their text and
    // state follow its current year and focus.
    DayAccessible(GitHubStyleHeatmapView* view, qsizetype cell) : m_view(view), m_cell(cell) {}

    // The QPointer turns null when the view is destroyed. A reader may still hold the item then,
    // so the methods using the view test it first.
    bool isValid() const override { return m_view; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return m_view && kind == QAccessible::Name ? m_view->dayDescription(m_cell) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!m_view)
            return {};
        const QRect cell = m_view->layoutGeometry().cellRect(m_cell).toAlignedRect();
        // Qt expects screen coordinates here, while the cell's rectangle is in the view's own.
        return QRect(m_view->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        const bool current = m_view && m_view->focusedCell() == m_cell;
        s.focused = current && m_view->hasFocus();
        s.selected = current;
        // A day scrolled out of the card's view is not on screen.
        if (m_view) {
            // The centre decides: a day cut by the edge still counts as on screen while its middle
            // shows.
            const QPoint centre =
                m_view->layoutGeometry().cellRect(m_cell).toAlignedRect().center();
            s.offscreen = !m_view->isVisible() || !m_view->visibleRegion().contains(centre);
        }
        return s;
    }

private:
    QPointer<GitHubStyleHeatmapView> m_view;
    qsizetype m_cell;
};

// The grid: a list of its days.
class HeatmapAccessible : public QAccessibleWidget {
public:
    explicit HeatmapAccessible(GitHubStyleHeatmapView* view)
        : QAccessibleWidget(view, QAccessible::List) {}
    ~HeatmapAccessible() override {
        // Qt's registry owns the registered items, so they are removed by id here; otherwise they
        // would outlive the list.
        for (QAccessible::Id id : std::as_const(m_days))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(view()->dayCells().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<qsizetype> cells = view()->dayCells();
        if (index < 0 || index >= cells.size())
            return nullptr;
        const qsizetype cell = cells[index];
        // One interface per cell position, kept while the grid lives.
        if (const auto it = m_days.constFind(cell); it != m_days.cend())
            return QAccessible::accessibleInterface(*it);
        auto* day = new DayAccessible(view(), cell);
        m_days.insert(cell, QAccessible::registerAccessibleInterface(day));
        return day;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Searches by pointer, so only items already made by child() are found. A position that is
        // no longer a day gives -1 through indexOf.
        for (auto it = m_days.cbegin(); it != m_days.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return int(view()->dayCells().indexOf(it.key()));
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        const qsizetype cell = view()->focusedCell();
        // A focused cell of -1 is not in the list, so the index becomes -1 and no child is
        // reported.
        const qsizetype index = view()->dayCells().indexOf(cell);
        return view()->hasFocus() && index >= 0 ? child(int(index)) : nullptr;
    }

private:
    GitHubStyleHeatmapView* view() const { return static_cast<GitHubStyleHeatmapView*>(widget()); }

    // Keyed by cell position and not by date: after a change of year the same item describes the
    // new day at its position.
    mutable QHash<qsizetype, QAccessible::Id> m_days;
};

QAccessibleInterface* heatmapFactory(const QString& className, QObject* object) {
    // Qt also offers the names of base classes while it looks for an interface, so only the exact
    // name matches; null lets it go on searching.
    if (className == QLatin1String("kelpling::GitHubStyleHeatmapView"))
        if (auto* view = qobject_cast<GitHubStyleHeatmapView*>(object))
            return new HeatmapAccessible(view);
    return nullptr;
}

} // namespace

void installHeatmapAccessibility() {
    // The initializer of a local static runs on the first call only, so later heatmaps do not
    // install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(heatmapFactory);
        return true;
    }();
    (void)installed;
}

} // namespace kelpling
