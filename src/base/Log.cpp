/*
 * Routes each log line by its own text: logRouteOf turns the tag and leading emoji into a category
 * and level, logLineShown asks that category whether the level is enabled, and logLine writes what
 * passes. A sink held in a function-local static takes lines ahead of that check, so it sees them
 * unfiltered.
 */
#include "base/Log.h"

#include <cstdio>
#include <utility>

namespace kelpling {

// Debug lines off, warnings on, until the rules say otherwise.
Q_LOGGING_CATEGORY(lcStore, "kelpling.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServices, "kelpling.services", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInput, "kelpling.input", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSync, "kelpling.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "kelpling.app", QtInfoMsg)

namespace {
// Returned by reference so that setLogSink can swap the stored function in place; it starts empty,
// which means standard output.
LogSink& sink() {
    static LogSink s;
    return s;
}

const QLoggingCategory& categoryOfTag(QStringView tag) {
    for (const char* t : {"UnifiedDataManager", "SaveData", "Save", "Load", "Migration"})
        if (tag == QLatin1String(t))
            return lcStore();
    for (const char* t : {"AppDelegate", "Update", "Analytics", "Settings", "Fetch"})
        if (tag == QLatin1String(t))
            return lcServices();
    if (tag == QLatin1String("Input"))
        return lcInput();
    if (tag == QLatin1String("Sync"))
        return lcSync();
    return lcApp();
}
} // namespace

LogRoute logRouteOf(const QString& line) {
    const qsizetype open = line.indexOf(u'[');
    const qsizetype close = open >= 0 ? line.indexOf(u']', open) : -1;
    // For "🔵 [Load] x" the emoji takes two UTF-16 units, so open is 3, close is 8 and mid(4, 4)
    // gives "Load". Without a closed bracket pair close is -1, the tag is empty and the line falls
    // to lcApp.
    const QStringView tag =
        close > open ? QStringView(line).mid(open + 1, close - open - 1) : QStringView();
    const bool problem = line.startsWith(QStringLiteral("🔴"));
    return {&categoryOfTag(tag), problem ? QtWarningMsg : QtDebugMsg};
}

bool logLineShown(const QString& line) {
    const LogRoute route = logRouteOf(line);
    return route.level == QtWarningMsg ? route.category->isWarningEnabled()
                                       : route.category->isDebugEnabled();
}

void logLine(const QString& line) {
    if (auto& s = sink()) {
        s(line);
        return;
    }
    if (!logLineShown(line))
        return;
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void applyDebugSwitch() {
    const QByteArray value = qgetenv("KELPLING_DEBUG");
    if (!value.isEmpty() && value != "0")
        QLoggingCategory::setFilterRules(QStringLiteral("kelpling.*.debug=true"));
}

LogSink setLogSink(LogSink s) {
    return std::exchange(sink(), std::move(s));
}

} // namespace kelpling
