// `cmake --install` into a temporary prefix: the program, its desktop entry and its icon
// land where a desktop looks for them and nothing else is installed; the installed program
// starts from there and draws its pet (the artwork and the string tables are compiled into
// it); and turning on launch at login from its popover writes an autostart entry that
// starts the installed program.
#include "support/TestPlatform.h"
#include "support/XvfbDisplay.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace kelpling;
using namespace kelpling::test;

namespace {

constexpr int kWait = 20000; // ms; generous for a loaded machine, never a measured time
constexpr QSize kScreen(1280, 1024);
// The pet's window sits 20 inside the top-right corner of a screen without panels.
const QRect kPet(kScreen.width() - 100, 20, 80, 80);

QColor meanColor(const QImage& image, const QRect& r) {
    qint64 red = 0, green = 0, blue = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++n) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p), green += qGreen(p), blue += qBlue(p);
        }
    return n ? QColor(int(red / n), int(green / n), int(blue / n)) : QColor();
}

// The popover: the light area left of the pet.
std::optional<QRect> findPopover(const QImage& image) {
    QRect box;
    for (int y = 0; y < 400; ++y)
        for (int x = kPet.left() - 300; x < kPet.left(); ++x)
            if (QColor(image.pixel(x, y)).lightness() > 200)
                box |= QRect(x, y, 1, 1);
    if (box.width() < 150 || box.height() < 150)
        return std::nullopt;
    return box;
}

// The centre of the pixels close to `color` inside `area`.
std::optional<QPoint> findColor(const QImage& image, const QRect& area, QColor color) {
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40)
                sx += x, sy += y, ++n;
        }
    if (n < 4)
        return std::nullopt;
    return QPoint(int(sx / n), int(sy / n));
}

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

class InstallEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (findProgram(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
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

    void xdotool(const QStringList& arguments) {
        ASSERT_EQ(m_display->run(QStringLiteral("xdotool"), arguments), 0)
            << qPrintable(arguments.join(' '));
    }
    void moveTo(QPoint p) {
        xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }

    QImage screenshot() {
        const QString file = artifactsDir() + QStringLiteral("/install_e2e_last.png");
        if (m_display->run(QStringLiteral(X11SHOT_BINARY), {file}) != 0)
            return {};
        return QImage(file);
    }
    bool waitForScreen(const std::function<bool(const QImage&)>& ready, const QString& name) {
        QImage last;
        const bool ok = waitUntil(
            [&] {
                last = screenshot();
                return !last.isNull() && ready(last);
            },
            kWait);
        last.save(artifactsDir() + QStringLiteral("/install_e2e_") + name + QStringLiteral(".png"));
        return ok;
    }

    // The prefix as the installed program sees its own path (symbolic links resolved).
    QString prefix() const { return QFileInfo(m_prefix.path()).canonicalFilePath(); }

    QTemporaryDir m_prefix;
    std::unique_ptr<XvfbDisplay> m_display;
};

} // namespace

TEST_F(InstallEndToEnd, InstalledProgramRunsAndLaunchAtLoginPointsAtIt) {
    install();
    if (HasFatalFailure())
        return;

    // Exactly the program and its data, in the usual places.
    EXPECT_EQ(filesUnder(prefix()),
              (QStringList{QStringLiteral("bin/kelpling"),
                           QStringLiteral("share/applications/kelpling.desktop"),
                           QStringLiteral("share/icons/hicolor/scalable/apps/kelpling.svg")}));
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
    EXPECT_EQ(
        readFile(prefix() + QStringLiteral("/share/icons/hicolor/scalable/apps/kelpling.svg")),
        readFile(QStringLiteral(KELPLING_SOURCE_DIR "/resources/images/icons/app-icon.svg")));

    // The installed program starts and draws its pet in the default ocean-blue skin.
    m_display = std::make_unique<XvfbDisplay>(kScreen);
    if (!m_display->isRunning())
        GTEST_SKIP() << qPrintable(m_display->error());
    moveTo({200, 900});
    ProgramUnderTest running(program, *m_display);
    QString error;
    ASSERT_TRUE(running.start(&error)) << qPrintable(error);
    ASSERT_TRUE(waitForScreen(
        [](const QImage& s) {
            const QColor c = meanColor(s, kPet.adjusted(25, 25, -25, -25));
            return c.blue() > c.red() + 40;
        },
        QStringLiteral("1_pet")))
        << running.output().constData();

    // Launch at login, switched on in the popover: the switch is at the left of the quit
    // button's row.
    moveTo(kPet.center());
    std::optional<QRect> popover;
    ASSERT_TRUE(
        waitForScreen([&](const QImage& s) { return (popover = findPopover(s)).has_value(); },
                      QStringLiteral("2_popover")));
    const QImage shot = screenshot();
    const auto quit = findColor(shot, *popover, QColor(0xEB, 0x4D, 0x47));
    ASSERT_TRUE(quit) << "no quit button";
    moveTo({popover->left() + 16 + 8, quit->y()});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});

    const QString autostart = running.configHome() + QStringLiteral("/autostart/kelpling.desktop");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(autostart); }, kWait))
        << running.output().constData();
    EXPECT_EQ(desktopEntryValue(autostart, QStringLiteral("Exec")), u'"' + program + u'"');
    waitForScreen([](const QImage&) { return true; }, QStringLiteral("3_launch_at_login_on"));

    // Quit from the popover; the choice is stored.
    moveTo(*quit);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(running.waitForExit(kWait)) << running.output().constData();
    QSettings settings(running.settingsFile(), QSettings::IniFormat);
    EXPECT_TRUE(settings.value(QStringLiteral("launchAtLogin")).toBool());
}
