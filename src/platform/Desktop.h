#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace kelpling {

// A modal alert: title, informative text and buttons in order.
struct AlertSpec {
    enum class Style { Warning, Informational };
    Style style = Style::Informational;
    QString title;
    QString text;
    QStringList buttons;
};

// What the application shell needs of the desktop: alerts, opening addresses, the main
// screen's usable area.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Shows the alert and waits for the answer: the index of the pressed button, -1 when
    // dismissed. The program goes on meanwhile; no other window is blocked.
    virtual int runModalAlert(const AlertSpec& alert) = 0;
    // Hands the address to the desktop's handler (browser, mail program).
    virtual bool openUrl(const QUrl& url) = 0;
    // The main screen's area without panels and docks, top-down logical coordinates;
    // nullopt when there is no screen.
    virtual std::optional<QRect> mainScreenAvailableGeometry() const = 0;
};

} // namespace kelpling
