// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pet/PetVisualView.h"

#include "pet/SkinManager.h"
#include "pet/UserSkins.h"
#include "style/Colors.h"
#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelpling {
namespace {

// Draws the pet: its skin with a soft shadow, pupils that lean towards the pointer, closed eyes
// for a nap and a keyboard-driven panel for adjusting the eyes. Setters store state and ask for a
// repaint; paintPet() turns that state into pixels for both the screen and opaqueRegion(). The
// costly part, rendering artwork and blurring its shadow, happens in skinImage(), which keeps one
// finished image in memory and may use an image cache besides. The skin and scale are taken from
// the skin manager when the view is shown, and followed by signals from then on.
constexpr double kTrackingCentre = 45;
constexpr double kDeadZone = 45;
// The pupils move by this fixed length, in the pet's own points, whatever the distance of the
// pointer beyond the dead zone.
constexpr double kShift = 1.5;
constexpr double kShadowBlur = style::metrics::pet::shadowBlur;
constexpr double kShadowOffsetY = style::metrics::pet::shadowOffsetY;
constexpr double kShadowOpacity = style::metrics::pet::shadowOpacity;
constexpr double kRingDiameter = style::metrics::pet::ringDiameter;
constexpr double kPanelOffsetY = style::metrics::pet::panelOffsetY;
constexpr double kEyeStep = 0.5;
constexpr double kNapLidWidth = style::metrics::pet::lidWidth;
constexpr QPointF kNapLetterAt(style::metrics::pet::napLetterX, style::metrics::pet::napLetterY);
// Larger artwork is rendered at every start rather than read in full to name its kept image.
constexpr qint64 kMaxCachedArtworkBytes = 4 << 20;

// What a finished skin image is made of besides the artwork, for naming it in the image
// cache. The leading word changes whenever the drawing below does.
QByteArray skinRecipe(QSize pixels, qreal dpr) {
    // Anything that alters the finished pixels must appear here, or an image made with other
    // settings would be found under the same key. The ratio is written with 17 significant digits,
    // enough to tell any two doubles apart, since rounding up can give two ratios the same pixel
    // size.
    return "skin+shadow/1 " + QByteArray::number(pixels.width()) + 'x' +
           QByteArray::number(pixels.height()) + '@' + QByteArray::number(dpr, 'g', 17) + " blur " +
           QByteArray::number(kShadowBlur) + " offset " + QByteArray::number(kShadowOffsetY) +
           " opacity " + QByteArray::number(kShadowOpacity);
}

// Three box-blur passes over the alpha channel approximate a Gaussian blur.
void blurAlpha(QImage& image, int radius) {
    // A radius of zero would leave the alpha as it is, but the colours would still be turned black
    // below; returning here leaves the image untouched.
    if (radius <= 0)
        return;
    const int w = image.width(), h = image.height();
    std::vector<int> alpha(size_t(w) * size_t(h)), tmp(alpha.size());
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = qAlpha(line[x]);
    }
    // Averages each row or column with a sliding window of 2 * radius + 1 values, so the cost does
    // not grow with the radius. Source and destination must be different buffers, because the
    // window still reads source values that lie behind the current position.
    auto pass = [&](std::vector<int>& src, std::vector<int>& dst, bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> int& {
                return horizontal ? src[size_t(o) * w + i] : src[size_t(i) * w + o];
            };
            auto out = [&](int i) -> int& {
                return horizontal ? dst[size_t(o) * w + i] : dst[size_t(i) * w + o];
            };
            int sum = 0;
            // Places outside the image count as zero yet stay in the divisor, so the alpha fades
            // towards the borders instead of being stretched along them.
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? at(i) : 0;
            for (int i = 0; i < inner; ++i) {
                // With radius 1, the row 0 0 255 0 0 becomes 0 85 85 85 0. Integer division drops
                // the remainder, so the sum over the row can shrink a little but never grow.
                out(i) = sum / (2 * radius + 1);
                const int add = i + radius + 1, sub = i - radius;
                sum += (add < inner ? at(add) : 0) - (sub >= 0 ? at(sub) : 0);
            }
        }
    };
    // Each round goes across into tmp and down back into alpha, so the result ends up in alpha,
    // which the last loop reads.
    for (int i = 0; i < 3; ++i) {
        pass(alpha, tmp, true);
        pass(tmp, alpha, false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Black with any alpha is already a valid premultiplied pixel, so no colour needs
        // multiplying here.
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, alpha[size_t(y) * w + x]);
    }
}

QString number(double v) {
    return QString::asprintf("%.1f", v);
}

} // namespace

// Gives the pupils' shift as a vector of fixed length towards the pointer. The mouse's y is
// flipped against the screen height so that it runs the same way as the window's. With scale 1, a
// window at (100, 100) and a height of 1080, the centre is (145, 145); a mouse at (245, 935)
// becomes (245, 145), which is 100 away and gives (1.5, 0).
QPointF eyeOffset(QPointF mouse, QPointF window, std::optional<double> screenHeight, double scale) {
    if (!screenHeight)
        return {0, 0};
    const QPointF p(mouse.x(), *screenHeight - mouse.y());
    const QPointF c(window.x() + kTrackingCentre * scale, window.y() + kTrackingCentre * scale);
    const QPointF d = p - c;
    const double distance = std::sqrt(d.x() * d.x() + d.y() * d.y());
    // A pointer 30 away at scale 1 leaves the eyes straight. For a positive scale this also keeps
    // the division below from dividing by zero.
    if (distance < kDeadZone * scale)
        return {0, 0};
    return {d.x() / distance * kShift, d.y() / distance * kShift};
}

PetVisualView::PetVisualView(SkinManager& skins, SkinImageCache imageCache, QWidget* parent)
    : QWidget(parent), m_skins(skins), m_imageCache(std::move(imageCache)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Asked at each use rather than stored, so a changed resolution or primary screen counts at
    // once; without a screen the pupils look straight ahead.
    m_screenHeight = []() -> std::optional<double> {
        if (const QScreen* s = QGuiApplication::primaryScreen())
            return s->geometry().height();
        return std::nullopt;
    };
}

void PetVisualView::setInputs(QPointF mousePosition, QPointF windowPosition,
                              const LinearGradient& backgroundColor, double rotationAngle) {
    // The gradient and the angle are inputs only: the pet is neither tinted nor rotated. So
    // only the pupils' offset can change what is drawn: the pet repaints when it does.
    const QPointF before = eyeOffset();
    m_mousePosition = mousePosition;
    m_windowPosition = windowPosition;
    m_backgroundColor = backgroundColor;
    m_rotationAngle = rotationAngle;
    // The earlier offset was computed from the old positions, before they were overwritten. A
    // pointer moving within the dead zone gives (0, 0) both times and costs no repaint.
    if (eyeOffset() != before)
        update();
}

void PetVisualView::setScreenHeightProvider(std::function<std::optional<double>()> provider) {
    m_screenHeight = std::move(provider);
}

void PetVisualView::setAsleep(bool asleep) {
    if (asleep == m_asleep)
        return;
    m_asleep = asleep;
    update();
}

void PetVisualView::setTired(bool tired) {
    if (tired == m_tired)
        return;
    m_tired = tired;
    update();
}

void PetVisualView::setPointerKnown(bool known) {
    if (known == m_pointerKnown)
        return;
    m_pointerKnown = known;
    update();
}

QPointF PetVisualView::eyeOffset() const {
    if (!m_pointerKnown)
        return {0, 0};
    return kelpling::eyeOffset(m_mousePosition, m_windowPosition, m_screenHeight(), m_scale);
}

void PetVisualView::setScale(double scale) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values.
    if (!(scale > 0) || qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    update();
    // The artwork is the same, but its size is not: the owning view listens to this signal to
    // resize itself.
    Q_EMIT skinImageChanged();
}

void PetVisualView::wear(const PetSkin& skin) {
    // The name identifies the picture in memory: the file path for a user's skin, the resource
    // name for a built-in one. m_currentArt is null for a built-in skin, and skinImage() picks its
    // way of drawing by that.
    m_currentSkinImage = skin.art ? skin.filePath : skin.imageName;
    m_currentArt = skin.art;
    m_drawsPupils = skin.hasEyes;
    // A skin without eyes leaves the old coordinates in place; m_drawsPupils keeps them from being
    // drawn.
    if (skin.hasEyes) {
        m_leftEyeX = skin.leftEye.x();
        m_leftEyeY = skin.leftEye.y();
        m_rightEyeX = skin.rightEye.x();
        m_rightEyeY = skin.rightEye.y();
    }
    m_cachedName.clear(); // the same file may hold another picture now
}

void PetVisualView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Read again at each show, and before the early return, because until the first show no
    // connection reports a change of skin or scale.
    wear(m_skins.currentSkin());
    setScale(m_skins.petScale());
    if (m_appeared)
        return;
    m_appeared = true;
    connect(&m_skins, &SkinManager::skinDidChange, this, [this](const PetSkin& skin) {
        wear(skin);
        update();
        Q_EMIT skinImageChanged();
    });
    connect(&m_skins, &SkinManager::petScaleChanged, this, &PetVisualView::setScale);
    // Key presses sent to this program's own windows drive the eye debug mode.
    qApp->installEventFilter(this);
}

bool PetVisualView::eventFilter(QObject* watched, QEvent* event) {
    // Qt delivers a key press to the QWindow first and then to widgets. Accepting only window
    // objects counts one press once; otherwise a single D could switch the debug mode on and
    // straight off again.
    if (event->type() == QEvent::KeyPress && watched->isWindowType())
        handleKeyDown(static_cast<QKeyEvent*>(event)->key());
    // The press is not consumed, so the program's windows still handle D, Tab and the arrows in
    // their usual way.
    return QWidget::eventFilter(watched, event);
}

void PetVisualView::handleKeyDown(int key) {
    if (key == Qt::Key_D)
        m_debugMode = !m_debugMode;
    // The selection changes even with the debug mode off, and shows when the mode is next switched
    // on.
    if (key == Qt::Key_Tab)
        m_selectedEye = m_selectedEye == QLatin1String("left") ? QStringLiteral("right")
                                                               : QStringLiteral("left");
    if (m_debugMode) {
        const bool left = m_selectedEye == QLatin1String("left");
        // References into the members, so one switch serves both eyes. The adjusted places last
        // until wear() is given a skin with eyes, which overwrites them.
        double& x = left ? m_leftEyeX : m_rightEyeX;
        double& y = left ? m_leftEyeY : m_rightEyeY;
        switch (key) {
        case Qt::Key_Left:
            x -= kEyeStep;
            break;
        case Qt::Key_Right:
            x += kEyeStep;
            break;
        case Qt::Key_Down:
            y += kEyeStep;
            break;
        case Qt::Key_Up:
            y -= kEyeStep;
            break;
        default:
            break;
        }
    }
    update();
}

// Returns the finished picture of the current skin with its shadow, rendered for the given pixel
// ratio. The reference points at m_cachedImage, so a later call with another skin or ratio changes
// what it shows.
const QImage& PetVisualView::skinImage(qreal dpr) {
    if (m_cachedName == m_currentSkinImage && qFuzzyCompare(m_cachedDpr, dpr))
        return m_cachedImage;
    // Recorded before anything is drawn, so a skin that cannot be rendered leaves a transparent
    // image that is reused, rather than a new attempt at each paint. wear() or another ratio
    // starts over.
    m_cachedName = m_currentSkinImage;
    m_cachedDpr = dpr;

    // Room for the shadow's blur and offset around the 40 x 40 frame.
    const double pad = kShadowBlur * 2 + kShadowOffsetY;
    // For example, a blur of 4 and an offset of 2 would make the pad 10 and the side 60, with the
    // frame in the middle.
    const double side = kImageSize + 2 * pad;
    const QSize px(qCeil(side * dpr), qCeil(side * dpr));

    // A built-in skin by its resource name, a skin of the user's own by what was read of its
    // file when the skins were read. The artwork's bytes name the kept image and are what is
    // drawn, so the two always agree.
    const std::shared_ptr<const UserSkinArt> art = m_currentArt;
    QByteArray artwork;
    if (art) {
        artwork = art->bytes;
    } else {
        QFile resource(imageResourcePath(m_currentSkinImage));
        if (resource.open(QIODevice::ReadOnly))
            artwork = resource.readAll();
    }
    // Stays empty when the cache is off or the artwork is missing or too large, which also skips
    // the store at the end.
    QByteArray cacheKey;
    if (m_imageCache.enabled() && !artwork.isEmpty() && artwork.size() <= kMaxCachedArtworkBytes) {
        cacheKey = SkinImageCache::key(artwork, skinRecipe(px, dpr));
        // A miss comes back as a null image; the member is then filled by the drawing below.
        m_cachedImage = m_imageCache.find(cacheKey, px, dpr);
        if (!m_cachedImage.isNull())
            return m_cachedImage;
    }

    QImage skin(px, QImage::Format_ARGB32_Premultiplied);
    skin.fill(Qt::transparent);
    skin.setDevicePixelRatio(dpr);
    bool drawn = false;
    // The same centred frame that the built-in artwork is fitted into, so both kinds of skin line
    // up with the eye coordinates.
    const QRectF frame(side / 2 - kImageSize / 2, side / 2 - kImageSize / 2, kImageSize,
                       kImageSize);
    if (art) {
        QPainter p(&skin);
        paintUserSkin(p, *art, frame);
        drawn = true;
    } else {
        QSvgRenderer renderer(artwork);
        if (renderer.isValid()) {
            drawn = true;
            QSizeF size = renderer.defaultSize();
            // Fits the artwork into the frame without distortion: a default size of 80 x 100
            // becomes 32 x 40 and is centred, leaving 4 free on the left and right.
            size.scale(kImageSize, kImageSize, Qt::KeepAspectRatio);
            QPainter p(&skin);
            p.setRenderHint(QPainter::Antialiasing);
            renderer.render(
                &p,
                QRectF(QPointF(side / 2 - size.width() / 2, side / 2 - size.height() / 2), size));
        }
    }

    // A separate copy, because the blur overwrites colours and alpha, and the sharp skin is still
    // needed on top.
    QImage shadow = skin.copy();
    // The blur is given in logical points while blurAlpha() counts pixels, hence the ratio: a blur
    // of 4 at ratio 2 gives a radius of 4 pixels.
    blurAlpha(shadow, qRound(kShadowBlur * dpr / 2));
    shadow.setDevicePixelRatio(dpr);

    m_cachedImage = QImage(px, QImage::Format_ARGB32_Premultiplied);
    m_cachedImage.fill(Qt::transparent);
    m_cachedImage.setDevicePixelRatio(dpr);
    // The shadow goes down first, shifted and faint, and the skin covers it at full opacity.
    // Opacity applies here and not in the blur, which keeps the shadow's alpha at full precision
    // until it is blended.
    QPainter p(&m_cachedImage);
    p.setOpacity(kShadowOpacity);
    p.drawImage(QPointF(0, kShadowOffsetY), shadow);
    p.setOpacity(1);
    p.drawImage(QPointF(0, 0), skin);
    p.end();
    // Only what was drawn is kept: a skin that cannot be drawn now (a missing image plugin)
    // is tried again at the next start.
    if (drawn && !cacheKey.isEmpty())
        m_imageCache.store(cacheKey, m_cachedImage);
    return m_cachedImage;
}

// Paints the whole pet with its centre at `at`, given in the device's logical coordinates. The
// order matters: the skin lies underneath, then the eyes or the nap, then the debug panel over
// them.
void PetVisualView::paintPet(QPainter& painter, QPointF at) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // In the pet's own points from here on; the skin is rendered for the pixels it covers.
    painter.translate(at);
    painter.scale(m_scale, m_scale);
    const QPointF centre(0, 0);

    // (Never below a ratio of 1: a smaller pet is drawn from the full-size rendering, which
    // the painter scales down smoothly.)
    const QImage& image = skinImage(std::max(1.0, painter.device()->devicePixelRatioF() * m_scale));
    // The image carries its ratio, so its logical size stays the same at any scale. On a screen of
    // ratio 2 with a pet at 1.5 the image is made for ratio 3, and the painter's scaling maps its
    // pixels one to one.
    const QSizeF logical = image.deviceIndependentSize();
    painter.drawImage(QPointF(centre.x() - logical.width() / 2, centre.y() - logical.height() / 2),
                      image);

    // In debug mode the pupils sit exactly on the stored coordinates, so the pointer does not
    // disturb the adjusting.
    const QPointF o = m_debugMode ? QPointF(0, 0) : eyeOffset();
    auto eye = [&](double x, double y, bool selected) {
        const QPointF at = centre + QPointF(x, y) + o;
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::color::pupil());
        const double r = kPupilDiameter / 2;
        // Debug mode shows the full pupil to make its centre visible. Qt counts angles in
        // sixteenths of a degree, anticlockwise from three o'clock, so starting at 180 and
        // spanning 180 covers the lower half.
        if (m_tired && !m_debugMode) {
            // The lower half of the pupil under a straight lid a little wider than it.
            painter.drawChord(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r), 180 * 16, 180 * 16);
            painter.setPen(QPen(style::color::pupil(), kNapLidWidth, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(at.x() - r - 0.8, at.y()), QPointF(at.x() + r + 0.8, at.y()));
        } else {
            painter.drawEllipse(at, r, r);
        }
        if (m_debugMode && selected) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(
                QPen(namedColor(NamedColor::Red, false), style::metrics::pet::ringWidth));
            painter.drawEllipse(at, kRingDiameter / 2, kRingDiameter / 2);
        }
    };
    // Sleep takes precedence over pupils, tired lids and the selection ring; the panel below still
    // appears.
    if (m_asleep) {
        paintNap(painter, centre);
    } else if (m_drawsPupils) {
        eye(m_leftEyeX, m_leftEyeY, m_selectedEye == QLatin1String("left"));
        eye(m_rightEyeX, m_rightEyeY, m_selectedEye == QLatin1String("right"));
    }

    // Drawn under the same translation and scale, so the panel grows and shrinks with the pet.
    if (m_debugMode)
        paintDebugPanel(painter, centre + QPointF(0, kPanelOffsetY));
    painter.restore();
}

void PetVisualView::paintNap(QPainter& painter, QPointF centre) {
    // Closed eyes: a short downward curve where each pupil would be, as wide as a pupil.
    if (m_drawsPupils) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(style::color::pupil(), kNapLidWidth, Qt::SolidLine, Qt::RoundCap));
        for (const QPointF eye :
             {QPointF(m_leftEyeX, m_leftEyeY), QPointF(m_rightEyeX, m_rightEyeY)}) {
            const QPointF at = centre + eye;
            const double r = kPupilDiameter / 2 + 0.5;
            // The arc runs from 200 to 340 degrees, through the bottom at 270. Its circle is
            // raised by half a radius, so the curve dips half a radius below the eye's centre and
            // its ends lie slightly above it.
            painter.drawArc(QRectF(at.x() - r, at.y() - 1.5 * r, 2 * r, 2 * r), 200 * 16, 140 * 16);
        }
    }
    // The "z" above the pet's top right, light-edged so it shows on any desktop.
    QFont font = uiFont(style::font::napLetter);
    QPainterPath letter;
    // Text as a path can be outlined and filled in two colours, which plain text drawing cannot
    // do. The point given is the start of the baseline, not a corner of the letter.
    letter.addText(centre + kNapLetterAt, font, QStringLiteral("z"));
    painter.setPen(QPen(style::color::napLetterEdge(), 1));
    painter.setBrush(style::color::napLetterFill());
    painter.drawPath(letter);
}

// paintDebugPanel() picks fonts and colours by position in this list, so rows must keep their
// order: the two eyes are rows 4 and 5. The offset shown is the live one, although the pupils are
// drawn without it in debug mode.
QStringList PetVisualView::debugPanelRows() const {
    const QPointF o = eyeOffset();
    return {QStringLiteral("🔧 调试模式"),
            QStringLiteral("按 D 切换调试模式"),
            QStringLiteral("按 Tab 切换眼球"),
            QStringLiteral("方向键调整位置"),
            QStringLiteral("左眼: x:%1, y:%2").arg(number(m_leftEyeX), number(m_leftEyeY)),
            QStringLiteral("右眼: x:%1, y:%2").arg(number(m_rightEyeX), number(m_rightEyeY)),
            QStringLiteral("eyeOffset: x:%1, y:%2").arg(number(o.x()), number(o.y()))};
}

void PetVisualView::paintDebugPanel(QPainter& painter, QPointF centre) {
    const QStringList rows = debugPanelRows();
    const bool left = m_selectedEye == QLatin1String("left");
    const QColor white = style::color::debugPanelText();
    const QColor dim = style::color::debugPanelDimText();
    const QColor yellow = namedColor(NamedColor::Yellow, false);
    struct Row {
        QString text;
        QFont font;
        QColor color;
    };
    const QList<Row> texts = {
        {rows[0], uiFont(style::font::debugTitle), white},
        {rows[1], uiFont(style::font::debugText), dim},
        {rows[2], uiFont(style::font::debugText), dim},
        {rows[3], uiFont(style::font::debugText), dim},
        {rows[4], uiFont(left ? style::font::debugSelectedEye : style::font::debugEye),
         left ? yellow : white},
        {rows[5], uiFont(left ? style::font::debugEye : style::font::debugSelectedEye),
         left ? white : yellow},
        {rows[6], uiFont(style::font::debugText), namedColor(NamedColor::Cyan, false)},
    };
    constexpr double spacing = style::metrics::pet::panelSpacing,
                     padding = style::metrics::pet::panelPadding,
                     dividerHeight = style::metrics::pet::panelDivider;
    // Measured before anything is drawn, because the panel is centred and its background must lie
    // under the text. Each row is measured in its own font, as the selected eye's may differ.
    double width = 0, height = 0;
    for (const Row& r : texts) {
        const QFontMetricsF fm(r.font);
        width = std::max(width, fm.horizontalAdvance(r.text));
        height += fm.height();
    }
    // Seven texts and the divider make eight items with seven gaps between them, which is why the
    // number of texts gives the number of gaps.
    height += dividerHeight + spacing * texts.size(); // 8 rows with the divider
    const QRectF panel(centre.x() - width / 2 - padding, centre.y() - height / 2 - padding,
                       width + 2 * padding, height + 2 * padding);
    QPainterPath clip;
    clip.addRoundedRect(panel, style::metrics::pet::panelRadius, style::metrics::pet::panelRadius);
    painter.fillPath(clip, style::color::debugPanelFill());

    double y = panel.top() + padding;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i == 4) { // the divider before the eye rows
            painter.fillRect(QRectF(panel.left() + padding, y, width, dividerHeight),
                             style::color::debugPanelDivider());
            // The divider takes up its own height and gap here, matching what was added to the
            // measured height; a change to one needs the other.
            y += dividerHeight + spacing;
        }
        const QFontMetricsF fm(texts[i].font);
        painter.setFont(texts[i].font);
        painter.setPen(texts[i].color);
        // Text is placed by its baseline, so the ascent is added to the row's top edge.
        painter.drawText(QPointF(panel.left() + padding, y + fm.ascent()), texts[i].text);
        y += fm.height() + spacing;
    }
}

// Finds the shape of the window by painting the pet off screen and collecting its sufficiently
// opaque pixels. It goes through skinImage(), so on a screen with another ratio it replaces the
// image in memory, and the next paint has to fetch or render its own again.
QRegion PetVisualView::opaqueRegion() {
    // Drawn at a ratio of 1: the region is in logical pixels, and Qt scales it to the
    // screen. The shadow (at most 15 % opaque) stays outside.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter p(&image);
        paintPet(p, QPointF(width() / 2.0, height() / 2.0));
    }
    QRegion region;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width();) {
            // Smoothed edge pixels count as inside from about half opacity, as a mask can only
            // show or hide a whole pixel.
            if (qAlpha(line[x]) < 128) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width() && qAlpha(line[x]) >= 128)
                ++x;
            // Adds a whole run at once instead of single pixels: opaque pixels 10 to 14 in a row
            // become one rectangle at x 10, 5 wide and 1 high.
            region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

void PetVisualView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPet(painter, QPointF(width() / 2.0, height() / 2.0));
}

} // namespace kelpling
