// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>

namespace kelpling {

class SymbolTextButton;

// The profile center's scale: its layout is designed for 805 x 631 and grows with the
// smaller of the two ratios.
double profileCenterScale(const QSizeF& contentArea);

// One pill-shaped tab of the tab bar: symbol and title, white on dark grey when selected.
class TabButton : public QAbstractButton {
    Q_OBJECT
public:
    TabButton(const QString& title, const QString& icon, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setScale(double scale);
    QSize sizeHint() const override;

Q_SIGNALS:
    // Left or Right pressed while it has the focus: the tab before or after it.
    void neighbourRequested(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The selection is the view's: a click never toggles it.
    void nextCheckState() override {}

private:
    QString m_icon;
    bool m_selected = false;
    double m_scale = 1;
};

// The profile center's whole content: the tab bar and the selected tab (the data center or
// the skins tab), every length scaled with the window; light and dark colours.
class ProfileCenterView : public QWidget {
    Q_OBJECT
public:
    // The specified two, and the pet's own settings after them.
    enum class Tab { dataCenter, skins, settings };
    static constexpr int tabCount = 3;

    // Builds a tab's content for the given scale; null builds nothing (tests).
    using TabFactory = std::function<QWidget*(Tab tab, double scale, QWidget* parent)>;

    explicit ProfileCenterView(TabFactory factory = {}, QWidget* parent = nullptr);

    Tab selectedTab() const { return m_selectedTab; }
    void selectTab(Tab tab);
    double scale() const { return m_scale; }
    QWidget* tabContent() const { return m_content; }
    TabButton* tabButton(Tab tab) const {
        return tab == Tab::dataCenter ? m_statsTab : tab == Tab::skins ? m_skinsTab : m_settingsTab;
    }
    // The pill's rectangle (tests).
    QRectF pillRect() const;
    // The next (+1) or previous (-1) tab, round, as Ctrl+Tab and Ctrl+Page Down choose it.
    void selectNeighbourTab(int step);

    // Shows "Export…" at the header's trailing edge; a click runs `action`. Without one the
    // button is hidden.
    void setExportAction(std::function<void()> action);
    QAbstractButton* exportButton() const;
    // One more button at the header's trailing edge, left of "Export…" (and of those added
    // before it), drawn like it; a click runs `action`.
    SymbolTextButton* addHeaderButton(const QString& symbol, const QString& text,
                                      std::function<void()> action);
    // Places the header's buttons again (after one was shown, hidden or relabelled).
    void refreshHeader() { relayout(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void rebuildContent();
    void orderHeaderFocus();

    TabFactory m_factory;
    Tab m_selectedTab = Tab::dataCenter;
    double m_scale = 1;
    TabButton* m_statsTab;
    TabButton* m_skinsTab;
    TabButton* m_settingsTab;
    QList<SymbolTextButton*> m_headerButtons;
    SymbolTextButton* m_exportButton;
    std::function<void()> m_exportAction;
    QPointer<QWidget> m_content;
};

} // namespace kelpling
