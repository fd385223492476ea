// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/SettingsCheck.h"

#include "base/Log.h"
#include "base/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kelpling::settings {
namespace {

// What the file holds, as one text for a log line.
QString shown(const QVariant& v) {
    // QVariant's toString() gives nothing for a list of several texts, so the parts are joined
    // here.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

QString numberText(double v) {
    return QString::number(v, 'g', 6);
}

} // namespace

Number number(const UserDefaults& defaults, const QString& key, double minimum, double maximum,
              double fallback) {
    const QVariant v = defaults.value(key);
    if (!v.isValid())
        return {fallback, {}};
    bool ok = false;
    // A settings file holds text ("1.5"); set in this run, a number.
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok)
                     : v.canConvert<double>() && v.typeId() != QMetaType::QStringList
                         ? v.toDouble(&ok)
                         : 0;
    if (!ok)
        return {fallback, QStringLiteral("not a number")};
    if (!std::isfinite(d))
        return {fallback, QStringLiteral("not a finite number")};
    if (d < minimum || d > maximum)
        return {std::clamp(d, minimum, maximum),
                QStringLiteral("outside %1 to %2").arg(numberText(minimum), numberText(maximum))};
    return {d, {}};
}

// The fallback serves only a missing key. With a fallback of true, "yes" still gives false, along
// with a problem.
Flag flag(const UserDefaults& defaults, const QString& key, bool fallback) {
    const QVariant v = defaults.value(key);
    if (!v.isValid())
        return {fallback, {}};
    if (v.typeId() == QMetaType::Bool)
        return {v.toBool(), {}};
    // A list becomes an empty text, which matches neither word below and ends as unclear. A number
    // 1 or 0 set in this run turns into "1" or "0" and is understood.
    const QString t = v.typeId() == QMetaType::QStringList ? QString() : v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        return {true, {}};
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return {false, {}};
    return {false, QStringLiteral("neither true nor false")};
}

Text text(const UserDefaults& defaults, const QString& key, const QString& fallback) {
    const QVariant v = defaults.value(key);
    if (!v.isValid())
        return {fallback, {}};
    // An empty text is still a text and is returned as it is, not replaced by the fallback.
    if (v.typeId() != QMetaType::QString)
        return {fallback, QStringLiteral("not one text")};
    return {v.toString(), {}};
}

std::optional<QString> validSyncFolder(const QString& path, QString* why) {
    const auto fail = [why](const QString& text) -> std::optional<QString> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    // Clearing first lets the caller tell an empty path from a refused one, even when the string
    // held an earlier message.
    if (why)
        why->clear();
    if (path.isEmpty())
        return std::nullopt;
    if (!path.startsWith(u'/'))
        return fail(QStringLiteral("not an absolute path"));
    // Cleaning removes ".." parts before the checks, so "/home/../etc" is judged as "/etc".
    const QString cleaned = QDir::cleanPath(path);
    // The folder as the system finds it, through any link on the way: its nearest part that
    // exists, resolved, with the rest after it.
    QString resolved = cleaned;
    {
        // Climbs to the nearest existing part and collects the rest: for "/home/me/new/sub" where
        // only "/home/me" exists, it stops there with "/new/sub" left over. The root ends the
        // climb at the latest.
        QString existing = cleaned, rest;
        while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
            rest = u'/' + QFileInfo(existing).fileName() + rest;
            existing = QFileInfo(existing).path();
        }
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        // Cleaning again matters when the existing part is the root: "/" and "/new" join as
        // "//new".
        if (!canonical.isEmpty())
            resolved = QDir::cleanPath(canonical + rest);
        if (existing == cleaned && QFileInfo::exists(cleaned) && !QFileInfo(cleaned).isDir())
            return fail(QStringLiteral("not a folder"));
    }
    static const char* const kSystem[] = {"/bin",   "/boot",  "/dev",    "/etc",  "/lib",
                                          "/lib32", "/lib64", "/libx32", "/proc", "/run",
                                          "/sbin",  "/sys",   "/usr",    "/var"};
    // The closing slashes mean that "/run/media" itself is still refused, while "/run/media/disk"
    // is allowed.
    static const char* const kAllowedInside[] = {"/run/media/", "/var/home/"};
    // A share the desktop mounted for the user (/run/user/<uid>/gvfs/<share>/…).
    static const QRegularExpression kUserShare(QStringLiteral("^/run/user/[0-9]+/gvfs/[^/]+"));
    // Both forms must pass: "/home/me/link" looks harmless as written but is refused when the link
    // leads to "/etc".
    for (const QString& p : {cleaned, resolved}) {
        if (p == QLatin1String("/"))
            return fail(QStringLiteral("the file-system root"));
        const bool allowed =
            std::any_of(std::begin(kAllowedInside), std::end(kAllowedInside),
                        [&](const char* a) { return p.startsWith(QLatin1String(a)); }) ||
            kUserShare.match(p).hasMatch();
        for (const char* s : kSystem) {
            const QLatin1String system(s);
            // Comparing with the slash added keeps "/usrdata" from being taken for something
            // inside "/usr".
            if (!allowed && (p == system || p.startsWith(system + u'/')))
                return fail(QStringLiteral("a system folder (%1)").arg(system));
        }
    }
    // The path is returned as the user wrote it, only cleaned; the resolved form served the checks
    // alone.
    return cleaned;
}

QString problemLine(const QString& key, const QVariant& stored, const QString& problem,
                    const QString& used) {
    // The stored value may hold anything, so it is escaped and cut at 80 characters. The single
    // arg() call leaves a "%3" inside it untouched.
    return QStringLiteral("🔴 [Settings] %1 = \"%2\": %3; %4")
        .arg(key, outsideText(shown(stored), 80), problem, used);
}

} // namespace kelpling::settings
