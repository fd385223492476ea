// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of every test executable: a Qt application object for the whole run.
#include <QCoreApplication>
#ifdef KELPLING_TEST_WIDGETS
#include <QApplication>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The same tests in another language: its texts (LANGUAGE) and its formats (LANG).
    if (const QByteArray locale = qgetenv("KELPLING_TEST_LOCALE"); !locale.isEmpty()) {
        qputenv("LANGUAGE", locale);
        qputenv("LANG", locale + ".UTF-8");
    }
    // Tests draw offscreen unless told otherwise (test discovery runs without CTest's
    // environment, too).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt makes a runtime folder in TMPDIR when the session has none; one of the run's own,
    // removed at its end, leaves nothing behind.
    std::string runtime;
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelpling-test-runtime-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            runtime = pattern;
            qputenv("XDG_RUNTIME_DIR", runtime.c_str());
        }
    }
    std::unique_ptr<QCoreApplication> app;
#ifdef KELPLING_TEST_WIDGETS
    app = std::make_unique<QApplication>(argc, argv);
#else
    app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    const int status = RUN_ALL_TESTS();
    app.reset();
    if (!runtime.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return status;
}
