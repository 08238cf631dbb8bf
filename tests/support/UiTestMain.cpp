#include "platform/qt/Application.h"
#include "platform/qt/DialogTemplate.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Whatever the toolkit would keep for the user would land here, where a test can see it.
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const std::unique_ptr<QApplication> application = MakeApplication(argv[0]);
    QApplication::setApplicationName(QString::fromStdString(MakerText("name")));
    InstallQtPlatform();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
