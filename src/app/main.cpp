#include "app/appform.h"
#include "desktop/desktop.h"
#include "online/check.h"

#include <QApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[])
{
    int status = 0;
    {
        // The program reads no command line: Qt gets the program name alone.
        int qtArgc = 1;
        QApplication application(qtArgc, argv);
        InitApplication();
        QtDesktop desktop;
        TAppForm form(desktop);
        form.FormCreate();
        form.show();
        status = application.exec();
    }
    // An update check still under way must not meet what exit() destroys (see TChecker): the
    // program ends here without it. Everything of the program's own is closed by now.
    if (TChecker::Running()) {
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
