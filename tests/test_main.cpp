// Entry point of every test executable: a Qt application object for the whole run.
#include <QCoreApplication>
#ifdef KELPLING_TEST_WIDGETS
#include <QApplication>
#endif

#include <gtest/gtest.h>

#include <memory>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests draw offscreen unless told otherwise (test discovery runs without CTest's
    // environment, too).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
#ifdef KELPLING_TEST_WIDGETS
    app = std::make_unique<QApplication>(argc, argv);
#else
    app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
