// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/ActivityFiles.h"

#include "base/FileSystem.h"
#include "base/Log.h"
#include "platform/Clock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kelpling {

ActivityFiles::ActivityFiles(const AppPaths& paths, const Clock& clock)
    : m_folder(paths.applicationSupport + u'/' + folderName), m_clock(clock) {
    makeFolders(m_folder);
}

bool ActivityFiles::folderUsable(QString* error) const {
    const QByteArray path = QFile::encodeName(m_folder);
    if (!fs::isDirectory(m_folder) || ::access(path.constData(), W_OK | X_OK) != 0) {
        *error = QStringLiteral("\"%1\": %2")
                     .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno ? errno : ENOTDIR)));
        return false;
    }
    return true;
}

void ActivityFiles::makeFolders(const QString& folder) {
    // A failure shows in the read or write that follows.
    const QString backups = folder + u'/' + backupFolderName;
    if (!fs::isDirectory(backups))
        fs::makePath(backups);
}

QString ActivityFiles::timestamp() const {
    return m_clock.now().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
}

// ---- history file ------------------------------------------------------------------------

ActivityFiles::HistoryRead ActivityFiles::readHistory() {
    const auto log = [](const QString& s) {
        logDebug(lcStore, QStringLiteral("📖 [Load] ") + s);
    };
    log(QStringLiteral("loadHistoryData 开始..."));
    const QString path = historyPath();
    log(QStringLiteral("文件路径: ") + path);
    if (!fs::exists(path)) {
        log(QStringLiteral("文件不存在，跳过加载"));
        return {};
    }
    log(QStringLiteral("文件存在，开始读取..."));

    QString error;
    const auto bytes = fs::readWholeFile(path, &error);
    if (!bytes) {
        // Not a damaged file: one that cannot be read now. It stays as it is, and no write
        // may replace it; the store counts on and tries again.
        m_lastError = error;
        logWarning(lcStore, QStringLiteral("🔴 [Load] 加载失败: ") + error);
        logWarning(lcStore, QStringLiteral("🔴 [Load] 文件无法读取，保留原文件，稍后重试: ") + path);
        return {Read::CannotRead, {}};
    }
    log(QStringLiteral("文件读取成功，大小: %1 bytes").arg(bytes->size()));
    std::optional<QList<DailyActivityData>> history = decodeHistory(*bytes, &error);
    if (!history) {
        logWarning(lcStore, QStringLiteral("🔴 [Load] 加载失败: ") + error);
        // Keep the unreadable file: nothing may overwrite it before it is set aside. When
        // that fails now (a read-only folder), every history write tries again first.
        QString asideError;
        if (!moveCorruptHistoryAside(path, &asideError))
            logWarning(lcStore, QStringLiteral("🔴 [Load] 无法移开损坏的文件: ") + path);
        return {Read::Corrupt, {}};
    }
    log(QStringLiteral("JSON 解码成功，加载了 %1 天数据").arg(history->size()));
    return {Read::Decoded, std::move(*history)};
}

bool ActivityFiles::writeHistory(const QList<DailyActivityData>& history) {
    if (!beginHistoryWrite(history.size()))
        return finishHistoryWrite({0, false, m_lastError, false, std::nullopt});
    return finishHistoryWrite(writeHistoryFile(m_folder, history));
}

bool ActivityFiles::beginHistoryWrite(qsizetype days) {
    const auto log = [](const QString& s) {
        logDebug(lcStore, QStringLiteral("📝 [Save] ") + s);
    };
    log(QStringLiteral("saveHistoryData 开始..."));
    log(QStringLiteral("要保存 %1 天数据").arg(days));
    log(QStringLiteral("文件路径: ") + historyPath());
    // An unreadable file that is still in place is set aside before anything replaces it.
    QString error;
    if (m_unreadableHistoryPath.isEmpty() ||
        moveCorruptHistoryAside(m_unreadableHistoryPath, &error))
        return true;
    m_lastError = error;
    return false;
}

ActivityFiles::HistoryFileWrite
ActivityFiles::writeHistoryFile(const QString& folder, const QList<DailyActivityData>& history) {
    HistoryFileWrite result;
    const QByteArray bytes = encodeHistory(history);
    result.encodedBytes = bytes.size();
    const QString path = folder + u'/' + dataFileName;
    result.written = fs::writeFileReplacing(path, bytes, fs::Durability::Durable, &result.error);
    if (!result.written && !fs::isDirectory(folder)) {
        // The folder was removed while the program ran: make it again.
        makeFolders(folder);
        result.written =
            fs::writeFileReplacing(path, bytes, fs::Durability::Durable, &result.error);
    }
    if (result.written) {
        result.presentAfter = fs::exists(path);
        result.sizeAfter = result.presentAfter ? fs::fileSize(path) : std::nullopt;
    }
    return result;
}

bool ActivityFiles::finishHistoryWrite(const HistoryFileWrite& result) {
    const auto log = [](const QString& s) {
        logDebug(lcStore, QStringLiteral("📝 [Save] ") + s);
    };
    if (result.encodedBytes > 0)
        log(QStringLiteral("JSON 编码成功，大小: %1 bytes").arg(result.encodedBytes));
    if (!result.written) {
        m_lastError = result.error;
        logWarning(lcStore, QStringLiteral("🔴 [Save] 保存失败: ") + result.error);
        logWarning(lcStore, QStringLiteral("🔴 [Save] 错误详情: ") + result.error);
        return false;
    }
    log(QStringLiteral("文件写入成功！"));
    if (result.presentAfter) {
        log(QStringLiteral("验证文件存在"));
        if (result.sizeAfter)
            log(QStringLiteral("文件大小: %1 bytes").arg(*result.sizeAfter));
    } else {
        logWarning(lcStore, QStringLiteral("🔴 [Save] 警告：文件写入后不存在！"));
    }
    return true;
}

QString ActivityFiles::moveCorruptAside(const QString& path, QString* error) const {
    const QString aside = path + QStringLiteral(".corrupt-") + timestamp();
    // Never over an earlier one: a clock set back can repeat a timestamp.
    QString target = aside;
    for (int n = 1; fs::exists(target) && n < 100; ++n)
        target = aside + QStringLiteral("-%1").arg(n);
    if (!fs::renameNoClobber(path, target, error))
        return {};
    logDebug(lcStore, QStringLiteral("📖 [Load] 损坏的文件已保留为: ") + target);
    return target;
}

bool ActivityFiles::moveCorruptHistoryAside(const QString& path, QString* error) {
    if (!fs::exists(path)) { // gone meanwhile: nothing left to protect
        m_unreadableHistoryPath.clear();
        return true;
    }
    if (moveCorruptAside(path, error).isEmpty()) {
        m_unreadableHistoryPath = path;
        return false;
    }
    m_unreadableHistoryPath.clear();
    return true;
}

// ---- hourly file -------------------------------------------------------------------------

bool ActivityFiles::writeHourly(const HourlyActivityData& hourly) {
    // Rewritten on every counted event: no folder check unless the write fails.
    const QByteArray bytes = encodeHourly(hourly);
    if (fs::writeFileReplacing(hourlyPath(), bytes, fs::Durability::Fast))
        return true;
    if (fs::isDirectory(m_folder))
        return false;
    makeFolders(m_folder);
    return fs::writeFileReplacing(hourlyPath(), bytes, fs::Durability::Fast);
}

std::optional<HourlyActivityData> ActivityFiles::readHourlySettingAsideCorrupt(bool* corrupt) {
    *corrupt = false;
    const auto bytes = fs::readWholeFile(hourlyPath());
    if (!bytes)
        return std::nullopt; // missing, or not a file to read: left as it is
    QString fault;
    auto hourly = decodeHourlyKeepingValid(*bytes, &fault);
    if (fault.isEmpty())
        return hourly;
    *corrupt = true;
    logWarning(lcStore, QStringLiteral("🔴 [Load] 加载失败: ") + fault);
    QString asideError;
    if (moveCorruptAside(hourlyPath(), &asideError).isEmpty())
        logWarning(lcStore, QStringLiteral("🔴 [Load] 无法移开损坏的文件: ") + hourlyPath());
    return hourly;
}

std::optional<HourlyActivityData> ActivityFiles::readHourly() const {
    const auto bytes = fs::readWholeFile(hourlyPath());
    if (!bytes)
        return std::nullopt;
    return decodeHourly(*bytes);
}

// ---- backups -----------------------------------------------------------------------------

void ActivityFiles::createBackup() {
    // A folder removed while the program runs, or not creatable at start-up, comes back.
    makeFolders(m_folder);
    const QString target =
        backupFolder() + QStringLiteral("/backup_") + timestamp() + QStringLiteral(".json");
    const QString source = historyPath();
    if (!fs::exists(source))
        return;
    if (fs::copyFileNoClobber(source, target))
        cleanOldBackups();
}

void ActivityFiles::cleanOldBackups() {
    auto entries = fs::listEntries(backupFolder());
    if (!entries || entries->size() <= static_cast<size_t>(maxBackups))
        return;
    fs::sortNewestFirst(*entries);
    for (size_t i = maxBackups; i < entries->size(); ++i)
        if (!fs::removeEntry((*entries)[i].path))
            return;
}

std::optional<QList<DailyActivityData>> ActivityFiles::newestReadableBackup() const {
    auto entries = fs::listEntries(backupFolder());
    if (!entries || entries->empty())
        return std::nullopt;
    fs::sortNewestFirst(*entries);
    // Newest first; a damaged newest backup (a copy cut short) gives way to the one before.
    for (const fs::DirEntry& entry : *entries) {
        const auto bytes = fs::readWholeFile(entry.path);
        if (auto history = bytes ? decodeHistory(*bytes) : std::nullopt)
            return history;
    }
    return std::nullopt;
}

} // namespace kelpling
