#include "platform/qt/QtDesktop.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace kelpling {

int QtDesktop::runModalAlert(const AlertSpec& alert) {
    QMessageBox box(alert.style == AlertSpec::Style::Warning ? QMessageBox::Warning
                                                             : QMessageBox::Information,
                    alert.title, alert.title);
    box.setInformativeText(alert.text);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        buttons.append(box.addButton(alert.buttons[i],
                                     i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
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
