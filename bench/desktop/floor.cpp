// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The "Qt floor" of the desktop benchmark: the least a Qt 6 pet could be. An 80 x 80
// frameless, translucent, always-on-top window near the top-right corner that samples the
// pointer every 100 ms and draws a circle. Kelpling's figures are compared with its.
#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
class Floor : public QWidget {
public:
    Floor()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowTitle(QStringLiteral("Floor"));
        setFixedSize(80, 80);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        move(area.right() - 100, area.top() + 20);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            const QPoint p = QCursor::pos();
            if (p != m_pointer) {
                m_pointer = p;
                update();
            }
        });
        timer->start(100);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x4F, 0xA8, 0xF0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(rect().adjusted(20, 20, -20, -20));
    }

private:
    QPoint m_pointer;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Floor floor;
    floor.show();
    return app.exec();
}
