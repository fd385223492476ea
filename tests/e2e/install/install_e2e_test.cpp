// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// `cmake --install` into a temporary prefix: the program, its desktop entry and its icon
// land where a desktop looks for them and nothing else is installed; the installed program
// starts from there and draws its pet (the artwork and the string tables are compiled into
// it); and turning on launch at login from its popover writes an autostart entry that
// starts the installed program.
#include "support/desktop/ScreenDriver.h"
#include "support/TestPlatform.h"

#include "unit/services/LoopbackServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// Every file under `root`, relative to it, sorted.
QStringList filesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The value of `key` in the [Desktop Entry] group of a desktop file.
QString desktopEntryValue(const QString& file, const QString& key) {
    const QStringList lines = QString::fromUtf8(readFile(file)).split(u'\n');
    for (const QString& line : lines)
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    return {};
}

class InstallEndToEnd : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(m_prefix.isValid());
    }

    // `cmake --install` of the component everything is in: the same files as a plain
    // install, and the build folder's install_manifest.txt (which tells a user what to
    // uninstall) is left alone.
    void install() {
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        cmake.start(QStringLiteral(KELPLING_CMAKE),
                    {QStringLiteral("--install"), QStringLiteral(KELPLING_BUILD_DIR),
                     QStringLiteral("--prefix"), prefix(), QStringLiteral("--component"),
                     QStringLiteral("kelpling")});
        ASSERT_TRUE(cmake.waitForFinished(60000));
        ASSERT_EQ(cmake.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAll().constData();
    }

    // The prefix as the installed program sees its own path (symbolic links resolved).
    QString prefix() const { return QFileInfo(m_prefix.path()).canonicalFilePath(); }

    QTemporaryDir m_prefix;
};

} // namespace

TEST_F(InstallEndToEnd, InstalledProgramRunsAndLaunchAtLoginPointsAtIt) {
    install();
    if (HasFatalFailure())
        return;

    // Exactly the program and its data, in the usual places; the input service for Wayland
    // sessions and its units where systemd looks for them under the prefix.
    QStringList expected{QStringLiteral("bin/kelpling"),
                         QStringLiteral("share/applications/kelpling.desktop"),
                         QStringLiteral("share/doc/kelpling/changelog.Debian.gz"),
                         QStringLiteral("share/doc/kelpling/copyright"),
                         QStringLiteral("share/icons/hicolor/scalable/apps/kelpling.svg"),
                         QStringLiteral("share/man/man1/kelpling.1.gz"),
                         QStringLiteral("libexec/kelpling-fetch"),
                         QStringLiteral("share/man/man1/kelpling-fetch.1.gz"),
                         QStringLiteral("share/metainfo/app.kelpling.Kelpling.metainfo.xml")};
#ifdef KELPLING_WITH_INPUTD
    expected << QStringLiteral("share/man/man8/kelpling-inputd.8.gz")
             << QStringLiteral("lib/systemd/system/kelpling-inputd.service")
             << QStringLiteral("lib/systemd/system/kelpling-inputd.socket")
             << QStringLiteral("libexec/kelpling-inputd");
    expected.sort();
    const QString unit = prefix() + QStringLiteral("/lib/systemd/system/kelpling-inputd.service");
    EXPECT_EQ(desktopEntryValue(unit, QStringLiteral("ExecStart")),
              prefix() + QStringLiteral("/libexec/kelpling-inputd"));
    // systemd's own check of both units: any word from it (it warns about unknown keys and
    // bad values and still answers 0) is a failure.
    if (!findProgram(QStringLiteral("systemd-analyze")).isEmpty()) {
        QProcess verify;
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(QStringLiteral("systemd-analyze"),
                     {QStringLiteral("verify"), QStringLiteral("--man=no"),
                      QStringLiteral("--generators=no"), unit,
                      prefix() + QStringLiteral("/lib/systemd/system/kelpling-inputd.socket")});
        ASSERT_TRUE(verify.waitForFinished(60000));
        const QByteArray said = verify.readAll();
        EXPECT_EQ(verify.exitCode(), 0) << said.constData();
        EXPECT_TRUE(said.trimmed().isEmpty()) << said.constData();

        // systemd's exposure score of the service stays "OK" or better (under 2.0).
        QProcess security;
        security.setProcessChannelMode(QProcess::MergedChannels);
        security.start(QStringLiteral("systemd-analyze"),
                       {QStringLiteral("security"), QStringLiteral("--offline=yes"),
                        QStringLiteral("--no-pager"), unit});
        ASSERT_TRUE(security.waitForFinished(60000));
        const QByteArray report = security.readAll();
        const qsizetype at = report.indexOf("Overall exposure level");
        ASSERT_GE(at, 0) << report.constData();
        const QByteArray level = report.mid(report.indexOf(": ", at) + 2).split(' ').value(0);
        std::printf("install: systemd-analyze security: %s\n", level.constData());
        bool ok = false;
        EXPECT_LT(level.toDouble(&ok), 2.0) << report.constData();
        EXPECT_TRUE(ok) << report.constData();
    }
#endif
    EXPECT_EQ(filesUnder(prefix()), expected);
    const QString program = prefix() + QStringLiteral("/bin/kelpling");
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    const QString entry = prefix() + QStringLiteral("/share/applications/kelpling.desktop");
    EXPECT_EQ(readFile(entry).split('\n').value(0), QByteArray("[Desktop Entry]"));
    const struct {
        const char* key;
        const char* value;
    } keys[] = {{"Type", "Application"}, {"Name", "Kelpling"},       {"Exec", "kelpling"},
                {"Icon", "kelpling"},    {"Categories", "Utility;"}, {"Terminal", "false"}};
    for (const auto& k : keys)
        EXPECT_EQ(desktopEntryValue(entry, QString::fromLatin1(k.key)),
                  QString::fromLatin1(k.value))
            << k.key;
    // What software centres read: the desktop entry and the AppStream file, as their own
    // validators see them (no network: the screenshot addresses are not fetched).
    const struct {
        const char* program;
        QStringList arguments;
    } validators[] = {
        {"desktop-file-validate", {entry}},
        {"appstreamcli",
         {QStringLiteral("validate"), QStringLiteral("--no-net"),
          prefix() + QStringLiteral("/share/metainfo/app.kelpling.Kelpling.metainfo.xml")}},
    };
    for (const auto& v : validators) {
        if (findProgram(QString::fromLatin1(v.program)).isEmpty()) {
            std::printf("install: %s is not installed; not run\n", v.program);
            continue;
        }
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(QString::fromLatin1(v.program), v.arguments);
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0) << v.program << ": " << check.readAll().constData();
    }
    EXPECT_EQ(
        readFile(prefix() + QStringLiteral("/share/icons/hicolor/scalable/apps/kelpling.svg")),
        readFile(QStringLiteral(KELPLING_SOURCE_DIR "/resources/images/icons/app-icon.svg")));

    // The installed program starts and draws its pet in the default ocean-blue skin.
    startDisplay(QStringLiteral("install_e2e"));
    if (IsSkipped() || HasFatalFailure())
        return;
    ScreenDriver& screen = *m_screen;
    screen.moveTo({200, 900});
    ProgramUnderTest running(program, *m_display);
    // Its update check goes out through the installed network helper.
    LoopbackServer versions;
    versions.get("/version.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"latest_version":"0.1","download_url":"https://example.org/dl"})",
                        "application/json");
    });
    versions.start();
    {
        QDir().mkpath(QFileInfo(running.settingsFile()).path());
        QSettings settings(running.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("updateEndpoint"),
                          versions.url(QStringLiteral("/version.json")));
    }
    QString error;
    ASSERT_TRUE(running.start(&error)) << qPrintable(error);
    ASSERT_TRUE(screen.waitForScreen(petIsBlue, QStringLiteral("1_pet")))
        << running.output().constData();
    EXPECT_TRUE(waitUntil([&] { return versions.requestCount() > 0; }, kScreenWaitMs))
        << running.output().constData();

    // Launch at login, switched on in the popover: the switch is at the left of the quit
    // button's row.
    screen.moveTo(kPetWindow.center());
    const std::optional<QRect> popover = screen.waitForPopover(QStringLiteral("2_popover"));
    ASSERT_TRUE(popover);
    const auto quit = findQuitButton(screen.screenshot(), *popover);
    ASSERT_TRUE(quit) << "no quit button";
    screen.clickAt({popover->left() + 16 + 8, quit->y()});

    const QString autostart = running.configHome() + QStringLiteral("/autostart/kelpling.desktop");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(autostart); }, kScreenWaitMs))
        << running.output().constData();
    EXPECT_EQ(desktopEntryValue(autostart, QStringLiteral("Exec")), u'"' + program + u'"');
    screen.keep(QStringLiteral("3_launch_at_login_on"));

    // Quit from the popover; the choice is stored.
    screen.clickAt(*quit);
    EXPECT_TRUE(running.waitForExit(kScreenWaitMs)) << running.output().constData();
    QSettings settings(running.settingsFile(), QSettings::IniFormat);
    EXPECT_TRUE(settings.value(QStringLiteral("launchAtLogin")).toBool());
}
