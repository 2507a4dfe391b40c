// Input during a long task: the busy window takes none, while a message box that shows meanwhile
// (the server's important message, say) is served as ever and closes with Return, whether the
// task ends before or after the box. On the offscreen platform, with a real local server.

#include "app/feedbackform.h"
#include "core/identity.h"
#include "desktop/inputblocker.h"
#include "desktop/modalanswer.h"
#include "desktop/testdesktop.h"
#include "lang/language.h"
#include "online/postform.h"
#include "online/webhost.h"
#include "testserver.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Shows the important box over `parent` as the program does, answers it with Return, and tells
// whether Return closed it. `beforeReturn` runs while the box is open.
bool ReturnClosesABox(QWidget* parent, const std::function<void()>& beforeReturn)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("IMPORTANT"), QStringLiteral("Update!"),
                    QMessageBox::Ok, parent);
    bool closedByReturn = false;
    const WhenModal<QMessageBox> answer([&](QMessageBox* shown) {
        beforeReturn();
        QTest::keyClick(shown, Qt::Key_Return);
        closedByReturn = !shown->isVisible();
        if (!closedByReturn)
            shown->reject();  // the test goes on, and fails
    });
    box.exec();
    return closedByReturn;
}

}  // namespace

class TestBusyInput : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestServer> server;
    TestDesktop desktop;
    QTemporaryDir noLanguage;

private slots:
    void initTestCase()
    {
        PublishIdentity({QStringLiteral("KESTRIX"),
                         QStringLiteral("Plarion"),
                         QStringLiteral("KESTRIX - Plarion"),
                         QStringLiteral("1.0"),
                         {},
                         {}});
        LoadLanguageFrom(noLanguage.path() + u'/', 0, QString());
        server = std::make_unique<TestServer>();
        SetServerHostForTesting(server->Host());
        SetCaFileForTesting(server->CaFile());
    }

    void cleanupTestCase() { server.reset(); }

    void init()
    {
        desktop = TestDesktop();
        server->Reset();
    }

    // The window of a long task (the main window during a split) takes no clicks or keys, a box
    // over it does; the window takes input again once the task has ended.
    void boxOverABusyWindow_data()
    {
        QTest::addColumn<bool>("endsWhileTheBoxIsOpen");
        QTest::newRow("task ends after the box") << false;
        QTest::newRow("task ends while the box is open") << true;
    }

    void boxOverABusyWindow()
    {
        QFETCH(bool, endsWhileTheBoxIsOpen);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit(&window);
        auto* button = new QPushButton(QStringLiteral("Split"), &window);
        layout->addWidget(field);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });

        auto blocker = std::make_unique<InputBlocker>(&window);
        QTest::keyClicks(field, QStringLiteral("abc"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(field->text(), QString());
        QCOMPARE(clicks, 0);

        QVERIFY(ReturnClosesABox(&window, [&] {
            if (endsWhileTheBoxIsOpen)
                blocker.reset();
        }));
        blocker.reset();
        QTest::keyClicks(field, QStringLiteral("x"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(field->text(), QStringLiteral("x"));
        QCOMPARE(clicks, 1);
    }

    // The box arriving during a feedback post closes with Return; the post's outcome box shows
    // when the post ends, and the dialog closes after both.
    void boxDuringAFeedbackPost_data()
    {
        QTest::addColumn<bool>("endsWhileTheBoxIsOpen");
        QTest::newRow("post ends after the box") << false;
        QTest::newRow("post ends while the box is open") << true;
    }

    void boxDuringAFeedbackPost()
    {
        QFETCH(bool, endsWhileTheBoxIsOpen);
        TestServer::Answer slow;
        slow.body = "OK";
        slow.delayMs = endsWhileTheBoxIsOpen ? 100 : 1500;
        server->SetAnswer(slow);
        QPointer<TFeedbackForm> form = new TFeedbackForm(desktop);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->Memo1->setPlainText(QStringLiteral("text"));
        bool closedByReturn = false;
        bool shown = false;
        QTimer::singleShot(50, form, [&] {
            shown = true;
            closedByReturn = ReturnClosesABox(form, [&] {
                // The post's answer comes while the box is open.
                if (endsWhileTheBoxIsOpen)
                    QTest::qWait(800);
            });
        });
        form->BitBtn1Click();
        QTRY_VERIFY(shown);
        QTRY_COMPARE(desktop.events, QStringList{QStringLiteral("message")});
        QTRY_VERIFY(form.isNull());
        QVERIFY(closedByReturn);
        QCOMPARE(desktop.messages[0].caption, QStringLiteral("Success"));
    }
};

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestBusyInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_busyinput.moc"
