// The update notice on the offscreen platform, with a desktop that records the opened pages.

#include "app/appform.h"
#include "app/newversion.h"
#include "desktop/testdesktop.h"
#include "desktop/windowdrag.h"
#include "lang/language.h"
#include "online/webhost.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The address that each notice opens unless a test passes another.
const QString Download = QStringLiteral("https://www.example.org/plarion/download?v=2.1");

}  // namespace

// init gives every test a fresh recording desktop and a shown, active 200 by 100 main window. Each
// notice is a child of that window, so cleanup deletes it along with the window.
class TestNewVersion : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> main;
    std::unique_ptr<TestDesktop> desktop;
    // Points into `main`'s children. It dangles after cleanup and is set again by MakeNotice.
    TNewVer* notice = nullptr;  // owned by `main`

    void MakeNotice(const QString& address = Download)
    {
        // The notice is given the desktop by reference, and the main window is its parent.
        notice = new TNewVer(*desktop, QStringLiteral("Plarion"), QStringLiteral("2.1"), address,
                             main.get());
    }

    void MakeVisibleNotice(const QString& address = Download)
    {
        MakeNotice(address);
        QTRY_VERIFY(notice->isVisible());
        // The size check waits until the notice's opening has finished.
        QTRY_COMPARE(notice->size(), QSize(320, 68));  // the opening has ended
        // Once opened, the panel is back at the notice's origin.
        QCOMPARE(notice->Panel1->pos(), QPoint(0, 0));
    }

    // A press, moves and a release as the window system sends them while the button is held.
    void Drag(QWidget* widget, Qt::MouseButton button, QPoint from, QPoint by)
    {
        QTest::mousePress(widget, button, {}, from);
        // The move reports no button of its own but the held button among the pressed buttons, as
        // the window system does during a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + by),
                         QPointF(widget->mapToGlobal(from + by)), Qt::NoButton, button, {});
        // sendEvent delivers the move at once, before the release that follows.
        QApplication::sendEvent(widget, &move);
        QTest::mouseRelease(widget, button, {}, from + by);
    }

private slots:
    void init()
    {
        desktop = std::make_unique<TestDesktop>();
        main = std::make_unique<QWidget>();
        main->resize(200, 100);
        main->show();
        // The main window is made active so that opensWithoutTakingTheFocus can check it stays
        // active.
        QApplication::setActiveWindow(main.get());
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
    }

    void cleanup()
    {
        // The window, and with it the notice, is destroyed before the desktop the notice refers
        // to.
        main.reset();
        desktop.reset();
    }

    void designAndPlace()
    {
        MakeNotice();
        // Right after construction the notice is still hidden; it shows itself later.
        QVERIFY(!notice->isVisible());
        QCOMPARE(notice->size(), QSize(320, 68));
        const Qt::WindowFlags flags = notice->windowFlags();
        QVERIFY(flags & Qt::FramelessWindowHint);
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Top right of the primary screen with a 5 pixel margin. On a 1920 pixel wide screen
        // starting at 0, right() is 1919, so x = 1920 - 320 - 5 = 1595.
        QCOMPARE(notice->pos(), QPoint(screen.right() + 1 - 320 - 5, screen.top() + 5));
        QCOMPARE(notice->Label1->text(), Translate(QStringLiteral("UPDATE AVAILABLE")));
        QCOMPARE(notice->Label2->text(),
                 Translate(QStringLiteral("Click to download")) + QStringLiteral(" Plarion 2.1"));
        QVERIFY(notice->Label1->font().bold());
        QVERIFY(notice->Label2->font().underline());
        QVERIFY(notice->Label2->wordWrap());
        QCOMPARE(notice->Button1->size(), QSize(22, 22));
        QVERIFY(!notice->Button1->icon().isNull());
        QCOMPARE(notice->TimerStart->interval(), 1);
        QCOMPARE(notice->TimerClose->interval(), 1000);
        QCOMPARE(notice->TimerLink->interval(), 100);
        // The countdown starts at 11 ticks of TimerClose.
        QCOMPARE(notice->NoticeTicksLeft, 11);
    }

    void opensWithoutTakingTheFocus()
    {
        MakeVisibleNotice();
        // TimerStart has stopped once the notice is shown.
        QVERIFY(!notice->TimerStart->isActive());
        // Showing the notice did not take activation from the main window.
        QCOMPARE(QApplication::activeWindow(), main.get());
    }

    void closesAfterItsCountdown()
    {
        MakeVisibleNotice();
        // With a 5 ms interval, the 11 ticks run out quickly.
        notice->TimerClose->setInterval(5);
        QTRY_VERIFY(!notice->isVisible());
        QCOMPARE(notice->NoticeTicksLeft, 0);
        QVERIFY(!notice->TimerClose->isActive());
        // Closing by countdown opens no page.
        QVERIFY(desktop->urls.isEmpty());
    }

    void closedEarlyItStaysClosed()
    {
        MakeVisibleNotice();
        // The close button hides the notice at once.
        QTest::mouseClick(notice->Button1, Qt::LeftButton);
        QVERIFY(!notice->isVisible());
        notice->TimerClose->setInterval(5);
        // TimerClose still stops after an early close.
        QTRY_VERIFY(!notice->TimerClose->isActive());
        QTest::qWait(150);  // the closing animation has run on the hidden window
        QVERIFY(!notice->isVisible());
    }

    void linkOpensTheDownloadAddressAndCloses()
    {
        MakeVisibleNotice();
        QTest::mouseClick(notice->Label2, Qt::LeftButton);
        // A left click opens the address exactly once and hides the notice.
        QCOMPARE(desktop->urls, QStringList{Download});
        QVERIFY(!notice->isVisible());
    }

    void rightClickOnTheLinkOpensNothing()
    {
        MakeVisibleNotice();
        // A right click on the link neither opens a page nor hides the notice.
        QTest::mouseClick(notice->Label2, Qt::RightButton);
        QVERIFY(desktop->urls.isEmpty());
        QVERIFY(notice->isVisible());
    }

    void unsafeAddressOpensTheHomePage()
    {
        MakeVisibleNotice(QStringLiteral("file:///etc/passwd"));
        QTest::mouseClick(notice->Label2, Qt::LeftButton);
        QCOMPARE(desktop->urls, QStringList{QStringLiteral("https://") + ServerHost()});
    }

    void noticeAddress_data()
    {
        const QString home = QStringLiteral("https://") + ServerHost();
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << Download << Download;
        // An https address is kept as it is, including a scheme in capitals.
        QTest::newRow("scheme in capitals")
            << QStringLiteral("HTTPS://example.org/") << QStringLiteral("HTTPS://example.org/");
        // An http address is opened over https, with its path, query and fragment kept.
        QTest::newRow("http, taken over https") << QStringLiteral("http://example.org/get?v=2#x")
                                                << QStringLiteral("https://example.org/get?v=2#x");
        // Port 80 is dropped in the rewrite, while another port is kept.
        QTest::newRow("http on port 80") << QStringLiteral("http://example.org:80/get")
                                         << QStringLiteral("https://example.org/get");
        QTest::newRow("http on another port") << QStringLiteral("http://example.org:8080/get")
                                              << QStringLiteral("https://example.org:8080/get");
        QTest::newRow("empty") << QString() << home;
        QTest::newRow("file") << QStringLiteral("file:///usr/bin/xterm") << home;
        QTest::newRow("local path") << QStringLiteral("/usr/bin/xterm") << home;
        QTest::newRow("relative") << QStringLiteral("download/plarion") << home;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << home;
        QTest::newRow("custom scheme") << QStringLiteral("steam://run/1") << home;
        // An http address with no host falls back to the home page, as all other schemes and plain
        // paths do.
        QTest::newRow("http without host") << QStringLiteral("http:/etc/passwd") << home;
    }

    void noticeAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        // NoticeAddress is checked on its own, with no notice window.
        QCOMPARE(NoticeAddress(address), opened);
    }

    void dragsByItsSurfaces_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        // The left and middle buttons drag the notice by its icon; the right, back and forward
        // buttons do not.
        QTest::newRow("icon, left") << QStringLiteral("Image1") << int(Qt::LeftButton) << true;
        QTest::newRow("icon, middle") << QStringLiteral("Image1") << int(Qt::MiddleButton) << true;
        QTest::newRow("icon, right") << QStringLiteral("Image1") << int(Qt::RightButton) << false;
        QTest::newRow("icon, back") << QStringLiteral("Image1") << int(Qt::BackButton) << false;
        QTest::newRow("icon, forward")
            << QStringLiteral("Image1") << int(Qt::ForwardButton) << false;
        QTest::newRow("caption") << QStringLiteral("Label1") << int(Qt::LeftButton) << true;
        QTest::newRow("panel") << QStringLiteral("Panel1") << int(Qt::LeftButton) << true;
        QTest::newRow("close panel") << QStringLiteral("Panel3") << int(Qt::LeftButton) << true;
        // The link, its area and the close button never move the notice.
        QTest::newRow("link") << QStringLiteral("Label2") << int(Qt::LeftButton) << false;
        QTest::newRow("link area") << QStringLiteral("Panel2") << int(Qt::LeftButton) << false;
        QTest::newRow("close button") << QStringLiteral("Button1") << int(Qt::LeftButton) << false;
    }

    void dragsByItsSurfaces()
    {
        QFETCH(QString, surface);
        QFETCH(int, button);
        QFETCH(bool, moves);
        MakeVisibleNotice();
        auto* widget = notice->findChild<QWidget*>(surface);
        QVERIFY(widget);
        const QPoint start = notice->pos();
        // A point of the surface that no child covers.
        const QPoint from = surface == u"Panel1"   ? QPoint(2, 2)
                            : surface == u"Panel3" ? QPoint(11, 40)
                            : surface == u"Panel2" ? QPoint(1, 65)
                                                   : QPoint(5, 5);
        // Confirms that the chosen point hits the surface itself and not one of its children.
        QCOMPARE(widget->childAt(from), nullptr);
        Drag(widget, Qt::MouseButton(button), from, QPoint(30, 20));
        // A drag moves the notice by exactly the 30, 20 offset, or leaves it where it was.
        QCOMPARE(notice->pos(), moves ? start + QPoint(30, 20) : start);
        // After the release, no drag is left in progress.
        QVERIFY(!notice->drag->dragging());
    }

    void linkColourFollowsThePointer()
    {
        MakeVisibleNotice();
        QCursor::setPos(notice->Label2->mapToGlobal(notice->Label2->rect().center()));
        // The link takes the highlight colour while the pointer is over it.
        QTRY_COMPARE(notice->Label2->palette().color(QPalette::WindowText),
                     QApplication::palette().color(QPalette::Highlight));
        QCursor::setPos(notice->mapToGlobal(QPoint(-50, -50)));
        // Once the pointer leaves the notice, the link returns to the window text colour.
        QTRY_COMPARE(notice->Label2->palette().color(QPalette::WindowText),
                     QApplication::palette().color(QPalette::WindowText));
    }
};

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Called after QApplication exists and before any test runs.
    InitApplication();
    TestNewVersion test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_newversion.moc"
