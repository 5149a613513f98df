// The main routine of every in-process widget test: one QApplication on the off-screen platform,
// with the program's profile settings kept in a folder of the tests' own.
#include "TempDir.h"

#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Widget tests never need a screen; test discovery runs this without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Closing the frame in a test must not end anything.
    QApplication::setQuitOnLastWindowClosed(false);
    const testsupport::TempDir settings;
    const QString folder = QString::fromStdString(settings.path().string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    return RUN_ALL_TESTS();
}
