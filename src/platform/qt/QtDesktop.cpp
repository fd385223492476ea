// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtDesktop.h"

#include "platform/WindowSystem.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace kelpling {

namespace {

// The narrowest an alert gets, and the longest a line of its text may run before it wraps.
constexpr int kMinimumWidth = 360;
constexpr int kLongestLine = 520;

// The width the text column needs: the widest of the title (in the box's bold title font)
// and the lines of the message, up to kLongestLine each.
int textColumnWidth(const QMessageBox& box, const AlertSpec& alert) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    int width = QFontMetrics(titleFont).horizontalAdvance(alert.title);
    const QFontMetrics body(box.font());
    for (const QString& line : alert.text.split(u'\n'))
        width = std::max(width, std::min(body.horizontalAdvance(line) + 2, kLongestLine));
    return width;
}

} // namespace

std::unique_ptr<QMessageBox> makeAlertBox(const AlertSpec& alert) {
    auto box = std::make_unique<QMessageBox>(
        alert.style == AlertSpec::Style::Warning ? QMessageBox::Warning : QMessageBox::Information,
        alert.title, alert.title);
    box->setInformativeText(alert.text);
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        QAbstractButton* button = box->addButton(
            alert.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0)
            box->setDefaultButton(qobject_cast<QPushButton*>(button));
    }
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // The title bold, over the message.
    if (auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setWordWrap(false);
    }
    // QMessageBox sizes itself for a narrow column; the text column is widened to what the
    // text needs (the title bar then holds the title too), within the screen.
    int column = std::max(kMinimumWidth, textColumnWidth(*box, alert));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        column = std::min(column, screen->availableGeometry().width() * 3 / 4);
    if (auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        message->setMinimumWidth(column);
    if (auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        title->setMinimumWidth(column);
    return box;
}

int QtDesktop::runModalAlert(const AlertSpec& alert) {
    const std::unique_ptr<QMessageBox> box = makeAlertBox(alert);
    const QList<QAbstractButton*> buttons = box->buttons();
    // The caller waits for the answer, the program does not: the alert blocks no other
    // window (the pet, its popover, the profile center), and counting goes on meanwhile.
    box->setWindowModality(Qt::NonModal);
    QEventLoop answered;
    QObject::connect(box.get(), &QDialog::finished, &answered, &QEventLoop::quit);
    box->show();
    answered.exec();
    // Buttons in the order they were added.
    QList<QAbstractButton*> ordered;
    for (const QString& text : alert.buttons)
        for (QAbstractButton* b : buttons)
            if (b->text() == text && !ordered.contains(b)) {
                ordered.append(b);
                break;
            }
    return int(ordered.indexOf(box->clickedButton()));
}

namespace {

constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

// Answers the notification service's ActionInvoked for one notification, then goes.
class NotificationActions : public QObject {
    Q_OBJECT
public:
    NotificationActions(std::function<void(int)> onAction, QObject* parent)
        : QObject(parent), m_onAction(std::move(onAction)) {}
    uint id = 0;

public Q_SLOTS:
    void invoked(uint notification, const QString& action) {
        if (notification != id)
            return;
        bool ok = false;
        const int index = action.toInt(&ok);
        if (ok && m_onAction)
            m_onAction(index);
        deleteLater();
    }
    void closed(uint notification, uint) {
        if (notification == id)
            deleteLater();
    }

private:
    std::function<void(int)> m_onAction;
};

// Keeps Return and Enter from a box's buttons: typed while the box is active (the user
// clicked it), they would press one.
class NoDefaultButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};

// No notification service: a message box above the other windows that never takes the
// focus and has no default button, so Enter typed elsewhere, or after a click on it, never
// presses one of its buttons.
void showUnfocusedBox(const AlertSpec& alert, std::function<void(int)> onAction,
                      WindowSystem* windows) {
    QMessageBox* box = makeAlertBox(alert).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setWindowModality(Qt::NonModal);
    // Its X11 window role (WM_WINDOW_ROLE), for a window manager that focuses every new
    // window whatever its hints (sway) to be told not to focus it (the README's rule).
    box->setWindowRole(QStringLiteral("kelpling-notice"));
    box->setDefaultButton(static_cast<QPushButton*>(nullptr));
    auto* noDefault = new NoDefaultButton(box);
    box->installEventFilter(noDefault);
    const QList<QAbstractButton*> buttons = box->buttons();
    for (QAbstractButton* b : buttons) {
        b->installEventFilter(noDefault);
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            push->setAutoDefault(false);
            push->setDefault(false);
        }
    }
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [box, texts = alert.buttons, onAction](QAbstractButton* clicked) {
                         const int index = int(texts.indexOf(clicked->text()));
                         if (index >= 0 && onAction)
                             onAction(index);
                         box->close();
                     });
    box->show();
    // Not taking the focus, it is put under the focused window by some window managers
    // (mutter): once managed, it is asked to be kept above.
    if (windows)
        for (const int ms : {300, 1500})
            QTimer::singleShot(ms, box, [box, windows] { windows->keepAbove(box); });
}

} // namespace

QVariantMap notificationHints() {
    // The shell shows the name and icon of the desktop entry (and groups the notices under it).
    const QString entry = QGuiApplication::desktopFileName();
    return {
        {QStringLiteral("desktop-entry"), entry.isEmpty() ? QStringLiteral("kelpling") : entry}};
}

void QtDesktop::notify(const AlertSpec& alert, std::function<void(int)> onAction) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        showUnfocusedBox(alert, std::move(onAction), m_windows);
        return;
    }
    // Every button is an action; closing the notification answers nothing.
    QStringList actions;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        actions << QString::number(i) << alert.buttons[i];
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(kNotifications), QLatin1String(kNotificationsPath),
        QLatin1String(kNotifications), QStringLiteral("Notify"));
    call << QGuiApplication::applicationDisplayName() << uint(0) << QStringLiteral("kelpling")
         << alert.title << alert.text << actions << notificationHints() << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), qApp);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, qApp,
        [watcher, alert, windows = m_windows,
         onAction = std::move(onAction)](QDBusPendingCallWatcher*) mutable {
            watcher->deleteLater();
            const QDBusPendingReply<uint> reply = *watcher;
            if (reply.isError()) {
                showUnfocusedBox(alert, std::move(onAction), windows);
                return;
            }
            if (!onAction)
                return;
            auto* actions = new NotificationActions(std::move(onAction), qApp);
            actions->id = reply.value();
            QDBusConnection bus = QDBusConnection::sessionBus();
            bus.connect(QLatin1String(kNotifications), QLatin1String(kNotificationsPath),
                        QLatin1String(kNotifications), QStringLiteral("ActionInvoked"), actions,
                        SLOT(invoked(uint, QString)));
            bus.connect(QLatin1String(kNotifications), QLatin1String(kNotificationsPath),
                        QLatin1String(kNotifications), QStringLiteral("NotificationClosed"),
                        actions, SLOT(closed(uint, uint)));
        });
}

bool QtDesktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

std::optional<QRect> QtDesktop::mainScreenAvailableGeometry() const {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return std::nullopt;
}

ScreenLayout QtDesktop::screenLayout() const {
    return qtScreenLayout();
}

} // namespace kelpling

#include "QtDesktop.moc"
