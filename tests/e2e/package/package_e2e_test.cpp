// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as a user gets it: `cpack -G DEB` from this build makes it, lintian
// finds nothing beyond the documented exceptions, `apt-get install ./kelpling_….deb`
// installs it with its dependencies, the installed program answers --version and draws its
// pet under Xvfb, and `apt-get remove` leaves none of the package's files behind.
#include "support/desktop/ScreenDriver.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

struct Outcome {
    int code = -1;
    QByteArray output;
};

// Each tool runs in a session of its own: when the run around this test ends early and
// signals the test's process group, an apt-get or dpkg in the middle of installing still
// finishes, instead of leaving dpkg's records half-configured for every later apt-get.
Outcome runTool(const QString& program, const QStringList& arguments, int timeoutMs = 300000,
                const QString& workingDirectory = {}) {
    QProcess p;
    p.setChildProcessModifier([] { ::setsid(); });
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    p.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, p.readAll()};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

bool installed(const QString& package) {
    return runTool(QStringLiteral("dpkg-query"),
                   {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Status}"), package})
               .output == "installed";
}

// Lintian tags this package is known to raise, each for a stated reason (also in
// docs/install.md, "Packaging").
const QStringList kLintianExceptions = {
    // A tag for uploads to Debian itself (the first upload closes its ITP bug); this package
    // is distributed by the project.
    QStringLiteral("initial-upload-closes-no-bugs"),
};

class PackageEndToEnd : public DesktopTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "installs a package with apt-get: root only";
        for (const char* tool : {"apt-get", "dpkg-query", "dpkg-shlibdeps"})
            if (findProgram(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        DesktopTest::SetUp();
    }
    void TearDown() override {
        // Never leave the package behind, whatever failed.
        if (m_installedHere && installed(QStringLiteral("kelpling")))
            runTool(QStringLiteral("apt-get"),
                    {QStringLiteral("remove"), QStringLiteral("-y"), QStringLiteral("kelpling")});
    }
    bool m_installedHere = false;
};

} // namespace

TEST_F(PackageEndToEnd, InstallsStartsAndRemovesCleanly) {
    ASSERT_FALSE(installed(QStringLiteral("kelpling")))
        << "a kelpling package is installed already; remove it first";
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const Outcome pack = runTool(QStringLiteral(KELPLING_CPACK),
                                 {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"),
                                  out.path(), QStringLiteral("--config"),
                                  QStringLiteral(KELPLING_BUILD_DIR "/CPackConfig.cmake")},
                                 300000, QStringLiteral(KELPLING_BUILD_DIR));
    ASSERT_EQ(pack.code, 0) << pack.output.constData();
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("kelpling_*.deb")});
    ASSERT_EQ(debs.size(), 1) << pack.output.constData();
    const QString deb = out.path() + u'/' + debs.first();
    EXPECT_TRUE(debs.first().startsWith(QStringLiteral("kelpling_" KELPLING_VERSION "-1_")));

    // Its fields: dependencies computed from the binaries.
    const Outcome fields = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb});
    ASSERT_EQ(fields.code, 0);
    EXPECT_TRUE(fields.output.contains("libqt6widgets6")) << fields.output.constData();
    EXPECT_TRUE(fields.output.contains("Section: utils"));

    if (!findProgram(QStringLiteral("lintian")).isEmpty()) {
        const Outcome lint =
            runTool(QStringLiteral("lintian"),
                    {QStringLiteral("--suppress-tags"), kLintianExceptions.join(u','),
                     QStringLiteral("--fail-on"), QStringLiteral("error,warning"), deb});
        std::printf("package: lintian says:\n%s\n", lint.output.constData());
        EXPECT_EQ(lint.code, 0) << lint.output.constData();
    }

    const Outcome install =
        runTool(QStringLiteral("apt-get"), {QStringLiteral("install"), QStringLiteral("-y"),
                                            QStringLiteral("--no-install-recommends"), deb});
    m_installedHere = true;
    ASSERT_EQ(install.code, 0) << install.output.constData();
    ASSERT_TRUE(installed(QStringLiteral("kelpling")));
    const Outcome list =
        runTool(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("kelpling")});
    QStringList files;
    for (const QByteArray& line : list.output.split('\n')) {
        const QString path = QString::fromUtf8(line.trimmed());
        if (!path.isEmpty() && QFileInfo(path).isFile())
            files << path;
    }
    for (const char* expected :
         {"/usr/bin/kelpling", "/usr/libexec/kelpling-fetch",
          "/usr/share/man/man1/kelpling-fetch.1.gz", "/usr/share/applications/kelpling.desktop",
          "/usr/share/metainfo/app.kelpling.Kelpling.metainfo.xml",
          "/usr/share/icons/hicolor/scalable/apps/kelpling.svg",
          "/usr/share/man/man1/kelpling.1.gz", "/usr/share/doc/kelpling/copyright"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(expected))) << expected;

    // The input service's socket is on: enabled for the boot, nothing running until a
    // client connects.
    const QString wants =
        QStringLiteral("/etc/systemd/system/sockets.target.wants/kelpling-inputd.socket");
    EXPECT_TRUE(QFileInfo(wants).isSymLink());
    EXPECT_TRUE(QFileInfo(wants).exists()) << "the link points at the installed unit";
    if (!findProgram(QStringLiteral("systemctl")).isEmpty()) {
        EXPECT_EQ(runTool(QStringLiteral("systemctl"),
                          {QStringLiteral("is-enabled"), QStringLiteral("kelpling-inputd.socket")})
                      .output.trimmed(),
                  QByteArray("enabled"));
    }

    const Outcome version =
        runTool(QStringLiteral("/usr/bin/kelpling"), {QStringLiteral("--version")});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.output.trimmed(), QByteArray("Kelpling " KELPLING_VERSION));

    // The installed program starts and draws its pet.
    startDisplay(QStringLiteral("package_e2e"));
    if (!IsSkipped() && !HasFatalFailure()) {
        m_screen->moveTo({200, 900});
        ProgramUnderTest running(QStringLiteral("/usr/bin/kelpling"), *m_display);
        QString error;
        ASSERT_TRUE(running.start(&error)) << qPrintable(error);
        EXPECT_TRUE(m_screen->waitForScreen(petIsBlue, QStringLiteral("1_pet")))
            << running.output().constData();
        EXPECT_TRUE(running.stop()) << running.output().constData();
    }

    const Outcome remove =
        runTool(QStringLiteral("apt-get"),
                {QStringLiteral("remove"), QStringLiteral("-y"), QStringLiteral("kelpling")});
    ASSERT_EQ(remove.code, 0) << remove.output.constData();
    EXPECT_FALSE(installed(QStringLiteral("kelpling")));
    for (const QString& file : files)
        EXPECT_FALSE(QFileInfo::exists(file)) << qPrintable(file);
    EXPECT_FALSE(QFileInfo(wants).isSymLink()) << "the socket is no longer enabled";
    // Nothing of it stays in dpkg's records either.
    EXPECT_EQ(
        runTool(QStringLiteral("dpkg"), {QStringLiteral("--purge"), QStringLiteral("kelpling")})
            .code,
        0);
}
