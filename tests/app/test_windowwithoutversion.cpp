// A main window made in a program without version information (this test program carries none):
// start-up reports it and leaves the rest undone.

#include "app/appform.h"
#include "core/identity.h"
#include "desktop/testdesktop.h"
#include "localonline.h"

#include <QPushButton>
#include <QTest>

class TestWindowWithoutVersion : public QObject {
    Q_OBJECT

private slots:
    // The identity is still unset.
    void windowWithoutVersionInformation()
    {
        TestDesktop desktop;
        TAppForm form(desktop);
        QVERIFY(desktop.events.isEmpty());  // making the window does none of the start-up work
        form.FormCreate();
        QCOMPARE(desktop.events, QStringList{QStringLiteral("message")});
        const TestDesktop::Message& box = desktop.messages[0];
        QCOMPARE(box.caption, QStringLiteral("Plarion"));
        QCOMPARE(box.icon, BoxIcon::Error);
        QVERIFY2(box.text.startsWith(QStringLiteral("System Error.  Code: ")),
                 qPrintable(box.text));
        QVERIFY(box.text.endsWith(u'.'));
        // Shown empty: the system would show the program's name for a title of no characters.
        QCOMPARE(form.windowTitle(), QStringLiteral(" "));
        QCOMPARE(AppTitle(), QString());
        QCOMPARE(DataFolder(), QString());
        QVERIFY(form.Button5->isEnabled());
    }
};

int main(int argc, char* argv[])
{
    return RunMainWindowTest<TestWindowWithoutVersion>(argc, argv);
}

#include "test_windowwithoutversion.moc"
