// The About box on the offscreen platform, with a desktop that records opened pages, files and
// message boxes: its design, captions, links, licence, the Info menu's rule, dragging, closing,
// the logo and the running rain.

#include "about/aboutbox.h"
#include "about/menubelow.h"
#include "core/identity.h"
#include "desktop/testdesktop.h"
#include "desktop/windowdrag.h"
#include "lang/language.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The link's text and every expected address are built from this build-time host, so the tests
// follow whatever host the build sets.
const QString Host = QStringLiteral(PLARION_WEB_HOST);

// A failed QVERIFY here records the failure and returns only from this helper, so the calling test
// carries on with a missing file.
void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Loads a language whose file translates the box's texts, from a program folder in `temp`.
void LoadTestLanguage(const QTemporaryDir& temp)
{
    const QString languages = temp.filePath(QStringLiteral("Languages"));
    QVERIFY(QDir().mkpath(languages));
    // Each line maps an English key in braces to its translation, and "%s" takes the product, so
    // the title becomes "Plarion: Info".
    WriteFile(languages + QStringLiteral("/Test.lang.txt"),
              "{About %s}%s: Info\n{OK}Gut\n{Info}Mehr\n{Acknowledgements...}Dank...\n"
              "{How to uninstall...}Entfernen...\n{License...}Lizenz...\n{License}Lizenz\n"
              "{File not found!}Datei fehlt!\n");
    LoadLanguageFrom(temp.path() + u'/', 0, QStringLiteral("Test.lang.txt"));
}

}  // namespace

// Each test opens its own box through Open. init clears the desktop's records and the language
// before each test, and cleanup deletes whatever box is left. The QPointer becomes null once the
// box frees itself, which the closing tests rely on.
class TestAboutBox : public QObject {
    Q_OBJECT

private:
    TestDesktop desktop;
    // This folder stays empty, so the box finds no license.txt unless a test writes one.
    QTemporaryDir programFolder;
    QPointer<TAboutBox> box;

    QString ProgramFolder() const { return programFolder.path() + u'/'; }

    void Open()
    {
        // The box has no parent, so only cleanup or the box itself frees it.
        box = new TAboutBox(desktop, ProgramFolder());
        box->show();
        // Waiting for the window to be exposed makes the geometry, the timers and grab() work on a
        // window that is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(box));
    }

    // Runs `action` from the event loop of the menu's next opening, then closes the menu.
    void WhileMenuOpen(std::function<void()> action)
    {
        // A menu runs its own event loop while it is open. The zero-delay timer queued from
        // aboutToShow therefore runs inside that loop, with the menu on screen, and then closes it
        // so that the click returns. The single-shot connection means each call arms exactly one
        // opening.
        QMenu* menu = box->PopupMenu1;
        connect(
            menu, &QMenu::aboutToShow, this,
            [menu, action] {
                QTimer::singleShot(0, menu, [menu, action] {
                    action();
                    menu->close();
                });
            },
            Qt::SingleShotConnection);
    }

private slots:
    void initTestCase()
    {
        // A known flat icon lets designAndEnglishCaptions compare Image1 pixel by pixel.
        QPixmap icon(32, 32);
        icon.fill(Qt::darkCyan);
        QApplication::setWindowIcon(icon);
        // One identity serves every test: company, product, title and version, and the last two
        // fields stay empty.
        PublishIdentity({QStringLiteral("KESTRIX"),
                         QStringLiteral("Plarion"),
                         QStringLiteral("KESTRIX - Plarion"),
                         QStringLiteral("1.0"),
                         {},
                         {}});
    }

    void init()
    {
        // A fresh TestDesktop makes events, urls, files and messages start empty in each test.
        desktop = TestDesktop();
        LoadLanguageFrom(ProgramFolder(), 0, QString());  // no language: the English keys
    }

    // Deleting a QPointer that is already null is a no-op, so a box that freed itself is never
    // deleted twice.
    void cleanup() { delete box; }

    void designAndEnglishCaptions()
    {
        Open();
        QCOMPARE(box->windowTitle(), QStringLiteral("About Plarion"));
        QCOMPARE(box->size(), QSize(446, 374));
        // Equal minimum and maximum sizes mean the box cannot be resized.
        QCOMPARE(box->minimumSize(), box->maximumSize());
        QCOMPARE(box->windowType(), Qt::Tool);
        QVERIFY(
            !(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(box->Panel1->geometry(), QRect(48, 42, 350, 291));
        QCOMPARE(box->Image2->size(), QSize(344, 105));
        QCOMPARE(box->Bevel1->geometry(), QRect(9, 122, 34, 34));
        QCOMPARE(box->Image1->geometry(), QRect(10, 123, 32, 32));
        QCOMPARE(box->Label2->geometry(), QRect(49, 122, 290, 40));
        QCOMPARE(box->BitBtn1->geometry(), QRect(49, 224, 122, 33));
        QCOMPARE(box->BitBtn2->geometry(), QRect(177, 224, 122, 33));
        // The link sits along the bottom of the panel's contents, across their full width.
        QCOMPARE(box->Label5->geometry().bottom(), box->Panel1->contentsRect().bottom());
        QCOMPARE(box->Label5->width(), box->Panel1->contentsRect().width());

        QCOMPARE(box->Label2->text(), QStringLiteral("Plarion 1.0"));
        QCOMPARE(box->Label2->font().pixelSize(), 16);
        QCOMPARE(box->BitBtn1->text(), QStringLiteral("OK"));
        QCOMPARE(box->BitBtn2->text(), QStringLiteral("Info"));
        QVERIFY(!box->BitBtn2->icon().isNull());
        const QList<QAction*> entries = {box->Credits1, box->Howtouninstall1,
                                         box->LicensePrivacyPolicy1};
        // This checks the menu's entries and their order, not just their captions.
        QCOMPARE(box->PopupMenu1->actions(), entries);
        QCOMPARE(box->Credits1->text(), QStringLiteral("Acknowledgements..."));
        QCOMPARE(box->Howtouninstall1->text(), QStringLiteral("How to uninstall..."));
        QCOMPARE(box->LicensePrivacyPolicy1->text(), QStringLiteral("License..."));
        QCOMPARE(box->Label5->text(), Host);
        QCOMPARE(box->Label5->toolTip(), QStringLiteral("https://") + Host + u'/');
        QVERIFY(box->Label5->font().underline());
        // The link is drawn green on the black panel.
        QCOMPARE(box->Label5->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        QCOMPARE(box->Panel1->palette().color(QPalette::Window), QColor(Qt::black));
        // The application's icon, as the program sets it for all its windows.
        const QPixmap icon =
            QApplication::windowIcon().pixmap(QSize(32, 32), box->devicePixelRatioF());
        // Both sides are taken at the box's device pixel ratio, so the test also holds on
        // high-density screens.
        QCOMPARE(box->Image1->pixmap().toImage(), icon.toImage());
        // Opening the box alone opens no page, file or message.
        QVERIFY(desktop.events.isEmpty());
    }

    void translatedCaptions()
    {
        QTemporaryDir languageFolder;
        LoadTestLanguage(languageFolder);
        Open();
        QCOMPARE(box->windowTitle(), QStringLiteral("Plarion: Info"));
        QCOMPARE(box->BitBtn1->text(), QStringLiteral("Gut"));
        QCOMPARE(box->BitBtn2->text(), QStringLiteral("Mehr"));
        QCOMPARE(box->Credits1->text(), QStringLiteral("Dank..."));
        QCOMPARE(box->Howtouninstall1->text(), QStringLiteral("Entfernen..."));
        QCOMPARE(box->LicensePrivacyPolicy1->text(), QStringLiteral("Lizenz..."));
        QCOMPARE(box->Label2->text(), QStringLiteral("Plarion 1.0"));
        // With no license.txt in the program folder, the missing-file message is shown in the
        // translated caption and text.
        box->LicensePrivacyPolicy1->trigger();
        QCOMPARE(desktop.messages.at(0).caption, QStringLiteral("Lizenz"));
        QCOMPARE(desktop.messages.at(0).text, QStringLiteral("Datei fehlt!"));
    }

    void pagesOpenOnTheMakersHost()
    {
        Open();
        // The link, the Acknowledgements entry and the uninstall entry each open one page, in this
        // order, and the box stays open.
        QTest::mouseClick(box->Label5, Qt::LeftButton);
        box->Credits1->trigger();
        box->Howtouninstall1->trigger();
        const QStringList expected = {
            QStringLiteral("https://") + Host + u'/',
            QStringLiteral("https://") + Host +
                QStringLiteral("/blog/credits-and-acknowledgements/"),
            QStringLiteral("https://") + Host +
                QStringLiteral("/blog/how-to-uninstall-kestrix-software/")};
        QCOMPARE(desktop.urls, expected);
        QVERIFY(box->isVisible());
    }

    void licenseMissing()
    {
        Open();
        box->LicensePrivacyPolicy1->trigger();
        // A missing license gives exactly one recorded event, the message, and opens no file.
        QCOMPARE(desktop.events, QStringList{QStringLiteral("message")});
        QCOMPARE(desktop.messages.at(0).caption, QStringLiteral("License"));
        QCOMPARE(desktop.messages.at(0).text, QStringLiteral("File not found!"));
        QCOMPARE(desktop.messages.at(0).icon, BoxIcon::Error);
        QVERIFY(box->isVisible());
    }

    void licenseOpensInTheTextHandler()
    {
        QTemporaryDir temp;
        // A folder name with a space and a "#" checks that the path reaches the desktop unchanged,
        // not as an escaped address.
        const QString folder = temp.filePath(QStringLiteral("my program #1/"));
        QVERIFY(QDir().mkpath(folder));
        WriteFile(folder + QStringLiteral("license.txt"), "MIT License\n");
        // The box is never shown here: the menu action works without an open window.
        box = new TAboutBox(desktop, folder);
        box->LicensePrivacyPolicy1->trigger();
        QCOMPARE(desktop.events, QStringList{QStringLiteral("file")});
        QCOMPARE(desktop.files, QStringList{folder + QStringLiteral("license.txt")});
    }

    // Info opens its menu below the button; the click that closes the menu (within 100 ms of its
    // closing) does not open it again, the next click does, and so does one after 100 ms.
    void infoMenuBelowTheButton()
    {
        Open();
        int openings = 0;
        // Openings are counted through aboutToShow, which fires only when the menu really opens.
        connect(box->PopupMenu1, &QMenu::aboutToShow, box, [&openings] { ++openings; });
        QPoint shownAt;
        WhileMenuOpen([&] { shownAt = box->PopupMenu1->pos(); });
        QTest::mouseClick(box->BitBtn2, Qt::LeftButton);
        QCOMPARE(openings, 1);
        // The menu's top-left corner is the button's bottom-left corner, in screen coordinates.
        QCOMPARE(shownAt, box->BitBtn2->mapToGlobal(QPoint(0, box->BitBtn2->height())));

        // This call comes right after the menu closed, within 100 ms, so it is taken as the click
        // that closed it and opens nothing.
        box->BitBtn2Click();  // the click that closed the menu
        QCOMPARE(openings, 1);

        WhileMenuOpen([] {});
        // There is still no wait, yet the menu opens: only the one closing click is swallowed, not
        // every click within 100 ms.
        box->BitBtn2Click();
        QCOMPARE(openings, 2);

        // A wait of 120 ms is past the 100 ms window.
        QTest::qWait(120);
        WhileMenuOpen([] {});
        box->BitBtn2Click();
        QCOMPARE(openings, 3);
    }

    // Another button, or another menu, is not the one that just closed.
    void menuRuleIsPerButtonAndMenu()
    {
        Open();
        QMenu other;
        QPushButton button;
        int openings = 0;
        connect(box->PopupMenu1, &QMenu::aboutToShow, box, [&openings] { ++openings; });
        // The other menu closes itself from inside its own loop, because WhileMenuOpen only arms
        // the box's menu.
        QTimer::singleShot(0, &other, [&other] { other.close(); });
        ShowMenuBelow(&button, &other);
        WhileMenuOpen([] {});
        // Neither this button nor this menu is the pair that last closed, so opening number 1
        // happens.
        ShowMenuBelow(box->BitBtn2, box->PopupMenu1);
        WhileMenuOpen([] {});
        // The same menu under another button still opens, which makes opening number 2.
        ShowMenuBelow(&button, box->PopupMenu1);
        QCOMPARE(openings, 2);
    }

    // Buttons are stored as int for the data columns. The left and middle buttons drag from the
    // window's surfaces, the right button never does, and the controls never start a drag.
    void dragging_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        const int left = Qt::LeftButton;
        const int middle = Qt::MiddleButton;
        const int right = Qt::RightButton;
        QTest::newRow("window, left") << QStringLiteral("AboutBox") << left << true;
        QTest::newRow("window, middle") << QStringLiteral("AboutBox") << middle << true;
        QTest::newRow("window, right") << QStringLiteral("AboutBox") << right << false;
        QTest::newRow("panel") << QStringLiteral("Panel1") << left << true;
        QTest::newRow("logo") << QStringLiteral("Image2") << left << true;
        QTest::newRow("icon") << QStringLiteral("Image1") << left << true;
        QTest::newRow("product") << QStringLiteral("Label2") << left << true;
        QTest::newRow("OK button") << QStringLiteral("BitBtn1") << left << false;
        QTest::newRow("Info button") << QStringLiteral("BitBtn2") << left << false;
        QTest::newRow("link") << QStringLiteral("Label5") << left << false;
    }

    void dragging()
    {
        QFETCH(QString, surface);
        QFETCH(int, button);
        QFETCH(bool, moves);
        Open();
        // "AboutBox" is the box's own object name, and every other surface is looked up as a named
        // child.
        QWidget* widget = box->objectName() == surface ? box : box->findChild<QWidget*>(surface);
        QVERIFY(widget);
        const QPoint start = box->pos();
        const QPoint at(5, 5);
        // The press at (5, 5) followed by a move of (30, 20) must move the window by that same
        // offset, or leave it where it was.
        QTest::mousePress(widget, Qt::MouseButton(button), {}, at);
        QTest::mouseMove(widget, at + QPoint(30, 20));
        QCOMPARE(box->pos(), moves ? start + QPoint(30, 20) : start);
        // Let go outside the control, so that a button does not take it as a click.
        QTest::mouseRelease(widget, Qt::MouseButton(button), {}, QPoint(-5, -5));
        QVERIFY(!box->drag->dragging());
    }

    void mouseUpOfAnyButtonEndsTheDrag()
    {
        Open();
        const QPoint start = box->pos();
        QTest::mousePress(box->Label2, Qt::LeftButton, {}, QPoint(5, 5));
        // Releasing a different button from the one pressed still ends the drag.
        QTest::mouseRelease(box->Label2, Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(!box->drag->dragging());
        // Once the drag has ended, a move no longer carries the box with it.
        QTest::mouseMove(box->Label2, QPoint(50, 30));
        QCOMPARE(box->pos(), start);
    }

    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << QStringLiteral("OK");
        QTest::newRow("Escape on OK") << QStringLiteral("Escape on OK");
        QTest::newRow("Escape on Info") << QStringLiteral("Escape on Info");
        QTest::newRow("close box") << QStringLiteral("close box");
    }

    // Every way of closing frees the box.
    void closing()
    {
        QFETCH(QString, how);
        Open();
        if (how == QStringLiteral("OK")) {
            QTest::mouseClick(box->BitBtn1, Qt::LeftButton);
        } else if (how == QStringLiteral("close box")) {
            box->close();
        } else {
            // "Escape on OK" ends with "OK" and so focuses BitBtn1, while "Escape on Info" focuses
            // BitBtn2.
            QPushButton* focused = how.endsWith(QStringLiteral("OK")) ? box->BitBtn1 : box->BitBtn2;
            focused->setFocus();
            QTest::keyClick(focused, Qt::Key_Escape);
        }
        // Right after closing, the box may already be gone or only hidden.
        QVERIFY(!box || !box->isVisible());
        // This polls the event loop until the box has been deleted, which the QPointer reports as
        // null.
        QTRY_VERIFY(box.isNull());
    }

    void logoRenderedAtThePixelDensity()
    {
        Open();
        const qreal ratio = box->devicePixelRatioF();
        // The first round checks the logo as it was drawn at opening, and the second checks it
        // after FormAfterMonitorDpiChanged has drawn it again.
        for (int round = 0; round < 2; ++round) {
            const QPixmap logo = box->Image2->pixmap();
            QCOMPARE(logo.devicePixelRatio(), ratio);
            // The size is in device pixels: 344 x 105 logical pixels times the ratio.
            QCOMPARE(logo.size(), QSize(344, 105) * ratio);
            const QImage pixels = logo.toImage();
            QVERIFY(pixels.pixelColor(0, 0).alpha() == 0);  // transparent around the mark
            QVERIFY(pixels != QImage(pixels.size(), pixels.format()));
            box->FormAfterMonitorDpiChanged();
        }
        // The off-screen canvas covers the whole box in device pixels.
        QCOMPARE(box->outCanvas.devicePixelRatio(), ratio);
        QCOMPARE(box->outCanvas.size(), box->size() * ratio);
    }

    void rainRunsInTheMargin()
    {
        Open();
        QCOMPARE(SharedRain().RainChars, QStringLiteral("kes"));
        QCOMPARE(SharedRain().RainCharCount, 3);
        // A new frame comes every 50 ms.
        QCOMPARE(box->tmTimer->interval(), 50);
        QVERIFY(box->tmTimer->isActive());
        // The grid follows the outer size taken when the box was made.
        QCOMPARE(box->matrix.matrixWidth, box->bitmapWidth / 8);
        QCOMPARE(box->matrix.matrixHeight, box->bitmapHeight / 12);
        // Two drops per column: 110 drops for 55 columns.
        QCOMPARE(SharedRain().DropCount, 2 * box->matrix.matrixWidth);
        QTRY_VERIFY(SharedRain().FrameCount >= 3);
        const QImage shown = box->grab().toImage();
        // The panel starts at x = 48, so the left 48-pixel strip is the margin where the rain
        // shows, and it must not be all black.
        const QImage margin =
            shown.copy(QRect(QPoint(0, 0), QSize(48, 374) * box->devicePixelRatioF()));
        QImage black(margin.size(), margin.format());
        black.fill(Qt::black);
        QVERIFY(margin != black);
    }

    // A resize clears the surface and seeds the drops again, over the grid taken at the start.
    void resizeKeepsTheGrid()
    {
        Open();
        // The grid is copied before the resize, because the resize must leave it as it is.
        const RainGrid grid = box->matrix;
        QTRY_VERIFY(SharedRain().FrameCount >= 2);
        box->setFixedSize(200, 100);
        // The canvas follows the new size, 200 x 100 times the ratio.
        QTRY_COMPARE(box->outCanvas.size(), QSize(200, 100) * box->devicePixelRatioF());
        QCOMPARE(box->matrix.matrixWidth, grid.matrixWidth);
        QCOMPARE(box->matrix.matrixHeight, grid.matrixHeight);
        // The drops are seeded again with two per column of the old grid.
        QCOMPARE(SharedRain().DropCount, 2 * grid.matrixWidth);
        QVERIFY(SharedRain().FrameCount >= 2);  // keeps counting
    }
};

int main(int argc, char* argv[])
{
    // The platform has to be set before QApplication exists, so the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestAboutBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_aboutbox.moc"
