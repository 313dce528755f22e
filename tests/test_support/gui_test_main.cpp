#include <gtest/gtest.h>

#include <QGuiApplication>

// The rendering engine's tests need a QGuiApplication for fonts and screens, and nothing of
// widgets, which the engine does without. They draw offscreen unless told otherwise.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
