// The main window driven as a user would, on the offscreen platform, with a desktop that records
// message boxes, folder choosers, beeps and opened pages.

#include "app/appform.h"
#include "app/panelfit.h"
#include "app/spinedit.h"
#include "app/splitrun.h"
#include "core/identity.h"
#include "desktop/testdesktop.h"
#include "lang/language.h"
#include "localonline.h"
#include "modalanswer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

namespace {

const QString HelpRoot = QStringLiteral("http://" PLARION_WEB_HOST "/help/");

// Files of `size` bytes each, named in the order the split lists them.
void MakeFiles(const QString& folder, const QStringList& names, int size)
{
    for (const QString& name : names) {
        QFile file(folder + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
}

QStringList SubFolders(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Replaces the field's text as a paste would: no character filter applies.
void Paste(SpinEdit* field, const QString& text)
{
    QApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

}  // namespace

class TestAppForm : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDesktop> desktop;
    std::unique_ptr<TAppForm> form;
    std::unique_ptr<QTemporaryDir> temp;
    QString source;
    QString destination;

    // Source with a.txt, b.txt and c.txt of 10 bytes each; the destination is not made.
    void PrepareFolders()
    {
        source = temp->filePath(QStringLiteral("source"));
        destination = temp->filePath(QStringLiteral("out/split"));
        QVERIFY(QDir().mkpath(source));
        MakeFiles(source,
                  {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}, 10);
        form->Edit1->setText(source);
        form->Edit2->setText(destination);
    }

    // Presses SPLIT FOLDER and waits for the run on its worker to end.
    void Split()
    {
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        form->Button5->click();
        QVERIFY(ended.wait(20000));
    }

private slots:
    void init()
    {
        temp = std::make_unique<QTemporaryDir>();
        QVERIFY(temp->isValid());
        // Each test keeps the journals of its runs in a folder of its own.
        qputenv("XDG_STATE_HOME", QFile::encodeName(temp->filePath(QStringLiteral("state"))));
        desktop = std::make_unique<TestDesktop>();
        form = std::make_unique<TAppForm>(*desktop);
        form->FormCreate();
    }

    void cleanup()
    {
        form.reset();
        desktop.reset();
        temp.reset();
    }

    void startsWithIdentityAndNoMessage()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("KESTRIX - Plarion"));
        QCOMPARE(AppVersion(), QStringLiteral("1.0"));
        QVERIFY(DataFolder().endsWith(u'/'));
        QVERIFY(desktop->events.isEmpty());
    }

    void windowIsFixedAtDesignSize()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->centralWidget()->size(), QSize(474, 319));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form->StatusBar1->geometry(), QRect(0, 300, 474, 19));
        QCOMPARE(form->font().pixelSize(), 11);
        QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("Tahoma"));
        QCOMPARE(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
        QVERIFY(form->Button5->font().bold());
        QCOMPARE(form->Button5->font().pixelSize(), 13);
    }

    void menuAsDesigned()
    {
        QCOMPARE(form->menuBar()->actions().size(), 2);
        QCOMPARE(form->File1->title(), QStringLiteral("File"));
        const QList<QAction*> file = {form->UndoLastSplit1, form->N1, form->Exit1};
        QCOMPARE(form->File1->actions(), file);
        QCOMPARE(form->UndoLastSplit1->text(), QStringLiteral("Undo Last Split"));
        QVERIFY(!form->UndoLastSplit1->isEnabled());  // no run recorded yet
        QVERIFY(form->N1->isSeparator());
        QCOMPARE(form->Exit1->text(), QStringLiteral("Exit"));
        QCOMPARE(form->Help1->title(), QStringLiteral("Help"));
        const QList<QAction*> help = {form->Help2,
                                      form->N3,
                                      form->UpdateNotifications1,
                                      form->UpdateNotificationsBar,
                                      form->Language1,
                                      form->SendFeedback1,
                                      form->About1};
        QCOMPARE(form->Help1->actions(), help);
        QCOMPARE(form->Help2->text(), QStringLiteral("Online Help"));
        QCOMPARE(form->Help2->shortcut(), QKeySequence(Qt::Key_F1));
        QVERIFY(form->N3->isSeparator());
        QCOMPARE(form->UpdateNotifications1->text(), QStringLiteral("Update Notifications"));
        QVERIFY(form->UpdateNotifications1->isChecked());
        QVERIFY(!form->UpdateNotifications1->isEnabled());
        QVERIFY(form->UpdateNotificationsBar->isSeparator());
        QCOMPARE(form->Language1->text(), QStringLiteral("Language..."));
        QVERIFY(form->Language1->isVisible());  // shown: the choice is kept
        QCOMPARE(form->SendFeedback1->text(), QStringLiteral("Send &Feedback..."));
        QCOMPARE(form->About1->text(), QStringLiteral("&About..."));
        for (QAction* item :
             {form->Exit1, form->Help2, form->Language1, form->SendFeedback1, form->About1})
            QVERIFY2(!item->icon().isNull(), qPrintable(item->objectName()));
    }

    void controlsAtTheirPlaces_data()
    {
        QTest::addColumn<QRect>("place");  // width and height 0: sized to the text
        QTest::newRow("Label1") << QRect(8, 8, 0, 0);
        QTest::newRow("Edit1") << QRect(128, 5, 257, 21);
        QTest::newRow("Button3") << QRect(391, 3, 75, 25);
        QTest::newRow("Label2") << QRect(8, 37, 0, 0);
        QTest::newRow("Edit2") << QRect(128, 34, 257, 21);
        QTest::newRow("Button4") << QRect(391, 32, 75, 25);
        QTest::newRow("Label8") << QRect(8, 66, 0, 0);
        QTest::newRow("RadioButton6") << QRect(128, 65, 0, 0);
        QTest::newRow("RadioButton7") << QRect(197, 65, 0, 0);
        QTest::newRow("Label3") << QRect(8, 95, 0, 0);
        QTest::newRow("PageControl1") << QRect(8, 117, 458, 138);
        QTest::newRow("Label4") << QRect(3, 12, 0, 0);
        QTest::newRow("SpinEdit1") << QRect(89, 9, 218, 22);
        QTest::newRow("Label5") << QRect(313, 12, 0, 0);
        QTest::newRow("Button7") << QRect(89, 37, 50, 25);
        QTest::newRow("Button8") << QRect(145, 37, 50, 25);
        QTest::newRow("Button9") << QRect(201, 37, 50, 25);
        QTest::newRow("Button10") << QRect(257, 37, 50, 25);
        QTest::newRow("Label6") << QRect(3, 12, 0, 0);
        QTest::newRow("SpinEdit2") << QRect(89, 9, 218, 22);
        QTest::newRow("GroupBox1") << QRect(3, 3, 300, 46);
        QTest::newRow("RadioButton1") << QRect(8, 18, 0, 0);
        QTest::newRow("RadioButton2") << QRect(103, 18, 0, 0);
        QTest::newRow("RadioButton3") << QRect(198, 18, 0, 0);
        QTest::newRow("GroupBox2") << QRect(3, 55, 300, 46);
        QTest::newRow("Edit3") << QRect(8, 17, 121, 21);
        QTest::newRow("Button5") << QRect(8, 261, 458, 30);
    }

    void controlsAtTheirPlaces()
    {
        QFETCH(QRect, place);
        const auto* control =
            form->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(control);
        QCOMPARE(control->pos(), place.topLeft());
        if (place.width() > 0)
            QCOMPARE(control->size(), place.size());
    }

    void designValues()
    {
        const std::pair<QWidget*, QString> texts[] = {
            {form->Label1, QStringLiteral("Source Folder:")},
            {form->Edit1, QStringLiteral("[None]")},
            {form->Button3, QStringLiteral("Select...")},
            {form->Label2, QStringLiteral("Destination Location:")},
            {form->Edit2, QStringLiteral("[None]")},
            {form->Button4, QStringLiteral("Select...")},
            {form->Label8, QStringLiteral("Mode:")},
            {form->RadioButton6, QStringLiteral("Copy")},
            {form->RadioButton7, QStringLiteral("Move")},
            {form->Label3, QStringLiteral("Split Type:")},
            {form->Label4, QStringLiteral("Folder Size Limit:")},
            {form->SpinEdit1, QStringLiteral("1073741824")},
            {form->Label5, QStringLiteral("(bytes)")},
            {form->Button7, QStringLiteral("1 MB")},
            {form->Button8, QStringLiteral("10 MB")},
            {form->Button9, QStringLiteral("100 MB")},
            {form->Button10, QStringLiteral("1 GB")},
            {form->Label6, QStringLiteral("How Many Files:")},
            {form->SpinEdit2, QStringLiteral("100")},
            {form->GroupBox1, QStringLiteral("Date")},
            {form->RadioButton1, QStringLiteral("Created")},
            {form->RadioButton2, QStringLiteral("Modified")},
            {form->RadioButton3, QStringLiteral("Accessed")},
            {form->GroupBox2, QStringLiteral("Format")},
            {form->Edit3, QStringLiteral("yyyy-mm-dd")},
            {form->Button5, QStringLiteral("SPLIT FOLDER")},
        };
        for (const auto& [control, text] : texts) {
            QString shown;
            if (auto* label = qobject_cast<QLabel*>(control))
                shown = label->text();
            else if (auto* edit = qobject_cast<QLineEdit*>(control))
                shown = edit->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(control))
                shown = button->text();
            else if (auto* group = qobject_cast<QGroupBox*>(control))
                shown = group->title();
            else
                shown = static_cast<SpinEdit*>(control)->text();
            QCOMPARE(shown, text);
        }
        QVERIFY(form->RadioButton6->isChecked());
        QVERIFY(form->RadioButton2->isChecked());
        QCOMPARE(form->PageControl1->count(), 3);
        QCOMPARE(form->PageControl1->currentIndex(), 0);
        QCOMPARE(form->PageControl1->tabText(0), QStringLiteral("By Size"));
        QCOMPARE(form->PageControl1->tabText(1), QStringLiteral("By Amount"));
        QCOMPARE(form->PageControl1->tabText(2), QStringLiteral("By Date"));
    }

    void splitButtonPictures()
    {
        const QIcon picture = form->Button5->icon();
        const auto image = [&](QIcon::Mode mode) {
            return picture.pixmap(QSize(16, 16), 1.0, mode)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        const auto file = [](const char* name) {
            return QImage(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        QCOMPARE(image(QIcon::Normal), file("sign-right"));
        QCOMPARE(image(QIcon::Disabled), file("sign-right-gray"));
    }

    void tabOrder()
    {
        const QList<QWidget*> expected = {
            form->Edit1,        form->Button3,      form->Edit2,        form->Button4,
            form->RadioButton6, form->RadioButton7, form->PageControl1, form->SpinEdit1,
            form->Button7,      form->Button8,      form->Button9,      form->Button10,
            form->SpinEdit2,    form->RadioButton1, form->RadioButton2, form->RadioButton3,
            form->Edit3,        form->Button5};
        QList<QWidget*> chain;
        QWidget* widget = form->Edit1;
        do {
            if (expected.contains(widget) && !chain.contains(widget))
                chain << widget;
            widget = widget->nextInFocusChain();
        } while (widget != form->Edit1);
        QCOMPARE(chain, expected);
    }

    void helpOpensTheProductPage()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Edit2->setFocus();
        QTest::keyClick(form->Edit2, Qt::Key_F1);
        form->Help2->trigger();
        QCOMPARE(desktop->urls, QStringList(2, HelpRoot + QStringLiteral("plarion/")));
    }

    void helpSlug_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("slug");
        QTest::newRow("capitals and a blank") << QStringLiteral("Ab Cd") << QStringLiteral("ab-cd");
        QTest::newRow("two blanks") << QStringLiteral("A  B") << QStringLiteral("a--b");
        QTest::newRow("letters beyond A-Z keep their case")
            << QStringLiteral("ÄB Ünd") << QStringLiteral("Äb-Ünd");
    }

    void helpSlug()
    {
        QFETCH(QString, product);
        QFETCH(QString, slug);
        QCOMPARE(OnlineHelpUrl(product), HelpRoot + slug + u'/');
    }

    void sourceIsCheckedFirst()
    {
        form->Button5->click();
        QCOMPARE(desktop->events, QStringList{QStringLiteral("message")});
        QCOMPARE(desktop->messages[0].caption, Translate(QStringLiteral("WARNING")));
        QCOMPARE(desktop->messages[0].text, QStringLiteral("Directory not found!\r\r[None]"));
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Warning);
    }

    void destinationMustNotBeBlank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("[None]") << QStringLiteral("[None]");
        QTest::newRow("three blanks") << QStringLiteral("   ");
        QTest::newRow("tab and line feed") << QStringLiteral("\t\n");
    }

    void destinationMustNotBeBlank()
    {
        QFETCH(QString, text);
        form->Edit1->setText(temp->path());
        form->Edit2->setText(text);
        form->Button5->click();
        QCOMPARE(desktop->events, QStringList{QStringLiteral("message")});
        QCOMPARE(desktop->messages[0].caption, Translate(QStringLiteral("WARNING")));
        QCOMPARE(desktop->messages[0].text, QStringLiteral("Directory error!\r\r") + text);
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Warning);
    }

    void missingDestinationIsCreated()
    {
        PrepareFolders();
        bool busyShown = false;
        connect(form->StatusBar1, &QStatusBar::messageChanged, form.get(),
                [&](const QString& text) {
                    if (text.startsWith(QStringLiteral("Splitting:")))
                        busyShown = !form->Button5->isEnabled() && QApplication::overrideCursor() &&
                                    QApplication::overrideCursor()->shape() == Qt::BusyCursor;
                });
        Split();
        QVERIFY(busyShown);
        QCOMPARE(desktop->events, QStringList{QStringLiteral("beep")});
        QCOMPARE(SubFolders(destination), QStringList{QStringLiteral("1")});
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);
        QCOMPARE(QDir(source).entryList(QDir::Files).size(), 3);  // copied, not moved
        QVERIFY(form->Button5->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("Done: 3 of 3 files placed."));
    }

    // Clicks made while a run lasts are swallowed: they start no second run, not even after it.
    void inputDuringARunIsSwallowed()
    {
        PrepareFolders();
        bool clicked = false;
        connect(form->StatusBar1, &QStatusBar::messageChanged, form.get(), [&](const QString&) {
            if (clicked || form->Button5->isEnabled())
                return;
            clicked = true;
            form->Button5->setEnabled(true);  // even a button that took the click would not run
            QTest::mouseClick(form->Button5, Qt::LeftButton);
            QTest::mouseClick(form->RadioButton7, Qt::LeftButton);
            form->Button5->setEnabled(false);
        });
        Split();
        QVERIFY(clicked);
        QCOMPARE(desktop->events, QStringList{QStringLiteral("beep")});
        QVERIFY(form->RadioButton6->isChecked());
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);
    }

    void presets_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("value");
        QTest::newRow("1 MB") << QStringLiteral("Button7") << QStringLiteral("1048576");
        QTest::newRow("10 MB") << QStringLiteral("Button8") << QStringLiteral("10485760");
        QTest::newRow("100 MB") << QStringLiteral("Button9") << QStringLiteral("104857600");
        QTest::newRow("1 GB") << QStringLiteral("Button10") << QStringLiteral("1073741824");
    }

    void presets()
    {
        QFETCH(QString, button);
        QFETCH(QString, value);
        Paste(form->SpinEdit1, QStringLiteral("5"));
        form->findChild<QPushButton*>(button)->click();
        QCOMPARE(form->SpinEdit1->text(), value);
    }

    // 2^32 + 10 read as 32 bits would be 10: every 10-byte file in its own folder.
    void limitBeyond32Bits()
    {
        PrepareFolders();
        Paste(form->SpinEdit1, QString());
        QTest::keyClicks(form->SpinEdit1, QStringLiteral("4294967306"));
        QCOMPARE(form->SpinEdit1->text(), QStringLiteral("4294967306"));
        Split();
        QCOMPARE(SubFolders(destination), QStringList{QStringLiteral("1")});
    }

    void badLimitIsReportedAfterTheBeep()
    {
        PrepareFolders();
        Paste(form->SpinEdit1, QStringLiteral("12a"));
        QCOMPARE(form->SpinEdit1->text(), QStringLiteral("12a"));
        Split();
        QCOMPARE(desktop->events, (QStringList{QStringLiteral("beep"), QStringLiteral("message")}));
        QCOMPARE(desktop->messages[0].caption, QStringLiteral("Plarion"));
        QCOMPARE(desktop->messages[0].text, QStringLiteral("'12a' is not a valid integer value."));
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Error);
        QVERIFY(!QDir(destination).exists());
        QVERIFY(form->Button5->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("Stopped: no file placed."));
    }

    // The first conflict ends the run; what was placed before stays.
    void failedRunKeepsWhatWasPlaced()
    {
        PrepareFolders();
        QVERIFY(QDir().mkpath(destination + QStringLiteral("/1")));
        MakeFiles(destination + QStringLiteral("/1"), {QStringLiteral("b.txt")}, 1);
        Split();
        QCOMPARE(desktop->events, (QStringList{QStringLiteral("beep"), QStringLiteral("message")}));
        QCOMPARE(desktop->messages[0].caption, QStringLiteral("Plarion"));
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Error);
        QVERIFY(desktop->messages[0].text.endsWith(u'.'));
        QVERIFY(QFile::exists(destination + QStringLiteral("/1/a.txt")));
        QVERIFY(!QFile::exists(destination + QStringLiteral("/1/c.txt")));
        QCOMPARE(form->StatusBar1->currentMessage(),
                 QStringLiteral("Stopped: 1 of 3 files placed."));
    }

    void activeTabDecides_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("folders");  // "year" stands for the files' year
        QTest::newRow("By Size") << 0 << QStringList{QStringLiteral("1")};
        QTest::newRow("By Amount")
            << 1 << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        QTest::newRow("By Date") << 2 << QStringList{QStringLiteral("year")};
    }

    void activeTabDecides()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, folders);
        PrepareFolders();
        Paste(form->SpinEdit2, QStringLiteral("1"));
        form->Edit3->setText(QStringLiteral("yyyy"));
        form->PageControl1->setCurrentIndex(tab);
        Split();
        const QString year = QFileInfo(source + QStringLiteral("/a.txt"))
                                 .lastModified()
                                 .toString(QStringLiteral("yyyy"));
        folders.replaceInStrings(QStringLiteral("year"), year);
        QCOMPARE(SubFolders(destination), folders);
    }

    void modeDecidesCopyOrMove()
    {
        PrepareFolders();
        QTest::mouseClick(form->RadioButton7, Qt::LeftButton);
        Split();
        QVERIFY(QDir(source).isEmpty());
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);

        MakeFiles(source, {QStringLiteral("d.txt")}, 10);
        QTest::mouseClick(form->RadioButton6, Qt::LeftButton);
        Split();
        QVERIFY(QFile::exists(source + QStringLiteral("/d.txt")));
        QVERIFY(QFile::exists(destination + QStringLiteral("/1/d.txt")));
    }

    void pickersShareTheLastFolder()
    {
        desktop->chosenFolders = {QStringLiteral("/src/chosen"), QString(),
                                  QStringLiteral("/dst/chosen")};
        form->Button3->click();
        QCOMPARE(form->Edit1->text(), QStringLiteral("/src/chosen"));
        form->Button4->click();  // cancelled
        QCOMPARE(form->Edit2->text(), QStringLiteral("[None]"));
        form->Button4->click();
        QCOMPARE(form->Edit2->text(), QStringLiteral("/dst/chosen"));
        form->Button3->click();  // cancelled
        QCOMPARE(form->Edit1->text(), QStringLiteral("/src/chosen"));
        QCOMPARE(desktop->chooserStarts,
                 (QStringList{QString(), QStringLiteral("/src/chosen"),
                              QStringLiteral("/src/chosen"), QStringLiteral("/dst/chosen")}));
        QCOMPARE(desktop->chooserTitles, QStringList(4, QStringLiteral("Select folder:")));
    }

    void spinEditTakesNumberCharactersOnly()
    {
        SpinEdit* field = form->SpinEdit2;
        Paste(field, QString());
        const QString decimalPoint = QLocale().decimalPoint();
        QTest::keyClicks(field, QStringLiteral("+-12") + decimalPoint);
        QVERIFY(desktop->events.isEmpty());
        QTest::keyClicks(field, QStringLiteral("a "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(desktop->events, QStringList(3, QStringLiteral("beep")));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QStringLiteral("+-12"));
    }

    void spinEditSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stepped");
        QTest::newRow("up") << QStringLiteral("41") << int(Qt::Key_Up) << QStringLiteral("42");
        QTest::newRow("down below zero")
            << QStringLiteral("0") << int(Qt::Key_Down) << QStringLiteral("-1");
        QTest::newRow("hexadecimal")
            << QStringLiteral("$10") << int(Qt::Key_Up) << QStringLiteral("17");
        QTest::newRow("not a number counts as 0")
            << QStringLiteral("12a") << int(Qt::Key_Up) << QStringLiteral("1");
        QTest::newRow("beyond 32 bits")
            << QStringLiteral("5368709120") << int(Qt::Key_Up) << QStringLiteral("5368709121");
        QTest::newRow("past the 32-bit top")
            << QStringLiteral("2147483647") << int(Qt::Key_Up) << QStringLiteral("2147483648");
        QTest::newRow("64-bit top stays")
            << QStringLiteral("9223372036854775807") << int(Qt::Key_Up)
            << QStringLiteral("9223372036854775807");
        QTest::newRow("64-bit bottom stays")
            << QStringLiteral("-9223372036854775808") << int(Qt::Key_Down)
            << QStringLiteral("-9223372036854775808");
        QTest::newRow("beyond 64 bits counts as 0")
            << QStringLiteral("9223372036854775808") << int(Qt::Key_Down) << QStringLiteral("-1");
        QTest::newRow("page keys do nothing")
            << QStringLiteral("7") << int(Qt::Key_PageUp) << QStringLiteral("7");
    }

    void spinEditSteps()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, stepped);
        Paste(form->SpinEdit1, text);
        QTest::keyClick(form->SpinEdit1, Qt::Key(key));
        QCOMPARE(form->SpinEdit1->text(), stepped);
    }

    // The mouse wheel steps as the arrows do: one a notch, within 64 bits.
    void spinEditWheel()
    {
        Paste(form->SpinEdit1, QStringLiteral("5368709120"));
        const auto turn = [&](int delta) {
            QWheelEvent notch(QPointF(5, 5), form->SpinEdit1->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(form->SpinEdit1, &notch);
        };
        turn(120);
        QCOMPARE(form->SpinEdit1->text(), QStringLiteral("5368709121"));
        turn(-120);
        turn(-120);
        QCOMPARE(form->SpinEdit1->text(), QStringLiteral("5368709119"));
    }

    // SPLIT FOLDER hands the run to a worker: the click returns while the run goes on, the window
    // busy; the end comes back through the event loop.
    void splitRunsOffTheInterfaceThread()
    {
        PrepareFolders();
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        form->Button5->click();
        QVERIFY(form->IsSplitting());
        QVERIFY(!form->Button5->isEnabled());
        QVERIFY(QApplication::overrideCursor());
        QVERIFY(desktop->events.isEmpty());
        QVERIFY(ended.wait(20000));
        QVERIFY(!form->IsSplitting());
        QCOMPARE(desktop->events, QStringList{QStringLiteral("beep")});
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);
    }

    // A box that shows while a run lasts (the server's important message, say) takes its keys:
    // Return closes it, and the run ends as ever.
    void aBoxDuringARunClosesWithReturn()
    {
        PrepareFolders();
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        form->Button5->click();
        QVERIFY(form->IsSplitting());
        QMessageBox box(QMessageBox::Warning, QStringLiteral("IMPORTANT"), QStringLiteral("News"),
                        QMessageBox::Ok, form.get());
        bool closedByReturn = false;
        const WhenModal<QMessageBox> answer([&](QMessageBox* shown) {
            QTest::keyClick(shown, Qt::Key_Return);
            closedByReturn = !shown->isVisible();
            if (!closedByReturn)
                shown->reject();
        });
        box.exec();
        QVERIFY(closedByReturn);
        QVERIFY(ended.count() == 1 || ended.wait(20000));
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);
    }

    // The source folder is listed and sorted on the worker: the status bar says so at once, and
    // the event loop goes on until the first count of files placed, which comes after the listing.
    void interfaceIsServedWhileTheFolderIsListed()
    {
        PrepareFolders();
        constexpr int Files = 10000;
        for (int i = 0; i < Files; ++i)
            QVERIFY(QFile(source + QStringLiteral("/many-%1").arg(i)).open(QIODevice::WriteOnly));
        form->RadioButton7->click();  // moves, which are quick
        int ticks = 0;
        int ticksBeforeCount = -1;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        connect(form->StatusBar1, &QStatusBar::messageChanged, [&](const QString& text) {
            if (ticksBeforeCount < 0 && text.contains(QStringLiteral(" files placed")))
                ticksBeforeCount = ticks;
        });
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        form->Button5->click();
        QCOMPARE(form->StatusBar1->currentMessage(),
                 QStringLiteral("Splitting: reading the source folder..."));
        ticker.start(0);
        QVERIFY(ended.wait(20000));
        QVERIFY2(ticksBeforeCount > 0, "the interface waited for the listing");
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), Files + 3);
    }

    // Undo Last Split: offered once a run has placed something, confirmed in a box naming the run,
    // done on the worker, its outcome in a box; then no longer offered.
    void undoLastSplitPutsBackTheLastRun()
    {
        PrepareFolders();
        form->RadioButton7->click();  // move
        Split();
        QVERIFY(form->UndoLastSplit1->isEnabled());
        QCOMPARE(QDir(source).entryList(QDir::Files).size(), 0);

        // Answered No: nothing happens.
        {
            BoxAnswer answer(QMessageBox::No);
            form->UndoLastSplit1->trigger();
            QVERIFY(answer.seen);
            QCOMPARE(answer.caption, QStringLiteral("Confirmation"));
            QVERIFY2(answer.text.startsWith(QStringLiteral("Undo the last split?\r\r")),
                     qPrintable(answer.text));
            QVERIFY(answer.text.endsWith(QStringLiteral(", move by size, ") + source +
                                         QStringLiteral(" -> ") + destination +
                                         QStringLiteral(", 3 files")));
            QVERIFY(!form->IsSplitting());
            QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);
        }

        desktop->events.clear();
        QSignalSpy ended(form.get(), &TAppForm::UndoEnded);
        BoxAnswer answer(QMessageBox::Yes);
        form->UndoLastSplit1->trigger();
        QVERIFY(answer.seen);
        QVERIFY(form->IsSplitting());
        QVERIFY(!form->UndoLastSplit1->isEnabled());
        QVERIFY(ended.wait(20000));
        QCOMPARE(QDir(source).entryList(QDir::Files),
                 QStringList(
                     {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
        // The run made the destination and the folder above it too.
        QVERIFY(!QDir(destination).exists());
        QVERIFY(!QDir(temp->filePath(QStringLiteral("out"))).exists());
        QCOMPARE(desktop->events, QStringList({QStringLiteral("beep"), QStringLiteral("message")}));
        const QString outcome = desktop->messages.back().text;
        QVERIFY2(outcome.endsWith(QStringLiteral(
                     " undone: 3 files moved back, 0 copies deleted, 3 folders removed.")),
                 qPrintable(outcome));
        QCOMPARE(desktop->messages.back().icon, BoxIcon::Information);
        QCOMPARE(form->StatusBar1->currentMessage(), outcome);
        QVERIFY(!form->UndoLastSplit1->isEnabled());
    }

    // After a run the focus is on SPLIT FOLDER, not in the source field with its text selected.
    void focusReturnsToSplitFolder()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        PrepareFolders();
        form->Button5->setFocus();
        Split();
        QCOMPARE(QApplication::focusWidget(), form->Button5);
        QVERIFY(!form->Edit1->hasSelectedText());
    }

    // Closing during a run waits for its end, says so meanwhile, then closes.
    void closeDuringARunClosesAfterIt()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        PrepareFolders();
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        form->Button5->click();
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        QVERIFY2(form->StatusBar1->currentMessage().endsWith(
                     QStringLiteral(" - the window closes when the split has ended")),
                 qPrintable(form->StatusBar1->currentMessage()));
        QVERIFY(ended.wait(20000));
        QVERIFY(!form->isVisible());
        QCOMPARE(desktop->events, QStringList{QStringLiteral("beep")});
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);
    }

    void progressLines_data()
    {
        QTest::addColumn<qint64>("files");
        QTest::addColumn<qint64>("placed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<qint64>("copied");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("line");
        QTest::newRow("listing") << qint64(-1) << qint64(0) << QString() << qint64(0) << qint64(0)
                                 << QStringLiteral("Splitting: reading the source folder...");
        QTest::newRow("listed") << qint64(5) << qint64(0) << QString() << qint64(0) << qint64(0)
                                << QStringLiteral("Splitting: 0 of 5 files placed");
        QTest::newRow("placed") << qint64(5) << qint64(2) << QStringLiteral("b.txt") << qint64(0)
                                << qint64(0)
                                << QStringLiteral("Splitting: 2 of 5 files placed - b.txt");
        QTest::newRow("within a large file")
            << qint64(5) << qint64(2) << QStringLiteral("big.iso") << (qint64(3) << 29)
            << (qint64(4) << 30)
            << QStringLiteral("Splitting: 2 of 5 files placed - big.iso (1.5 GB of 4.0 GB)");
    }

    void progressLines()
    {
        QFETCH(qint64, files);
        QFETCH(qint64, placed);
        QFETCH(QString, current);
        QFETCH(qint64, copied);
        QFETCH(qint64, size);
        QFETCH(QString, line);
        QCOMPARE(ProgressText({files, placed, current, copied, size}), line);
    }

    // The menu's pictures and SPLIT FOLDER's come from one place: the program's own.
    void menuPicturesAreTheBundledOnes_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("picture");
        QTest::newRow("Exit") << QStringLiteral("Exit1") << QStringLiteral("exit");
        QTest::newRow("Online Help") << QStringLiteral("Help2") << QStringLiteral("help");
        QTest::newRow("Language") << QStringLiteral("Language1") << QStringLiteral("flag");
        QTest::newRow("Feedback") << QStringLiteral("SendFeedback1") << QStringLiteral("feedback");
        QTest::newRow("About") << QStringLiteral("About1") << QStringLiteral("about");
    }

    void menuPicturesAreTheBundledOnes()
    {
        QFETCH(QString, item);
        QFETCH(QString, picture);
        const auto* action = form->findChild<QAction*>(item);
        QVERIFY(action);
        QCOMPARE(action->icon()
                     .pixmap(QSize(16, 16), 1.0)
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 QImage(QStringLiteral(":/pictures/%1.png").arg(picture))
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // Every text of the panel fits its control, and no control runs into another or out of its
    // parent, whatever font the window got. Run here with the design font, and by the test
    // test-appform-fallback-font with a font set that lacks it.
    void panelFitsItsFont()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QList<QWidget*> controls;
        for (QWidget* widget : form->centralWidget()->findChildren<QWidget*>()) {
            if (widget->objectName().contains(QRegularExpression(
                    QStringLiteral("^(Label|Edit|Button|RadioButton|SpinEdit|GroupBox)\\d+$"))))
                controls << widget;
        }
        QCOMPARE(controls.size(), 26);
        for (QWidget* control : std::as_const(controls)) {
            const QByteArray name = control->objectName().toLatin1();
            const QFontMetrics metrics = control->fontMetrics();
            if (auto* label = qobject_cast<QLabel*>(control)) {
                QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), name);
            } else if (auto* button = qobject_cast<QPushButton*>(control)) {
                QStyleOptionButton option;
                option.initFrom(button);
                const QRect contents =
                    button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                QVERIFY2(metrics.horizontalAdvance(button->text()) <= contents.width(), name);
            } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
                QVERIFY2(radio->sizeHint().width() <= radio->width(), name);
            } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
                QVERIFY2(metrics.horizontalAdvance(group->title()) + 10 <= group->width(), name);
            }
            const QWidget* parent = control->parentWidget();
            QVERIFY2(parent->rect().contains(control->geometry()), name);
            for (QWidget* other : std::as_const(controls)) {
                if (other != control && other->parentWidget() == parent)
                    QVERIFY2(!control->geometry().intersects(other->geometry()),
                             name + " runs into " + other->objectName().toLatin1());
            }
        }
        for (int tab = 0; tab < form->PageControl1->count(); ++tab) {
            QVERIFY(form->PageControl1->tabBar()->tabRect(tab).width() >=
                    form->fontMetrics().horizontalAdvance(form->PageControl1->tabText(tab)));
        }
    }

    // Without the design font another one stands in, and the panel grows as far as it needs.
    void fallbackFontStandsIn()
    {
        if (QFontInfo(form->font()).family() == QStringLiteral("Tahoma"))
            QSKIP("The design font is installed; test-appform-fallback-font runs without it.");
        QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(form->font().pixelSize(), 11);
        QVERIFY(form->centralWidget()->width() >= 474);
        QCOMPARE(form->centralWidget()->height(), 319);
        // "Folder Size Limit:" is wider in DejaVu Sans than in Tahoma: its field moved along.
        QVERIFY(form->SpinEdit1->x() > 89);
    }

    // Send Feedback and About open their dialogs modally over the main window; closing frees them.
    void dialogsOpenModally_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::newRow("feedback") << QStringLiteral("SendFeedback1")
                                  << QStringLiteral("Plarion feedback");
        QTest::newRow("about") << QStringLiteral("About1") << QStringLiteral("About Plarion");
    }

    void dialogsOpenModally()
    {
        QFETCH(QString, item);
        QFETCH(QString, title);
        QPointer<QWidget> dialog;
        QString shownTitle;
        QTimer::singleShot(0, [&] {
            dialog = QApplication::activeModalWidget();
            if (dialog) {
                shownTitle = dialog->windowTitle();
                QCOMPARE(dialog->parentWidget(), form.get());
                dialog->close();
            }
        });
        form->findChild<QAction*>(item)->trigger();
        QCOMPARE(shownTitle, title);
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(desktop->events.isEmpty());
    }

    void closeBoxEndsTheProgram()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->close());
        QVERIFY(!form->isVisible());
    }

    void exitEndsTheMessageLoop()
    {
        form->show();
        QTimer::singleShot(0, form->Exit1, &QAction::trigger);
        QTimer guard;  // ends the loop with a failure should Exit not end it
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(5000);
        QCOMPARE(QApplication::exec(), 0);
    }
};

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitApplication();
    const QTemporaryDir config;
    KeepUpdateCheckLocal(config.path());
    TestAppForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_appform.moc"
