#include "app/appform.h"
#include "desktop/desktop.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The program reads no command line: Qt gets the program name alone.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    InitApplication();
    QtDesktop desktop;
    TAppForm form(desktop);
    form.FormCreate();
    form.show();
    return application.exec();
}
