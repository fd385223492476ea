// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "style/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QWidget>

namespace kelpling {

QColor hexColor(const QString& text) {
    auto alnum = [](QChar c) {
        return c.isLetterOrNumber();
    };
    // The two ends close in on the text. With no letter or digit in it they meet, s is empty, and
    // the default case below answers.
    qsizetype begin = 0, end = text.size();
    while (begin < end && !alnum(text[begin]))
        ++begin;
    while (end > begin && !alnum(text[end - 1]))
        --end;
    const QStringView s = QStringView(text).mid(begin, end - begin);

    // Hex digits from the start, after an optional 0x, up to the first non-digit.
    quint64 v = 0;
    qsizetype i = 0;
    if (s.size() >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X'))
        i = 2;
    for (; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        const int d = (u >= u'0' && u <= u'9')   ? u - u'0'
                      : (u >= u'a' && u <= u'f') ? u - u'a' + 10
                      : (u >= u'A' && u <= u'F') ? u - u'A' + 10
                                                 : -1;
        if (d < 0)
            break;
        // Each digit moves the earlier ones up four bits: "F80" gives 0xF, 0xF8, then 0xF80. Very
        // long text pushes its first digits out of v, but v is read only for lengths 3, 6 and 8.
        v = (v << 4) | quint64(d);
    }

    // Length in characters (code points), not UTF-16 units.
    const qsizetype n = s.toUcs4().size();
    int a = 255, r = 1, g = 1, b = 0;
    switch (n) {
    case 3:
        // Times 17 repeats a hex digit into a full byte (0xF becomes 255, 0x8 becomes 136), so
        // "F80" reads as (255, 136, 0).
        r = int((v >> 8) * 17), g = int(((v >> 4) & 15) * 17), b = int((v & 15) * 17);
        break;
    case 6:
        r = int(v >> 16), g = int((v >> 8) & 255), b = int(v & 255);
        break;
    case 8:
        a = int(v >> 24), r = int((v >> 16) & 255), g = int((v >> 8) & 255), b = int(v & 255);
        break;
    default:
        a = 1;
        break;
    }
    return QColor::fromRgb(r, g, b, a);
}

QColor namedColor(NamedColor name, bool isDark, qreal opacity) {
    auto pick = [&](const char* light, const char* dark) {
        return QColor(QLatin1String(isDark ? dark : light));
    };
    QColor c;
    switch (name) {
    case NamedColor::Primary:
        c = isDark ? QColor(255, 255, 255) : QColor(0, 0, 0);
        break;
    case NamedColor::Secondary:
        c = isDark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
        break;
    case NamedColor::Accent:
    case NamedColor::Blue:
        c = pick("#007AFF", "#0A84FF");
        break;
    case NamedColor::Clear:
        c = QColor(0, 0, 0, 0);
        break;
    case NamedColor::White:
        c = QColor(255, 255, 255);
        break;
    case NamedColor::Black:
        c = QColor(0, 0, 0);
        break;
    case NamedColor::Gray:
        c = QColor(142, 142, 147);
        break;
    case NamedColor::Red:
        c = pick("#FF3B30", "#FF453A");
        break;
    case NamedColor::Yellow:
        c = pick("#FFCC00", "#FFD60A");
        break;
    case NamedColor::Cyan:
        c = pick("#32ADE6", "#64D2FF");
        break;
    case NamedColor::Green:
        c = pick("#34C759", "#30D158");
        break;
    case NamedColor::Orange:
        c = pick("#FF9500", "#FF9F0A");
        break;
    case NamedColor::Pink:
        c = pick("#FF2D55", "#FF375F");
        break;
    case NamedColor::Purple:
        c = pick("#AF52DE", "#BF5AF2");
        break;
    }
    // The opacity scales the colour's own alpha instead of replacing it: Secondary, at 153 of 255
    // (0.6), drawn with opacity 0.5 ends at 0.3, and Clear stays at 0.
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// Levels 1 to 4 look the same in both appearances. Only level 0 and values outside 0 to 4 depend
// on isDark.
QColor ThemeManager::levelColor(qint64 level, bool isDark) {
    switch (level) {
    case 0:
        return isDark ? hexColor(QStringLiteral("2A3240"))
                      : namedColor(NamedColor::Gray, false, 0.15);
    case 1:
        return hexColor(QStringLiteral("E7C8FC"));
    case 2:
        return hexColor(QStringLiteral("CCA4E1"));
    case 3:
        return hexColor(QStringLiteral("9F5CC0"));
    case 4:
        return hexColor(QStringLiteral("5C356D"));
    default:
        return namedColor(NamedColor::Gray, isDark, 0.15);
    }
}

bool isDarkAppearance(const QWidget* widget) {
    const QPalette palette = widget ? widget->palette() : QPalette();
    // Lightness runs from 0 to 255, so 128 splits the range in half.
    return palette.color(QPalette::Window).lightness() < 128;
}

// The widget must not be null. Every call adds another follower, and whatever the callback
// captures has to live as long as the widget.
void followAppearance(QWidget* widget, std::function<void()> apply) {
    // Lives as the widget's child, so it goes with it.
    class Follower : public QObject {
    public:
        Follower(QWidget* widget, std::function<void()> apply)
            : QObject(widget), m_apply(std::move(apply)) {
            widget->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            // A callback that gives this same widget a different palette would cause another
            // PaletteChange and re-enter itself.
            if (event->type() == QEvent::PaletteChange && watched == parent())
                m_apply();
            // The event is only observed; the widget still handles it.
            return false;
        }

    private:
        std::function<void()> m_apply;
    };
    // Must come before the move below, which may leave this function object empty.
    apply();
    new Follower(widget, std::move(apply));
}

namespace {
// The families the drawn views use: the application's font, led by a Latin sans-serif
// family where the application's is a CJK one. A CJK family's line height is about 1.45 of
// its size against about 1.16 for a Latin one, while its glyphs fit in the Latin line; with
// the Latin family first, the views keep their designed heights in every language and
// Chinese text is drawn by the CJK family all the same.
QStringList viewFamilies(const QString& appFamily) {
    const auto cjk = [](const QString& family) {
        const auto systems = QFontDatabase::writingSystems(family);
        return systems.contains(QFontDatabase::SimplifiedChinese) ||
               systems.contains(QFontDatabase::TraditionalChinese) ||
               systems.contains(QFontDatabase::Japanese);
    };
    if (!cjk(appFamily))
        return {};
    const QStringList installed = QFontDatabase::families(QFontDatabase::Latin);
    for (const QString& latin : {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                                 QStringLiteral("Liberation Sans"), QStringLiteral("Cantarell")})
        if (installed.contains(latin))
            return {latin, appFamily};
    return {};
}
} // namespace

QFont uiFont(qreal size, QFont::Weight weight) {
    QFont f = QApplication::font();
    static const QString appFamily = f.family();
    static const QStringList families = viewFamilies(QFontInfo(f).family());
    if (!families.isEmpty() && f.family() == appFamily)
        f.setFamilies(families);
    // Sizes are in logical pixels, as everywhere else in the views.
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(weight);
    return f;
}
} // namespace kelpling
