#include "app/PartwrightApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    CPartwrightApp app;
    app.InitInstance();
    return 0;
}
