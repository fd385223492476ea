// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common/Symbol.h"

#include "ui/common/Keyboard.h"

#include "style/Metrics.h"
#include "style/Theme.h"

#include <QEvent>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace kelpling {

namespace metrics = style::metrics;

namespace {

// Draws one-colour SVG icons in whatever colour is asked for, and offers a button that shows one.
// An icon passes through two caches: its parsed renderer, kept here by name, and its tinted
// pixmap, kept in QPixmapCache. drawSymbol() rasterises only when the second has no match, and
// SymbolButton calls it at each repaint. The renderer table is static and has no lock, so all
// drawing and hasSymbol() calls belong on the GUI thread.
QSvgRenderer* renderer(const QString& name) {
    // One renderer per icon for the life of the process; a missing file stays null.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto it = renderers.find(name);
    if (it == renderers.end()) {
        const QString path = QStringLiteral(":/images/icons/%1.svg").arg(name);
        std::shared_ptr<QSvgRenderer> r;
        if (QFile::exists(path)) {
            r = std::make_shared<QSvgRenderer>(path);
            if (!r->isValid())
                r.reset();
        }
        // A null is stored as well, so a missing or invalid icon is tried only once.
        it = renderers.insert(name, r);
    }
    return it->get();
}

} // namespace

bool hasSymbol(const QString& name) {
    return renderer(name) != nullptr;
}

void drawSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& color) {
    QSvgRenderer* svg = renderer(name);
    if (!svg || box.isEmpty())
        return;
    QSizeF size = svg->defaultSize();
    if (size.isEmpty())
        size = box.size();
    // The largest size of the icon's own proportions that fits: 24 by 12 in a 12 by 12 box becomes
    // 12 by 6, with 3 free above and below.
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);

    // Rasterise at the device resolution, then tint: the icons are one colour on transparent.
    const QTransform t = painter.deviceTransform();
    // The length of the transformed x unit vector, so a rotation does not change it; at a device
    // pixel ratio of 2 an unscaled painter gives 2. The lower bound keeps it above zero.
    const qreal factor = std::max(std::hypot(t.m11(), t.m12()), 1e-3);
    const QSize pixels = (size * factor).toSize().expandedTo(QSize(1, 1));
    // The key names everything the pixels depend on. Leaving out the size or the colour would
    // bring back an image made for another use.
    const QString key = QStringLiteral("kelpling-symbol:%1:%2x%3:%4")
                            .arg(name)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(color.rgba(), 8, 16);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter ip(&image);
            ip.setRenderHint(QPainter::Antialiasing);
            svg->render(&ip, QRectF(QPointF(0, 0), QSizeF(pixels)));
            // SourceIn keeps the alpha already drawn and replaces the colour, so the fill must
            // follow render(). The inner scope ends this painter before the image is moved from.
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(image.rect(), color);
        }
        pixmap = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, pixmap);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

SymbolButton::SymbolButton(const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol) {
    setCursor(Qt::PointingHandCursor);
    acceptKeyboardFocus(this);
}

void SymbolButton::keyPressEvent(QKeyEvent* event) {
    if (!pressOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void SymbolButton::setSymbolSize(qreal size) {
    m_size = size;
    updateGeometry();
    update();
}

QSize SymbolButton::sizeHint() const {
    const int edge = int(std::ceil(m_size * metrics::symbol::boxRatio));
    return {edge, edge};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = namedColor(isDown() ? NamedColor::Primary : NamedColor::Secondary, dark);
    const QRectF r = QRectF(rect());
    // Centred, so the icon keeps its size when a layout gives the button more room than its hint.
    const QRectF box(r.center() - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size));
    drawSymbol(p, box, m_symbol, color);
    paintFocusRing(p, this, r, metrics::symbol::focusRadius);
}

} // namespace kelpling
