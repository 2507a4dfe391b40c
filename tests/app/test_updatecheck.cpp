// The main window's side of the update check, against the local test server: the worker started
// by the timer, the pick-up, the menu item and the important message.

#include "app/appform.h"
#include "app/newversion.h"
#include "core/identity.h"
#include "desktop/modalanswer.h"
#include "desktop/testdesktop.h"
#include "lang/language.h"
#include "online/check.h"
#include "online/digest.h"
#include "online/postform.h"
#include "online/settingsstore.h"
#include "online/tagvalue.h"
#include "online/webhost.h"
#include "testserver.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A reply whose version, 2.0, pickUpRaisesTheNotice expects to be announced, with an empty
// important message so that no box is shown.
const QByteArray NewerAnswer =
    "<version>2.0</version>\r\n<url>https://example.org/get</url>\r\n\r\n\r\n\r\n"
    "<important></important>";

}  // namespace

// One server serves the whole test case, while init gives each test function an empty
// configuration folder and a reset server, so the stored ShowUpdate setting and the recorded
// requests never carry over.
class TestUpdateCheck : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestServer> server;
    std::unique_ptr<QTemporaryDir> config;
    std::unique_ptr<TestDesktop> desktop;
    std::unique_ptr<TAppForm> form;

    void Answer(const QByteArray& body)
    {
        // Only the body is set; the answer's other fields keep their defaults.
        TestServer::Answer answer;
        answer.body = body;
        server->SetAnswer(answer);
    }

    // The settings file of this program under the test's configuration folder.
    SettingsStore Store() const
    {
        // The path must be the same one unsavedToggleKeepsTheMarkAndSaysWhy builds by hand.
        return SettingsStore(config->filePath(QStringLiteral("KESTRIX/Plarion/")) +
                             MD5Hex(QStringLiteral("KESTRIX - Plarion")) + QStringLiteral(".ini"));
    }

    // The main window with its timer quickened, run until its check has been picked up.
    void RunCheck()
    {
        desktop = std::make_unique<TestDesktop>();
        form = std::make_unique<TAppForm>(*desktop);
        form->FormCreate();
        QVERIFY(form->TimerChecker->isActive());
        QCOMPARE(form->TimerChecker->interval(), 1000);
        // The timer's first interval is 1000; shortening it to 10 makes the check start almost at
        // once.
        form->TimerChecker->setInterval(10);
        // The timer is expected to stop once the result has been picked up, so that is what ends
        // the wait.
        QTRY_VERIFY_WITH_TIMEOUT(!form->TimerChecker->isActive(), 20000);
    }

private slots:
    void initTestCase()
    {
        server = std::make_unique<TestServer>();
        // Host and CA file are set once for every test; cleanup restores the CA file, which
        // failedExchangeLeavesTheItemDisabled clears.
        SetServerHostForTesting(server->Host());
        SetCaFileForTesting(server->CaFile());
    }

    void init()
    {
        server->Reset();
        config = std::make_unique<QTemporaryDir>();
        // Points the settings location into this test's own folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
    }

    void cleanup()
    {
        // The form refers to the desktop, so it goes first.
        form.reset();
        desktop.reset();
        SetCaFileForTesting(server->CaFile());
    }

    void cleanupTestCase() { server.reset(); }

    void pickUpRaisesTheNotice()
    {
        Answer(NewerAnswer);
        RunCheck();
        // Exactly one request per check.
        QCOMPARE(server->Requests().size(), 1u);
        QVERIFY(form->UpdateNotifications1->isEnabled());
        QVERIFY(form->UpdateNotifications1->isChecked());
        QVERIFY(form->NewVer);
        QCOMPARE(form->NewVer->Label2->text(),
                 Translate(QStringLiteral("Click to download")) + QStringLiteral(" Plarion 2.0"));
        QTRY_VERIFY(form->NewVer->isVisible());
        // Announcing the new version opens no box on the desktop.
        QVERIFY(desktop->events.isEmpty());
    }

    void noticesSwitchedOff()
    {
        Store().WriteString(QStringLiteral("Settings"), QStringLiteral("ShowUpdate"),
                            QStringLiteral("0"));
        Answer(NewerAnswer);
        RunCheck();
        // With notices switched off, no request is made at all, yet the item stays enabled.
        QVERIFY(server->Requests().empty());
        QVERIFY(form->UpdateNotifications1->isEnabled());
        QVERIFY(!form->UpdateNotifications1->isChecked());
        QVERIFY(!form->NewVer);
    }

    void sameVersionRaisesNoNotice()
    {
        Answer("<version>1.0</version>");
        RunCheck();
        QVERIFY(form->UpdateNotifications1->isEnabled());
        QVERIFY(!form->NewVer);
    }

    void failedExchangeLeavesTheItemDisabled()
    {
        // An empty CA file makes the connection fail before any request reaches the server.
        SetCaFileForTesting(QString());  // the server's certificate is refused
        Answer(NewerAnswer);
        RunCheck();
        QVERIFY(server->Requests().empty());
        QVERIFY(!form->UpdateNotifications1->isEnabled());
        // A failed exchange disables the item but leaves its mark as stored.
        QVERIFY(form->UpdateNotifications1->isChecked());
        QVERIFY(!form->NewVer);
    }

    void menuItemTogglesTheSetting()
    {
        Answer("<version>1.0</version>");
        RunCheck();
        const auto stored = [this] {
            return Store().ReadString(QStringLiteral("Settings"), QStringLiteral("ShowUpdate"),
                                      QString());
        };
        // Each trigger flips the mark and stores "0" or "1" to match.
        form->UpdateNotifications1->trigger();
        QVERIFY(!form->UpdateNotifications1->isChecked());
        QCOMPARE(stored(), QStringLiteral("0"));
        form->UpdateNotifications1->trigger();
        QVERIFY(form->UpdateNotifications1->isChecked());
        QCOMPARE(stored(), QStringLiteral("1"));
        QVERIFY(desktop->events.isEmpty());
    }

    void unsavedToggleKeepsTheMarkAndSaysWhy()
    {
        Answer("<version>1.0</version>");
        RunCheck();
        const QString file = config->filePath(QStringLiteral("KESTRIX/Plarion/")) +
                             MD5Hex(QStringLiteral("KESTRIX - Plarion")) + QStringLiteral(".ini");
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file));  // a folder in the file's place: it cannot be written
        // The write fails, so the mark is kept and the reason is shown as an error.
        form->UpdateNotifications1->trigger();
        QVERIFY(form->UpdateNotifications1->isChecked());
        QCOMPARE(desktop->events, QStringList{QStringLiteral("message")});
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Error);
    }

    // A message of any length from the server shows in a box that fits on the screen, its OK
    // button included.
    void longMessageFitsTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        // The rows cover text with no break chances, huge line counts, long paragraphs and several
        // Unicode separator, space and wide-character cases.
        QTest::newRow("one long word") << QString(1 << 20, u'x');
        QTest::newRow("many lines") << QStringLiteral("line\r\n").repeated(100000);
        QTest::newRow("long paragraph") << QStringLiteral("word ").repeated(200000);
        QTest::newRow("line separators") << QString(199, QChar(0x2028)).prepend(u'a');
        QTest::newRow("paragraph separators") << QStringLiteral("p\u2029").repeated(199);
        QTest::newRow("vertical tabs and NELs") << QStringLiteral("v\vn\u0085").repeated(100);
        QTest::newRow("tabs") << QStringLiteral("t\t\t\t\t\t\t\t\t").repeated(1000);
        QTest::newRow("no-break spaces") << QStringLiteral("w\u00A0").repeated(1000);
        QTest::newRow("ideographs") << QString(2000, QChar(0x6F22));
        QTest::newRow("widest letters") << QStringLiteral("\uFDFD \uA9C1").repeated(500);
    }

    void longMessageFitsTheScreen()
    {
        QFETCH(QString, text);
        QtDesktop real;
        QRect box;
        QRect ok;
        // The handler records the box's frame and OK button in global coordinates, then presses
        // Return to close it.
        const WhenModal<QMessageBox> answer([&](QMessageBox* shown) {
            box = shown->frameGeometry();
            QAbstractButton* button = shown->button(QMessageBox::Ok);
            ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            QTest::keyClick(shown, Qt::Key_Return);
        });
        // The real desktop is used here, so an actual QMessageBox is shown and measured.
        real.ShowMessage(nullptr, QStringLiteral("IMPORTANT"), ShownServerText(text),
                         BoxIcon::Warning);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // On failure, the box's size is printed.
        QVERIFY2(screen.contains(box),
                 qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
        QVERIFY(screen.contains(ok));
    }

    // The window may go before the worker shows the server's message: then nothing is shown and
    // the worker ends all the same, letting go of everything.
    void windowGoneBeforeTheMessageShows()
    {
        Answer("<version>1.0</version>\n\n\n\n\n<important>Gone</important>");
        desktop = std::make_unique<TestDesktop>();
        form = std::make_unique<TAppForm>(*desktop);
        form->FormCreate();
        // The tick is called directly, with no wait for the timer.
        form->TimerCheckerTimer();  // the first tick starts the worker
        // The window is destroyed while the worker is still busy.
        form.reset();
        // TChecker::Running turning false shows the worker ended without the window.
        QTRY_VERIFY_WITH_TIMEOUT(!TChecker::Running(), 20000);
        QVERIFY(desktop->events.isEmpty());
    }

    void importantMessageIsShownBeforeThePickUp()
    {
        Answer("<version>1.0</version>\n\n\n\n\n<important> Server moves on Monday </important>");
        RunCheck();
        QCOMPARE(desktop->events, QStringList{QStringLiteral("message")});
        QCOMPARE(desktop->messages[0].caption, Translate(QStringLiteral("IMPORTANT")));
        // The message text keeps its surrounding spaces exactly as the server sent them.
        QCOMPARE(desktop->messages[0].text, QStringLiteral(" Server moves on Monday "));
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Warning);
        QVERIFY(form->UpdateNotifications1->isEnabled());
    }
};

int main(int argc, char* argv[])
{
    // Set before QApplication, as in the other test file, so that the offscreen platform is
    // chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitApplication();
    TestUpdateCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_updatecheck.moc"
