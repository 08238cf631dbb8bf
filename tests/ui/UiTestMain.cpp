/*
 * Runs the GoogleTest tests inside one QApplication that needs no display.
 */
#include "platform/qt/DialogTemplate.h"
#include "platform/qt/Shell.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // Qt picks its platform while constructing QApplication, so set this first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(MakerText("name")));
    InstallQtPlatform();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
