#include "TempDir.h"

#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    // Closing the frame in a test must not end anything.
    QApplication::setQuitOnLastWindowClosed(false);
    // The profile settings of the tests stay in a folder of their own.
    const testsupport::TempDir settings;
    const QString folder = QString::fromStdString(settings.path().string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    return RUN_ALL_TESTS();
}
