#include <gtest/gtest.h>

#include <QApplication>

// Widget tests need one QApplication for the whole run. They draw offscreen unless told
// otherwise, also when CTest lists them while building.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
