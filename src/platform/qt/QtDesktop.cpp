#include "platform/qt/QtDesktop.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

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

bool QtDesktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

std::optional<QRect> QtDesktop::mainScreenAvailableGeometry() const {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return std::nullopt;
}

} // namespace kelpling
