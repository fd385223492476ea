// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "platform/Platform.h"
#include "support/ManualTime.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kelpling::test {

// A whole platform in a temporary folder: manual time, INI user defaults, its own
// Application Support and Documents folders and notification centres.
class TestPlatform {
public:
    explicit TestPlatform(const QDateTime& start = QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    // The defaults go first: QSettings writes its file when it is destroyed, and would make
    // the removed folder again.
    ~TestPlatform();
    TestPlatform(const TestPlatform&) = delete;
    TestPlatform& operator=(const TestPlatform&) = delete;

    Platform platform();
    QString root() const { return m_dir.path(); }
    QString supportDir() const { return m_dir.path() + QStringLiteral("/support"); }
    QString documentsDir() const { return m_dir.path() + QStringLiteral("/documents"); }
    QString storeDir() const { return supportDir() + QStringLiteral("/Kelpling"); }
    QString historyFile() const { return storeDir() + QStringLiteral("/activity_history.json"); }
    QString hourlyFile() const { return storeDir() + QStringLiteral("/hourly_activity.json"); }
    QString backupDir() const { return storeDir() + QStringLiteral("/Backups"); }

    ManualTime time;
    std::unique_ptr<UserDefaults> defaults;
    NotificationCenter notifications;
    NotificationCenter workspace;

private:
    QTemporaryDir m_dir;
};

// Discards every log line while alive (benchmarks that log on every iteration).
class QuietLog {
public:
    QuietLog();
    ~QuietLog();
};

// Captures every log line while alive, each checked to go out at its emoji's level and
// under its tag's category.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const QStringList& lines() const { return m_lines; }
    bool contains(const QString& line) const { return m_lines.contains(line); }
    // Lines that start with `prefix`.
    QStringList startingWith(const QString& prefix) const;
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// Where tests leave files worth looking at (screenshots, renders).
QString artifactsDir();

} // namespace kelpling::test
