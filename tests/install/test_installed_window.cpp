// The main window started from an installed copy of the programs, which the install test makes
// and copies this program into, beside the desktop program: start-up finds the interface
// languages in the installed data folder and a translated caption appears, and the About box
// finds the licence there.

#include "about/aboutbox.h"
#include "app/appform.h"
#include "desktop/testdesktop.h"
#include "lang/language.h"
#include "platform/process.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

class TestInstalledWindow : public QObject {
    Q_OBJECT

private slots:
    void languageFromTheInstalledData()
    {
        TestDesktop desktop;
        TAppForm form(desktop);
        form.FormCreate();
        QCOMPARE(desktop.events, QStringList());  // start-up went without an error box
        QCOMPARE(LanguagesFolder(), QDir::cleanPath(platform::ExecutableFolder() +
                                                    QStringLiteral("../share/plarion/Languages")));
        QCOMPARE(CurrentLanguage(), QStringLiteral("German"));

        form.Button5->click();  // no source folder chosen: a warning
        QCOMPARE(desktop.events, QStringList{QStringLiteral("message")});
        QCOMPARE(desktop.messages[0].caption, QStringLiteral("WARNUNG"));
    }

    void licenseFromTheInstalledData()
    {
        TestDesktop desktop;
        auto* box = new TAboutBox(desktop, platform::ExecutableFolder());
        box->LicensePrivacyPolicy1->trigger();
        delete box;
        QCOMPARE(desktop.events, QStringList{QStringLiteral("file")});
        QCOMPARE(desktop.files,
                 QStringList{QDir::cleanPath(platform::ExecutableFolder() +
                                             QStringLiteral("../share/plarion/license.txt"))});
    }
};

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitApplication();
    TestInstalledWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_installed_window.moc"
