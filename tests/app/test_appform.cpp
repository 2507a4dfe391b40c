// The main window driven as a user would, on the offscreen platform, with a desktop that records
// message boxes, folder choosers, beeps and opened pages.

#include "app/appform.h"
#include "app/panelfit.h"
#include "app/previewform.h"
#include "app/spinedit.h"
#include "app/splitworker.h"
#include "app/statusline.h"
#include "core/identity.h"
#include "core/wording.h"
#include "desktop/modalanswer.h"
#include "desktop/testdesktop.h"
#include "history/runstore.h"
#include "lang/language.h"
#include "localonline.h"
#include "media/fixtures.h"
#include "platform/copyforcing_linux.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The help root is joined from the web host macro at compile time by adjacent string literals;
// every help address checked below is this root, a slug and a closing slash.
const QString HelpRoot = QStringLiteral("https://" PLARION_WEB_HOST "/help/");

// Files of `size` bytes each, named in the order the split lists them.
void MakeFiles(const QString& folder, const QStringList& names, int size)
{
    // Each name becomes one file directly in `folder`, created or truncated, so calling this again
    // on the same names resets their sizes.
    for (const QString& name : names) {
        QFile file(folder + u'/' + name);
        // A failing QVERIFY returns only from this helper, not from the calling test, so the
        // caller goes on with a file missing and fails later at its own checks.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content is a run of the letter x; only the byte count matters, since the splits by
        // size and the summaries count bytes, not content.
        file.write(QByteArray(size, 'x'));
    }
}

QStringList SubFolders(const QString& folder)
{
    // Only subfolders, without the dot entries, sorted by name, so the expected lists in the tests
    // are written in that order, for example {"1", "2", "3"} or the dated folders in ascending
    // order.
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Drags a folder over `field` and drops it there, the way the window system hands a drag to a
// window: to the window's own handle, at the field's place. True when the drop was taken.
bool DropOnto(QWidget* field, const QString& folder)
{
    // One local file URL is the form a folder dragged from a file manager takes; the mime data
    // lives on the stack and outlives all three events, which only point at it.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    // The events go to the QWindow, not to the field, so Qt's own routing finds the widget under
    // the point as it would for a real drag; the window must have been shown, otherwise it has no
    // handle.
    QWindow* const window = field->window()->windowHandle();
    // Five pixels inside the field's top left corner, mapped into the window's coordinates, so the
    // routing lands on the field and not on its neighbour.
    const QPoint at = field->mapTo(field->window(), QPoint(5, 5));
    // Copy and link are both offered, as a file manager offers them; a field that takes only one
    // of them still finds it here.
    const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    // Enter, move and drop are sent in the order a real drag brings them; a drop without an
    // accepted enter before it is not where a drag would end.
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    // All three must be accepted: a field that refuses at the enter makes the result false even if
    // the drop itself were taken.
    return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
}

// `text` without the marks that set its values apart from their sentence (FIRST STRONG ISOLATE
// and POP DIRECTIONAL ISOLATE), as it reads.
QString Plain(QString text)
{
    // Both marks are removed wherever they occur, so expected lines can be written as the user
    // reads them while the window's own text keeps the marks around each value.
    return text.remove(QChar(0x2068)).remove(QChar(0x2069));
}

// Replaces the field's text as a paste would: no character filter applies.
void Paste(SpinEdit* field, const QString& text)
{
    // The system clipboard is shared by the whole application, so the text stays there after the
    // call; an empty `text` pastes nothing and leaves the field empty.
    QApplication::clipboard()->setText(text);
    // Ctrl+A first selects everything, so the paste replaces the whole text rather than inserting
    // at the cursor; typed letters would beep and be dropped, a paste keeps them, which is how
    // texts like "12a" reach the field.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

}  // namespace

// Each private slot is one test run by QTest::qExec; a slot with a matching _data slot runs once
// per data row, and init and cleanup bracket every run, so each run gets a fresh folder, desktop
// and window.
class TestAppForm : public QObject {
    Q_OBJECT

private:
    // The recording desktop: its events list holds "message", "ask", "folder" and "beep" in the
    // order the window asked for them, and its answers and chosen folders are consumed by the
    // window's questions and folder choosers.
    std::unique_ptr<TestDesktop> desktop;
    // The window is built on a reference to the desktop, so the desktop must outlive it; cleanup
    // drops the window first for that reason.
    std::unique_ptr<TAppForm> form;
    // The per-test folder holding the source, the destination and the journals; resetting it
    // deletes everything under it.
    std::unique_ptr<QTemporaryDir> temp;
    // Set by PrepareFolders; empty in tests that never call it.
    QString source;
    // Two levels below the test folder, so a run has to make both "out" and "out/split"; the undo
    // test checks both go again.
    QString destination;

    // Source with a.txt, b.txt and c.txt of 10 bytes each; the destination is not made.
    void PrepareFolders()
    {
        source = temp->filePath(QStringLiteral("source"));
        destination = temp->filePath(QStringLiteral("out/split"));
        // mkpath makes the whole chain and returns true when the folder already exists, so calling
        // this twice in one test does not fail.
        QVERIFY(QDir().mkpath(source));
        // Three 10-byte files, 30 bytes in all, well under the default limit of 1073741824, so a
        // split by size puts all of them in folder "1".
        MakeFiles(source,
                  {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}, 10);
        // The fields are the only place the split reads its folders from; the tests below change
        // them directly instead of through the folder choosers.
        form->Edit1->setText(source);
        form->Edit2->setText(destination);
    }

    void ShowActive()
    {
        // Key clicks, focus moves and arrow navigation need the window active on the offscreen
        // platform; tests that press keys or use menus call this first.
        form->show();
        QApplication::setActiveWindow(form.get());
        // Fails the test when activation does not arrive in Qt Test's default timeout, before any
        // key is sent to an inactive window.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // The panel's control that has the focus, or holds the widget that has it.
    QString FocusedControl() const
    {
        // Walks up from the focus widget until it reaches a child of one of the panel's
        // containers; for example, focus on the tab bar is reported as "PageControl1", since the
        // tab bar's parent is the tab widget.
        for (QWidget* widget = QApplication::focusWidget(); widget != nullptr;
             widget = widget->parentWidget()) {
            // The containers are the central widget, the two group boxes and the page now shown;
            // controls on a hidden page are never reported, since only the current page counts.
            if (widget->parentWidget() == form->centralWidget() ||
                widget->parentWidget() == form->GroupBox1 ||
                widget->parentWidget() == form->GroupBox2 ||
                widget->parentWidget() == form->PageControl1->currentWidget())
                return widget->objectName();
        }
        // Returned when nothing has the focus or the focus is outside these containers, such as in
        // the menu bar; a walk that leaves the panel then shows this text in the failed
        // comparison.
        return QStringLiteral("(outside the panel)");
    }

    static QStringList Reversed(const QStringList& list)
    {
        // The first entry stays in place and the rest are reversed: {A, B, C, D} gives {A, D, C,
        // B}, which is the order Shift+Tab visits when the walk starts at A and A is recorded
        // first. The list must not be empty, since front is read unconditionally.
        QStringList reversed = {list.front()};
        for (qsizetype i = list.size() - 1; i > 0; --i)
            reversed << list[i];
        return reversed;
    }

    // Presses SPLIT FOLDER and waits for the run on its worker to end.
    void Split()
    {
        // The spy is made before the click, so an end signal sent soon after the click is still
        // counted.
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        form->Button5->click();
        // wait runs the event loop until the signal arrives or 20 seconds pass; on timeout the
        // test fails here rather than at a later check on files that were never placed.
        QVERIFY(ended.wait(20000));
    }

private slots:
    void init()
    {
        // A fresh folder for every test run, removed by cleanup; isValid fails when it could not
        // be made.
        temp = std::make_unique<QTemporaryDir>();
        QVERIFY(temp->isValid());
        // Each test keeps the journals of its runs in a folder of its own.
        qputenv("XDG_STATE_HOME", QFile::encodeName(temp->filePath(QStringLiteral("state"))));
        // The desktop is made before the window, which is built on it, and FormCreate is called
        // once after construction, as the restart in the Keep Together test repeats it.
        desktop = std::make_unique<TestDesktop>();
        form = std::make_unique<TAppForm>(*desktop);
        form->FormCreate();
    }

    void cleanup()
    {
        // The loader is given the test folder and no file name while that folder still exists,
        // after every test and before the folder is deleted, so a language loaded by a test such
        // as the German one is followed by this load before the next test starts.
        LoadLanguageFrom(temp->path() + u'/', 0, QString());
        // Teardown is the reverse of set-up: the window goes before the desktop it refers to, and
        // the folder last, since the journals and runs live in it.
        form.reset();
        desktop.reset();
        temp.reset();
    }

    void startsWithIdentityAndNoMessage()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("KESTRIX - Plarion"));
        QCOMPARE(AppVersion(), QStringLiteral("1.0"));
        // The trailing slash is what lets other tests join a file name straight onto the data
        // folder, as the Keep Together test does with "settings.ini".
        QVERIFY(DataFolder().endsWith(u'/'));
        // A window that has only been created has asked the desktop for nothing: no box, beep,
        // chooser or page.
        QVERIFY(desktop->events.isEmpty());
    }

    void windowIsFixedAtDesignSize()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The central area is 474 by 319 pixels; the status bar checked below sits at y 300 with
        // height 19, so 300 + 19 = 319 fills it to the bottom edge.
        QCOMPARE(form->centralWidget()->size(), QSize(474, 319));
        // Equal minimum and maximum sizes make the window unresizable; the hints below remove the
        // maximize button but keep minimize.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form->StatusBar1->geometry(), QRect(0, 300, 474, 19));
        // The size is set in pixels, not points, so it is the same 11 pixels whatever the screen's
        // resolution.
        QCOMPARE(form->font().pixelSize(), 11);
        QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("Tahoma"));
        // The window background takes the button colour, so the panel and its buttons share one
        // face colour.
        QCOMPARE(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
        QVERIFY(form->Button5->font().bold());
        QCOMPARE(form->Button5->font().pixelSize(), 13);
    }

    void menuAsDesigned()
    {
        // Only the File and Help menus sit in the bar.
        QCOMPARE(form->menuBar()->actions().size(), 2);
        QCOMPARE(form->File1->title(), QStringLiteral("File"));
        const QList<QAction*> file = {form->Preview1, form->UndoLastSplit1, form->Stop1,
                                      form->N2,       form->KeepTogether1,  form->N1,
                                      form->Exit1};
        // The exact order matters, separators N2 and N1 included, as the mouse test in the Keep
        // Together test clicks by the item's geometry.
        QCOMPARE(form->File1->actions(), file);
        QCOMPARE(form->Stop1->text(), QStringLiteral("Stop"));
        QCOMPARE(form->Stop1->shortcut(), QKeySequence(Qt::Key_Escape));
        QVERIFY(!form->Stop1->isEnabled());  // nothing runs
        QCOMPARE(form->Preview1->text(), QStringLiteral("Preview..."));
        QVERIFY(form->Preview1->isEnabled());
        QCOMPARE(form->UndoLastSplit1->text(), QStringLiteral("Undo Last Split"));
        QVERIFY(!form->UndoLastSplit1->isEnabled());  // no run recorded yet
        QVERIFY(form->N2->isSeparator());
        QCOMPARE(form->KeepTogether1->text(), QStringLiteral("Keep a Shot's Files Together"));
        QVERIFY(form->KeepTogether1->isCheckable());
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
        // Each listed item must carry a picture; the object name in the failure message tells
        // which one has none.
        for (QAction* item :
             {form->Exit1, form->Help2, form->Language1, form->SendFeedback1, form->About1})
            QVERIFY2(!item->icon().isNull(), qPrintable(item->objectName()));
    }

    void controlsAtTheirPlaces_data()
    {
        QTest::addColumn<QRect>("place");  // width and height 0: sized to the text
        // Each row tag is a control's object name, and the test looks the control up by it, so a
        // renamed control fails the lookup rather than the position check.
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
        // Positions are relative to each control's parent: the tab widget sits in the central
        // area, while the controls from Label4 onward sit on its pages, and the radio buttons and
        // Edit3 inside their group boxes.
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
        // GroupBox1 and GroupBox2 are on the "By Date" page, 3 + 46 + 6 = 55 pixels apart from top
        // to top.
        QTest::newRow("GroupBox1") << QRect(3, 3, 300, 46);
        QTest::newRow("RadioButton1") << QRect(8, 18, 0, 0);
        QTest::newRow("RadioButton2") << QRect(79, 18, 0, 0);
        QTest::newRow("RadioButton3") << QRect(153, 18, 0, 0);
        QTest::newRow("RadioButton4") << QRect(230, 18, 0, 0);
        QTest::newRow("GroupBox2") << QRect(3, 55, 300, 46);
        QTest::newRow("Edit3") << QRect(8, 17, 121, 21);
        QTest::newRow("Button5") << QRect(8, 261, 458, 30);
    }

    void controlsAtTheirPlaces()
    {
        QFETCH(QRect, place);
        // The data tag is Latin-1 and used as the object name to find; findChild searches all
        // descendants, so controls on hidden pages are found too.
        const auto* control =
            form->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(control);
        QCOMPARE(control->pos(), place.topLeft());
        // Rows with width 0 check only the corner, since those controls size themselves to their
        // text and font.
        if (place.width() > 0)
            QCOMPARE(control->size(), place.size());
    }

    void designValues()
    {
        // The size field starts at 1073741824, which is 2^30, the same value the "1 GB" preset
        // sets.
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
            {form->RadioButton4, QStringLiteral("Taken")},
            {form->GroupBox2, QStringLiteral("Format")},
            {form->Edit3, QStringLiteral("yyyy-mm-dd")},
            {form->Button5, QStringLiteral("SPLIT FOLDER")},
        };
        for (const auto& [control, text] : texts) {
            QString shown;
            // The casts are tried from the most specific text holder: labels, line edits, buttons
            // (push and radio), group boxes; the last branch takes every remaining entry as one of
            // the two spin fields, which are the only others in the table.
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
        // The defaults are Copy for the mode and Modified for the date kind.
        QVERIFY(form->RadioButton6->isChecked());
        QVERIFY(form->RadioButton2->isChecked());
        QCOMPARE(form->PageControl1->count(), 3);
        // The first page, "By Size", is shown at start.
        QCOMPARE(form->PageControl1->currentIndex(), 0);
        QCOMPARE(form->PageControl1->tabText(0), QStringLiteral("By Size"));
        QCOMPARE(form->PageControl1->tabText(1), QStringLiteral("By Amount"));
        QCOMPARE(form->PageControl1->tabText(2), QStringLiteral("By Date"));
    }

    void splitButtonPictures()
    {
        const QIcon picture = form->Button5->icon();
        // The picture is drawn at 16 by 16 with device pixel ratio 1 in the given mode and brought
        // to one pixel format, so the image comparison is pixel by pixel and not affected by
        // formats.
        const auto image = [&](QIcon::Mode mode) {
            return picture.pixmap(QSize(16, 16), 1.0, mode)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        const auto file = [](const char* name) {
            return QImage(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        // The normal picture is the bundled arrow, and the disabled one is the bundled grey
        // picture, not a greyed version Qt would make.
        QCOMPARE(image(QIcon::Normal), file("sign-right"));
        QCOMPARE(image(QIcon::Disabled), file("sign-right-gray"));
    }

    void tabOrder()
    {
        // The order Tab visits the panel's controls, across all three pages.
        const QList<QWidget*> expected = {
            form->Edit1,        form->Button3,      form->Edit2,        form->Button4,
            form->RadioButton6, form->RadioButton7, form->PageControl1, form->SpinEdit1,
            form->Button7,      form->Button8,      form->Button9,      form->Button10,
            form->SpinEdit2,    form->RadioButton1, form->RadioButton2, form->RadioButton3,
            form->RadioButton4, form->Edit3,        form->Button5};
        QList<QWidget*> chain;
        // Walks the whole focus chain once around from Edit1 and keeps each listed widget on its
        // first visit; labels, inner widgets and repeats are skipped, so only the relative order
        // of the listed controls is compared.
        QWidget* widget = form->Edit1;
        do {
            if (expected.contains(widget) && !chain.contains(widget))
                chain << widget;
            widget = widget->nextInFocusChain();
        } while (widget != form->Edit1);
        QCOMPARE(chain, expected);
    }

    // The arrow keys keep to their own choice: from Copy, Right picks Move and Down does nothing,
    // where it used to check Accessed on the hidden page. The split follows what the keys chose.
    void arrowKeysKeepToTheirChoice()
    {
        // Arrow-key navigation only works in an active window, hence this first.
        ShowActive();
        PrepareFolders();
        // Three days of modification; the access times are all today's.
        for (int day = 1; const QString& name : QDir(source).entryList(QDir::Files)) {
            // entryList sorts by name, so a.txt, b.txt and c.txt get days 1, 2 and 3 by the
            // post-increment.
            QFile file(source + u'/' + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Only the modification time is set; the access times stay as the creation left them,
            // so a split by Accessed would put all three in one folder.
            QVERIFY(file.setFileTime(QDateTime(QDate(2020, 1, day++), QTime(12, 0)),
                                     QFileDevice::FileModificationTime));
        }
        form->Edit1->setFocus();
        // Four Tabs from Edit1 pass Button3, Edit2 and Button4 and land on the mode group's
        // checked button, which is Copy.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->RadioButton6);
        // Each key, then the button with the focus, which is the checked one of its choice.
        const std::pair<Qt::Key, QRadioButton*> steps[] = {
            {Qt::Key_Right, form->RadioButton7}, {Qt::Key_Down, form->RadioButton7},
            {Qt::Key_Up, form->RadioButton7},    {Qt::Key_Left, form->RadioButton6},
            {Qt::Key_Right, form->RadioButton7}, {Qt::Key_Down, form->RadioButton7}};
        // After each key the focus must be on the expected button, that button checked, and
        // Modified still checked: a key within the mode group never reaches the date group on its
        // hidden page.
        for (const auto& [key, next] : steps) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(QApplication::focusWidget(), next);
            QVERIFY(next->isChecked());
            QVERIFY(form->RadioButton2->isChecked());
        }
        // Move was the last key's choice, so Copy is off; the other date kinds stay unchecked from
        // the start.
        QVERIFY(!form->RadioButton6->isChecked());
        QVERIFY(!form->RadioButton1->isChecked() && !form->RadioButton3->isChecked() &&
                !form->RadioButton4->isChecked());

        // On "By Date" the date kinds keep to theirs in turn, and the mode stays Move.
        form->PageControl1->setCurrentIndex(2);
        // The focus is set by hand on the checked date kind, as Tab would put it there.
        form->RadioButton2->setFocus();
        // Right from Modified goes to Accessed and Taken, Down on the last button stays, Left goes
        // back to Created, Up on the first button stays and Right returns to Modified; no key
        // wraps around, and the walk ends on Modified, which the split then uses.
        const std::pair<Qt::Key, QRadioButton*> dateSteps[] = {
            {Qt::Key_Right, form->RadioButton3}, {Qt::Key_Right, form->RadioButton4},
            {Qt::Key_Down, form->RadioButton4},  {Qt::Key_Left, form->RadioButton3},
            {Qt::Key_Left, form->RadioButton2},  {Qt::Key_Left, form->RadioButton1},
            {Qt::Key_Up, form->RadioButton1},    {Qt::Key_Right, form->RadioButton2}};
        for (const auto& [key, next] : dateSteps) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(QApplication::focusWidget(), next);
            QVERIFY(next->isChecked());
            // The mode chosen earlier stays Move during all of the date group's keys.
            QVERIFY(form->RadioButton7->isChecked());
        }

        // Moved, one folder per modification day.
        Split();
        // Move leaves the source without files.
        QCOMPARE(QDir(source).entryList(QDir::Files).size(), 0);
        // Each file lands in a folder named by its own modification day in the default format, one
        // folder per file here, since the three days differ.
        QCOMPARE(SubFolders(destination),
                 QStringList({QStringLiteral("2020-01-01"), QStringLiteral("2020-01-02"),
                              QStringLiteral("2020-01-03")}));
    }

    // Taken, chosen with the keys as a person would, splits by the capture date inside each file;
    // a file without one goes by its modification time.
    void takenSplitsByTheCaptureDate()
    {
        ShowActive();
        PrepareFolders();
        // A failing QVERIFY inside the lambda returns only from the lambda; the check also
        // requires that every byte was written.
        const auto write = [&](const char* name, const QByteArray& bytes) {
            QFile file(source + u'/' + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        };
        // A JPEG whose capture date field is given in its colon-separated form.
        write("photo.jpg", mediatest::Jpeg({"2019:12:31 23:59:58"}));
        // The Matroska time is a count in nanoseconds: the difference of two second counts,
        // 613224000, times 1000000000; the LL suffixes keep the product in 64 bits.
        write("clip.mkv",
              mediatest::Matroska("matroska", (1591531200LL - 978307200LL) *
                                                  1000000000LL));  // 2020-06-07 12:00 UTC
        // The three text files carry no capture date and get one common modification day, so they
        // end up in one folder together.
        for (const QString& name :
             {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}) {
            QFile file(source + u'/' + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2021, 2, 3), QTime(12, 0)),
                                     QFileDevice::FileModificationTime));
        }
        form->PageControl1->setCurrentIndex(2);
        form->RadioButton2->setFocus();
        // Two Right presses from Modified pass Accessed and check Taken, moving the focus with the
        // choice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), form->RadioButton4);
        QVERIFY(form->RadioButton4->isChecked());

        Split();
        // Three folders: one from the photo's capture date, one from the clip's, one from the text
        // files' modification day, sorted by name.
        QCOMPARE(SubFolders(destination),
                 QStringList({QStringLiteral("2019-12-31"), QStringLiteral("2020-06-07"),
                              QStringLiteral("2021-02-03")}));
        QVERIFY(QFile::exists(destination + QStringLiteral("/2019-12-31/photo.jpg")));
        QVERIFY(QFile::exists(destination + QStringLiteral("/2020-06-07/clip.mkv")));
        // The three text files share their folder; the photo and clip are in theirs, checked
        // above.
        QCOMPARE(QDir(destination + QStringLiteral("/2021-02-03")).entryList(QDir::Files).size(),
                 3);
    }

    // Tab and Shift+Tab walk every control of the shown page once, each choice at its checked
    // button, also after the mode's buttons have had the focus.
    void tabWalksEachPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("walk");
        // The mode appears once, at RadioButton7, since the test chooses Move first and Tab stops
        // only on a group's checked button.
        const QStringList head = {QStringLiteral("Edit1"),        QStringLiteral("Button3"),
                                  QStringLiteral("Edit2"),        QStringLiteral("Button4"),
                                  QStringLiteral("RadioButton7"), QStringLiteral("PageControl1")};
        // On each page its own controls follow the tab widget, and SPLIT FOLDER closes the walk;
        // controls of hidden pages never show.
        QTest::newRow("By Size") << 0 << head + QStringList{QStringLiteral("SpinEdit1"),
                                                            QStringLiteral("Button7"),
                                                            QStringLiteral("Button8"),
                                                            QStringLiteral("Button9"),
                                                            QStringLiteral("Button10"),
                                                            QStringLiteral("Button5")};
        QTest::newRow("By Amount")
            << 1 << head + QStringList{QStringLiteral("SpinEdit2"), QStringLiteral("Button5")};
        // On the date page the date kind group is one stop at its checked button, Modified by
        // default.
        QTest::newRow("By Date") << 2
                                 << head + QStringList{QStringLiteral("RadioButton2"),
                                                       QStringLiteral("Edit3"),
                                                       QStringLiteral("Button5")};
    }

    void tabWalksEachPage()
    {
        QFETCH(int, page);
        QFETCH(QStringList, walk);
        ShowActive();
        // The page is chosen before any focus moves, so the walk sees only its controls.
        form->PageControl1->setCurrentIndex(page);
        form->RadioButton6->setFocus();
        // Right on Copy checks Move and moves the focus with it, so the walk is checked after the
        // mode's buttons have had the focus.
        QTest::keyClick(form->RadioButton6, Qt::Key_Right);  // Move, with the focus
        for (const auto& [key, order] :
             {std::pair{Qt::Key_Tab, walk}, std::pair{Qt::Key_Backtab, Reversed(walk)}}) {
            // Both directions start at Edit1, so each walk's first entry is Edit1.
            form->Edit1->setFocus();
            QStringList walked;
            // Each control is recorded before its key; the walk ends when the focus is back at
            // Edit1 or after walk.size() + 1 entries, so a chain that never comes back ends and
            // fails the comparison.
            do {
                walked << FocusedControl();
                QTest::keyClick(QApplication::focusWidget(), key);
            } while (FocusedControl() != QStringLiteral("Edit1") && walked.size() <= walk.size());
            QCOMPARE(walked, order);
        }
    }

    // Enter presses the focused button, as Space does.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("event");  // what the desktop was asked for, if anything
        QTest::addColumn<QString>("limit");  // the size field's text afterwards
        // Return on a Select... button opens a folder chooser, which the desktop records as
        // "folder"; the size field keeps its value.
        QTest::newRow("Select... source")
            << u"Button3"_s << int(Qt::Key_Return) << u"folder"_s << u"1073741824"_s;
        QTest::newRow("Select... destination")
            << u"Button4"_s << int(Qt::Key_Enter) << u"folder"_s << u"1073741824"_s;
        // A preset button pressed with Return sets the field and asks nothing of the desktop.
        QTest::newRow("1 MB") << u"Button7"_s << int(Qt::Key_Return) << u""_s << u"1048576"_s;
        QTest::newRow("100 MB") << u"Button9"_s << int(Qt::Key_Enter) << u""_s << u"104857600"_s;
        // With both fields still "[None]", SPLIT FOLDER stops at the source check and shows a box
        // instead of starting a run.
        QTest::newRow("SPLIT FOLDER")
            << u"Button5"_s << int(Qt::Key_Return) << u"message"_s << u"1073741824"_s;
    }

    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QString, event);
        QFETCH(QString, limit);
        ShowActive();
        // The field starts at 1 GB for every row, so the rows for 1 MB and 100 MB show a change
        // and the others none.
        form->SpinEdit1->setValue(1073741824);
        auto* pressed = form->findChild<QPushButton*>(button);
        pressed->setFocus();
        QTest::keyClick(pressed, Qt::Key(key));
        // Exactly one event or none; a second event, such as a beep, fails the comparison.
        QCOMPARE(desktop->events, event.isEmpty() ? QStringList() : QStringList{event});
        QCOMPARE(form->SpinEdit1->text(), limit);
        // Only the SPLIT FOLDER row checks the box text; the last recorded message is the one the
        // key raised.
        if (event == QStringLiteral("message"))
            QVERIFY(Plain(desktop->messages.back().text)
                        .startsWith(QStringLiteral("Directory not found!")));
    }

    // A folder dropped on either folder field fills it, a file its folder; anything else is
    // refused as it hovers, and a drop of it changes nothing.
    void dropsOnTheFolderFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("dropped");  // paths under the test's folder, or URLs
        QTest::addColumn<QString>("text");         // plain text dropped along, if any
        QTest::addColumn<QString>("filled");       // under the test's folder; empty: refused
        // Dropped items are paths under the test folder or, when they contain a colon, URLs; the
        // expected text is a path under the test folder, and an empty one means refused.
        QTest::newRow("folder") << u"Edit1"_s << QStringList{u"source"_s} << u""_s << u"source"_s;
        QTest::newRow("folder, to the destination")
            << u"Edit2"_s << QStringList{u"source"_s} << u""_s << u"source"_s;
        // A trailing slash is dropped from the folder that fills the field.
        QTest::newRow("folder with a slash")
            << u"Edit2"_s << QStringList{u"source/"_s} << u""_s << u"source"_s;
        // A file fills the field with the folder that holds it.
        QTest::newRow("file") << u"Edit1"_s << QStringList{u"source/a.txt"_s} << u""_s
                              << u"source"_s;
        // A link to a folder fills the field with the link's own path, not the folder it points
        // to.
        QTest::newRow("link to a folder")
            << u"Edit1"_s << QStringList{u"link"_s} << u""_s << u"link"_s;
        // More than one item is refused, even when each would be taken alone.
        QTest::newRow("two folders")
            << u"Edit1"_s << QStringList{u"source"_s, u"out"_s} << u""_s << u""_s;
        QTest::newRow("missing") << u"Edit1"_s << QStringList{u"gone"_s} << u""_s << u""_s;
        QTest::newRow("web page") << u"Edit2"_s << QStringList{u"https://example.org/source"_s}
                                  << u""_s << u""_s;
        // Plain text without any URL is refused, even when it reads as a folder path.
        QTest::newRow("text") << u"Edit1"_s << QStringList{} << u"/tmp"_s << u""_s;
    }

    void dropsOnTheFolderFields()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, dropped);
        QFETCH(QString, text);
        QFETCH(QString, filled);
        // PrepareFolders makes the source and fills both fields; the field under test is set back
        // to "[None]" below, so a refused drop leaves that text.
        PrepareFolders();
        // "out" exists for the row that drops two folders.
        QVERIFY(QDir().mkpath(temp->filePath(QStringLiteral("out"))));
        // QFile::link makes a symbolic link here; it fails when "link" already exists.
        QVERIFY(QFile::link(source, temp->filePath(QStringLiteral("link"))));
        auto* edit = form->findChild<QLineEdit*>(field);
        edit->setText(QStringLiteral("[None]"));
        // The field must take drops itself; otherwise the events below would not reach any drop
        // handling of its own.
        QVERIFY(edit->acceptDrops());
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& item : std::as_const(dropped))
            urls << (item.contains(u':') ? QUrl(item) : QUrl::fromLocalFile(temp->filePath(item)));
        data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);

        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // Sent straight to the field, without the window routing DropOnto uses and without a move
        // event, so the field decides on the enter alone.
        QApplication::sendEvent(edit, &enter);
        // The refusal happens while hovering: the enter is accepted exactly when the drop would
        // fill the field.
        QCOMPARE(enter.isAccepted(), !filled.isEmpty());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
        QCOMPARE(drop.isAccepted(), !filled.isEmpty());
        // A refused drop leaves "[None]"; a taken one leaves the full path.
        QCOMPARE(edit->text(),
                 filled.isEmpty() ? QStringLiteral("[None]") : temp->filePath(filled));
    }

    // While a split, a preview or an undo runs, a folder dragged onto either field is refused: the
    // fields keep the folders the task reads, so the window names them at its end and SPLIT FOLDER
    // runs them again. Idle again, the window takes the same drop.
    void dropsOnTheBusyWindowAreRefused_data()
    {
        // One row for each task that sets the window busy.
        QTest::addColumn<QString>("task");
        QTest::newRow("split") << u"split"_s;
        QTest::newRow("preview") << u"preview"_s;
        QTest::newRow("undo") << u"undo"_s;
    }

    void dropsOnTheBusyWindowAreRefused()
    {
        QFETCH(QString, task);
        PrepareFolders();
        const QString other = temp->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        ShowActive();
        // An undo needs a recorded run, so the undo row splits first and undoes that run.
        if (task == u"undo"_s)
            Split();
        bool tried = false;
        bool taken = false;
        // The first status line shown while a task runs triggers one attempt: a drop on Edit1, and
        // on Edit2 only if Edit1 refused; tried keeps it to a single attempt.
        connect(form->StatusBar1, &QStatusBar::messageChanged, form.get(), [&](const QString&) {
            if (tried || !form->IsSplitting())
                return;
            tried = true;
            taken = DropOnto(form->Edit1, other) || DropOnto(form->Edit2, other);
        });
        // Whenever a preview window shows modally it is closed with Button2, so the preview row
        // ends without a run.
        const WhenModal<TPreviewForm> closePreview(
            [](TPreviewForm* preview) { preview->Button2->click(); });
        // The one answer, Yes, is for the undo row's confirmation; the other rows ask nothing.
        desktop->answers = {true};
        // The spy follows the task's own end signal, so each row waits for the right one.
        QSignalSpy ended(form.get(), task == u"split"_s     ? &TAppForm::SplitEnded
                                     : task == u"preview"_s ? &TAppForm::PreviewEnded
                                                            : &TAppForm::UndoEnded);
        if (task == u"split"_s)
            form->Button5->click();
        else if (task == u"preview"_s)
            form->Preview1->trigger();
        else
            form->UndoLastSplit1->trigger();
        QVERIFY(ended.wait(20000));
        // The attempt happened during the task, and neither field took the drop.
        QVERIFY(tried);
        QVERIFY(!taken);
        // Both fields still hold the folders the task read.
        QCOMPARE(form->Edit1->text(), source);
        QCOMPARE(form->Edit2->text(), destination);
        // QTRY polls until the window is idle and no modal window is left, since a preview may
        // still be closing after its end signal.
        QTRY_VERIFY(!form->IsSplitting() && QApplication::activeModalWidget() == nullptr);
        // The same drop, now on the idle window, is taken and fills Edit1.
        QVERIFY(DropOnto(form->Edit1, other));
        QCOMPARE(form->Edit1->text(), other);
    }

    void helpOpensTheProductPage()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Edit2->setFocus();
        // F1 pressed in a field and the menu item each open the help page; the desktop records
        // both, so two equal addresses are expected.
        QTest::keyClick(form->Edit2, Qt::Key_F1);
        form->Help2->trigger();
        QCOMPARE(desktop->urls, QStringList(2, HelpRoot + QStringLiteral("plarion/")));
    }

    void helpSlug_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("slug");
        // Capitals A to Z are lowered and each blank becomes a hyphen, so "Ab Cd" gives "ab-cd".
        QTest::newRow("capitals and a blank") << QStringLiteral("Ab Cd") << QStringLiteral("ab-cd");
        // Each blank gives its own hyphen: two blanks give "--".
        QTest::newRow("two blanks") << QStringLiteral("A  B") << QStringLiteral("a--b");
        // Letters outside A to Z keep their case, so "ÄB Ünd" gives "Äb-Ünd".
        QTest::newRow("letters beyond A-Z keep their case")
            << QStringLiteral("ÄB Ünd") << QStringLiteral("Äb-Ünd");
    }

    void helpSlug()
    {
        QFETCH(QString, product);
        QFETCH(QString, slug);
        // The address is the help root, the slug and a trailing slash.
        QCOMPARE(OnlineHelpUrl(product), HelpRoot + slug + u'/');
    }

    void sourceIsCheckedFirst()
    {
        // With both fields still "[None]" the source is checked first and the destination is never
        // reached.
        form->Button5->click();
        QCOMPARE(desktop->events, QStringList{QStringLiteral("message")});
        // The caption is compared with the current language's translation of "WARNING", so the
        // check holds in any language.
        QCOMPARE(desktop->messages[0].caption, Translate(QStringLiteral("WARNING")));
        // The lines of a box are separated by carriage returns; the folder text, here "[None]",
        // follows a blank line.
        QCOMPARE(Plain(desktop->messages[0].text),
                 QStringLiteral("Directory not found!\r\r[None]"));
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Warning);
    }

    void destinationMustNotBeBlank_data()
    {
        // Each row is a destination that is blank: the default text or only whitespace.
        QTest::addColumn<QString>("text");
        QTest::newRow("[None]") << QStringLiteral("[None]");
        QTest::newRow("three blanks") << QStringLiteral("   ");
        QTest::newRow("tab and line feed") << QStringLiteral("\t\n");
    }

    void destinationMustNotBeBlank()
    {
        QFETCH(QString, text);
        // The source is a real folder, so the check reaches the destination.
        form->Edit1->setText(temp->path());
        form->Edit2->setText(text);
        form->Button5->click();
        QCOMPARE(desktop->events, QStringList{QStringLiteral("message")});
        QCOMPARE(desktop->messages[0].caption, Translate(QStringLiteral("WARNING")));
        // The box quotes the destination exactly as typed, whitespace included.
        QCOMPARE(Plain(desktop->messages[0].text), QStringLiteral("Directory error!\r\r") + text);
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Warning);
    }

    void missingDestinationIsCreated()
    {
        PrepareFolders();
        // Set on every "Splitting:" line, so the last such line decides; each must find the button
        // disabled and the busy cursor on.
        bool busyShown = false;
        connect(form->StatusBar1, &QStatusBar::messageChanged, form.get(),
                [&](const QString& text) {
                    if (text.startsWith(QStringLiteral("Splitting:")))
                        busyShown = !form->Button5->isEnabled() && QApplication::overrideCursor() &&
                                    QApplication::overrideCursor()->shape() == Qt::BusyCursor;
                });
        Split();
        QVERIFY(busyShown);
        // A run that ends well is reported with a beep alone, no box.
        QCOMPARE(desktop->events, QStringList{QStringLiteral("beep")});
        // The three 10-byte files fit the default 1 GB limit, so one folder, "1", is made.
        QCOMPARE(SubFolders(destination), QStringList{QStringLiteral("1")});
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);
        QCOMPARE(QDir(source).entryList(QDir::Files).size(), 3);  // copied, not moved
        QVERIFY(form->Button5->isEnabled());
        // The busy cursor is removed when the run ends.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(Plain(form->StatusBar1->currentMessage()),
                 QStringLiteral("Done: 3 of 3 files placed."));
    }

    // Clicks made while a run lasts are swallowed: they start no second run, not even after it.
    void inputDuringARunIsSwallowed()
    {
        PrepareFolders();
        bool clicked = false;
        // On the first status line shown while SPLIT FOLDER is disabled, the button is enabled for
        // the click and disabled again, and the Move button is clicked; clicked makes this happen
        // once.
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
        // One beep means one run: the click on SPLIT FOLDER did not start another after the first
        // ended.
        QCOMPARE(desktop->events, QStringList{QStringLiteral("beep")});
        // Copy still checked: the click on Move during the run was swallowed too.
        QVERIFY(form->RadioButton6->isChecked());
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);
    }

    void presets_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("value");
        // Each preset is a power of two: 1 MB is 2^20 = 1048576, and 10 MB and 100 MB are 10 and
        // 100 times that.
        QTest::newRow("1 MB") << QStringLiteral("Button7") << QStringLiteral("1048576");
        QTest::newRow("10 MB") << QStringLiteral("Button8") << QStringLiteral("10485760");
        QTest::newRow("100 MB") << QStringLiteral("Button9") << QStringLiteral("104857600");
        // 1 GB is 2^30 = 1073741824, the field's default.
        QTest::newRow("1 GB") << QStringLiteral("Button10") << QStringLiteral("1073741824");
    }

    void presets()
    {
        QFETCH(QString, button);
        QFETCH(QString, value);
        // The field is set to 5 first, so every preset's click shows a change.
        Paste(form->SpinEdit1, QStringLiteral("5"));
        form->findChild<QPushButton*>(button)->click();
        QCOMPARE(form->SpinEdit1->text(), value);
    }

    // 2^32 + 10 read as 32 bits would be 10: every 10-byte file in its own folder.
    void limitBeyond32Bits()
    {
        PrepareFolders();
        // Cleared by an empty paste, then typed digit by digit, which the field's filter lets
        // through.
        Paste(form->SpinEdit1, QString());
        QTest::keyClicks(form->SpinEdit1, QStringLiteral("4294967306"));
        QCOMPARE(form->SpinEdit1->text(), QStringLiteral("4294967306"));
        // The full limit, 4294967306, holds all 30 bytes in one folder; a limit of 10 would give
        // each 10-byte file a folder of its own.
        Split();
        QCOMPARE(SubFolders(destination), QStringList{QStringLiteral("1")});
    }

    void badLimitIsReportedAfterTheBeep()
    {
        PrepareFolders();
        // Pasted, so the letter stays in the field; typing it would have been refused with a beep.
        Paste(form->SpinEdit1, QStringLiteral("12a"));
        QCOMPARE(form->SpinEdit1->text(), QStringLiteral("12a"));
        Split();
        // The beep comes first and the error box after it.
        QCOMPARE(desktop->events, (QStringList{QStringLiteral("beep"), QStringLiteral("message")}));
        QCOMPARE(desktop->messages[0].caption, QStringLiteral("Plarion"));
        QCOMPARE(Plain(desktop->messages[0].text),
                 QStringLiteral("'12a' is not a valid integer value."));
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Error);
        // The run stopped before making any folder, so the destination does not exist.
        QVERIFY(!QDir(destination).exists());
        // The window is idle again: button enabled, no busy cursor.
        QVERIFY(form->Button5->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(Plain(form->StatusBar1->currentMessage()),
                 QStringLiteral("Stopped: no file placed."));
    }

    // The first conflict ends the run; what was placed before stays.
    // The box and the status line name the file the run stopped at, as the preview and the
    // command line do.
    void failedRunKeepsWhatWasPlaced()
    {
        PrepareFolders();
        // A 1-byte b.txt already in folder "1" is in the way of the run's b.txt; a.txt is placed
        // before it and c.txt never is.
        QVERIFY(QDir().mkpath(destination + QStringLiteral("/1")));
        MakeFiles(destination + QStringLiteral("/1"), {QStringLiteral("b.txt")}, 1);
        Split();
        QCOMPARE(desktop->events, (QStringList{QStringLiteral("beep"), QStringLiteral("message")}));
        QCOMPARE(desktop->messages[0].caption, QStringLiteral("Plarion"));
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Error);
        const QString stoppedAt = source + QStringLiteral("/b.txt");
        const QString box = desktop->messages[0].text;
        // The box starts with the full path of the source file the run stopped at, then a colon
        // and the reason, and ends with a full stop.
        QVERIFY2(box.startsWith(stoppedAt + QStringLiteral(": ")) && box.endsWith(u'.'),
                 qPrintable(box));
        QVERIFY(QFile::exists(destination + QStringLiteral("/1/a.txt")));
        // The run ended at b.txt, so c.txt was not placed.
        QVERIFY(!QFile::exists(destination + QStringLiteral("/1/c.txt")));
        // The status line counts 1 of 3 and names the same file as the box.
        QCOMPARE(Plain(form->StatusBar1->currentMessage()),
                 QStringLiteral("Stopped: 1 of 3 files placed. Stopped at ") + stoppedAt + u'.');
        // In the unstripped message the path is set apart as a value, as Isolated gives it.
        QVERIFY(form->StatusBar1->currentMessage().contains(Isolated(stoppedAt)));
    }

    void activeTabDecides_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("folders");  // "year" stands for the files' year
        // By size all three files fit one folder.
        QTest::newRow("By Size") << 0 << QStringList{QStringLiteral("1")};
        // By amount with a limit of 1 each file gets a folder of its own.
        QTest::newRow("By Amount")
            << 1 << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        // By date with the format "yyyy" one folder is named by the year of the files'
        // modification times.
        QTest::newRow("By Date") << 2 << QStringList{QStringLiteral("year")};
    }

    void activeTabDecides()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, folders);
        PrepareFolders();
        // The amount is pasted so all rows share it; only the page shown decides which setting the
        // split uses.
        Paste(form->SpinEdit2, QStringLiteral("1"));
        form->Edit3->setText(QStringLiteral("yyyy"));
        form->PageControl1->setCurrentIndex(tab);
        Split();
        // The year is read from a.txt after the run, which copied and left the sources in place;
        // the test fails if the three files straddle a new year.
        const QString year = QFileInfo(source + QStringLiteral("/a.txt"))
                                 .lastModified()
                                 .toString(QStringLiteral("yyyy"));
        // The placeholder "year" in the expected list is replaced by the year read.
        folders.replaceInStrings(QStringLiteral("year"), year);
        QCOMPARE(SubFolders(destination), folders);
    }

    // File > Keep a Shot's Files Together, chosen with the mouse in the open menu: a split by
    // amount then keeps the raw file, its JPEG and its sidecar in one folder, and the choice is
    // in settings.ini for the next start, where the item shows it checked; chosen again, it is
    // off for good.
    void keepTogetherIsChosenInTheMenuAndKept()
    {
        // The whole file and whether it existed are saved first, so the guard can put the
        // program's settings back after the test.
        const QString ini = DataFolder() + QStringLiteral("settings.ini");
        QFile kept(ini);
        const bool existed = kept.exists();
        const QByteArray before = kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray();
        kept.close();
        // The data folder is the program's own here: what the test keeps there goes again.
        const auto restore = qScopeGuard([&] {
            // The guard runs on every return, failed checks included: it removes the file and
            // writes the old bytes back only when the file existed before, so a file this test
            // made is gone afterwards.
            QFile::remove(ini);
            QFile back(ini);
            if (existed && back.open(QIODevice::WriteOnly))
                back.write(before);
        });
        // Chooses the item as a user would: a mouse click on the menu's title in the bar, a wait
        // for the menu to open, a click at the middle of the item, and a wait for the menu to
        // close.
        const auto choose = [this] {
            QMenuBar* bar = form->menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->actionGeometry(form->File1->menuAction()).center());
            QTRY_VERIFY(form->File1->isVisible());
            QTest::mouseClick(form->File1, Qt::LeftButton, {},
                              form->File1->actionGeometry(form->KeepTogether1).center());
            QTRY_VERIFY(!form->File1->isVisible());
        };
        ShowActive();
        QVERIFY(!form->KeepTogether1->isChecked());
        choose();
        QVERIFY(form->KeepTogether1->isChecked());
        // Choosing the item asks nothing of the desktop.
        QVERIFY(desktop->events.isEmpty());

        PrepareFolders();
        // Three files of one shot share the stem "IMG_1": the raw file, its sidecar and its JPEG.
        MakeFiles(source,
                  {QStringLiteral("IMG_1.CR2"), QStringLiteral("IMG_1.CR2.xmp"),
                   QStringLiteral("IMG_1.JPG")},
                  10);
        Paste(form->SpinEdit2, QStringLiteral("4"));  // apart, IMG_1.CR2 would join a, b and c
        form->PageControl1->setCurrentIndex(1);
        Split();
        // With the choice on the three shot files move as one unit; 3 + 3 files would pass the
        // limit of 4, so they start folder "2".
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files),
                 QStringList(
                     {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
        QCOMPARE(QDir(destination + QStringLiteral("/2")).entryList(QDir::Files),
                 QStringList({QStringLiteral("IMG_1.CR2"), QStringLiteral("IMG_1.CR2.xmp"),
                              QStringLiteral("IMG_1.JPG")}));

        // The next start.
        form.reset();
        // A new window on the same desktop reads the choice kept in settings, as at the program's
        // next start.
        form = std::make_unique<TAppForm>(*desktop);
        form->FormCreate();
        QVERIFY(form->KeepTogether1->isChecked());
        ShowActive();
        // Chosen again, the item turns off.
        choose();
        QVERIFY(!form->KeepTogether1->isChecked());
        form.reset();
        // A further new window finds it off, so turning it off was kept as well.
        form = std::make_unique<TAppForm>(*desktop);
        form->FormCreate();
        QVERIFY(!form->KeepTogether1->isChecked());
    }

    void modeDecidesCopyOrMove()
    {
        PrepareFolders();
        // A real mouse click on Move, through the same path a user takes.
        QTest::mouseClick(form->RadioButton7, Qt::LeftButton);
        Split();
        QVERIFY(QDir(source).isEmpty());
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);

        // d.txt is the only file now in the source; with Copy it is copied into the existing
        // folder "1", beside the three moved files, which are still under the limit.
        MakeFiles(source, {QStringLiteral("d.txt")}, 10);
        QTest::mouseClick(form->RadioButton6, Qt::LeftButton);
        Split();
        QVERIFY(QFile::exists(source + QStringLiteral("/d.txt")));
        QVERIFY(QFile::exists(destination + QStringLiteral("/1/d.txt")));
    }

    void pickersShareTheLastFolder()
    {
        // Three answers, consumed in order by the choosers; the empty string is a cancelled
        // chooser.
        desktop->chosenFolders = {QStringLiteral("/src/chosen"), QString(),
                                  QStringLiteral("/dst/chosen")};
        form->Button3->click();
        // The source chooser was the first and got the first answer.
        QCOMPARE(form->Edit1->text(), QStringLiteral("/src/chosen"));
        form->Button4->click();  // cancelled
        QCOMPARE(form->Edit2->text(), QStringLiteral("[None]"));
        form->Button4->click();
        QCOMPARE(form->Edit2->text(), QStringLiteral("/dst/chosen"));
        form->Button3->click();  // cancelled
        QCOMPARE(form->Edit1->text(), QStringLiteral("/src/chosen"));
        // Each chooser starts at the last folder chosen with either button: none at first, then
        // the source folder twice (once for the cancelled chooser), then the destination folder.
        QCOMPARE(desktop->chooserStarts,
                 (QStringList{QString(), QStringLiteral("/src/chosen"),
                              QStringLiteral("/src/chosen"), QStringLiteral("/dst/chosen")}));
        // All four choosers have the same title, whichever field they fill.
        QCOMPARE(desktop->chooserTitles, QStringList(4, QStringLiteral("Select folder:")));
    }

    void spinEditTakesNumberCharactersOnly()
    {
        SpinEdit* field = form->SpinEdit2;
        Paste(field, QString());
        // The system's decimal point, so the typed character is the one the field accepts.
        const QString decimalPoint = QLocale().decimalPoint();
        // Plus, minus, digits and the decimal point are taken without a beep, even in this order.
        QTest::keyClicks(field, QStringLiteral("+-12") + decimalPoint);
        QVERIFY(desktop->events.isEmpty());
        QTest::keyClicks(field, QStringLiteral("a "));
        QTest::keyClick(field, Qt::Key_Return);
        // "a", the blank and Return each beep: three beeps in all.
        QCOMPARE(desktop->events, QStringList(3, QStringLiteral("beep")));
        QTest::keyClick(field, Qt::Key_Backspace);
        // Backspace removed the decimal point, leaving the rest as typed; the letter and the blank
        // never entered the field.
        QCOMPARE(field->text(), QStringLiteral("+-12"));
    }

    void spinEditSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stepped");
        QTest::newRow("up") << QStringLiteral("41") << int(Qt::Key_Up) << QStringLiteral("42");
        // Down from 0 goes below zero: no lower limit of 0.
        QTest::newRow("down below zero")
            << QStringLiteral("0") << int(Qt::Key_Down) << QStringLiteral("-1");
        // A "$" prefix reads the text as hexadecimal: "$10" is 16, so Up gives 17, written in
        // decimal.
        QTest::newRow("hexadecimal")
            << QStringLiteral("$10") << int(Qt::Key_Up) << QStringLiteral("17");
        // A text that is not a number counts as 0, so Up gives 1.
        QTest::newRow("not a number counts as 0")
            << QStringLiteral("12a") << int(Qt::Key_Up) << QStringLiteral("1");
        QTest::newRow("beyond 32 bits")
            << QStringLiteral("5368709120") << int(Qt::Key_Up) << QStringLiteral("5368709121");
        // 2147483647 is the top of 32 bits; one more goes past it without wrapping.
        QTest::newRow("past the 32-bit top")
            << QStringLiteral("2147483647") << int(Qt::Key_Up) << QStringLiteral("2147483648");
        // The 64-bit top stays where it is when stepped up; the bottom below does the same when
        // stepped down.
        QTest::newRow("64-bit top stays")
            << QStringLiteral("9223372036854775807") << int(Qt::Key_Up)
            << QStringLiteral("9223372036854775807");
        QTest::newRow("64-bit bottom stays")
            << QStringLiteral("-9223372036854775808") << int(Qt::Key_Down)
            << QStringLiteral("-9223372036854775808");
        // One past the 64-bit top is not a valid number, so it counts as 0 and Down gives -1.
        QTest::newRow("beyond 64 bits counts as 0")
            << QStringLiteral("9223372036854775808") << int(Qt::Key_Down) << QStringLiteral("-1");
        // Page keys do not step the value.
        QTest::newRow("page keys do nothing")
            << QStringLiteral("7") << int(Qt::Key_PageUp) << QStringLiteral("7");
    }

    void spinEditSteps()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, stepped);
        // Pasted, so texts the typing filter would refuse, such as "12a" or "$10", reach the
        // field.
        Paste(form->SpinEdit1, text);
        QTest::keyClick(form->SpinEdit1, Qt::Key(key));
        QCOMPARE(form->SpinEdit1->text(), stepped);
    }

    // The mouse wheel steps as the arrows do: one a notch, within 64 bits.
    void spinEditWheel()
    {
        // 5368709120 is 5 times 2^30, beyond 32 bits.
        Paste(form->SpinEdit1, QStringLiteral("5368709120"));
        const auto turn = [&](int delta) {
            // One notch of 120 eighths of a degree on the vertical wheel; a positive delta turns
            // up, a negative one down.
            QWheelEvent notch(QPointF(5, 5), form->SpinEdit1->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            // Sent straight to the field, so no window routing or focus is involved.
            QApplication::sendEvent(form->SpinEdit1, &notch);
        };
        turn(120);
        QCOMPARE(form->SpinEdit1->text(), QStringLiteral("5368709121"));
        turn(-120);
        turn(-120);
        // One notch up and two down: 5368709120 + 1 - 2 = 5368709119.
        QCOMPARE(form->SpinEdit1->text(), QStringLiteral("5368709119"));
    }

    // SPLIT FOLDER hands the run to a worker: the click returns while the run goes on, the window
    // busy; the end comes back through the event loop.
    void splitRunsOffTheInterfaceThread()
    {
        PrepareFolders();
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        form->Button5->click();
        // The click has returned while the run still goes on: the window is busy, the button
        // disabled and the busy cursor set.
        QVERIFY(form->IsSplitting());
        QVERIFY(!form->Button5->isEnabled());
        QVERIFY(QApplication::overrideCursor());
        // No beep yet: the end of the run has not been reported.
        QVERIFY(desktop->events.isEmpty());
        // The end arrives only through the event loop, which the wait keeps running.
        QVERIFY(ended.wait(20000));
        // Idle again after the end, with the beep of a run that ended well.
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
        // A box of the window's own, shown modally while the run goes on; its exec runs a nested
        // event loop.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("IMPORTANT"), QStringLiteral("News"),
                        QMessageBox::Ok, form.get());
        bool closedByReturn = false;
        // The handler presses Return on the box and notes whether it closed; if it did not, it
        // rejects the box, so exec returns and the test ends with a failure instead of hanging.
        const WhenModal<QMessageBox> answer([&](QMessageBox* shown) {
            QTest::keyClick(shown, Qt::Key_Return);
            closedByReturn = !shown->isVisible();
            if (!closedByReturn)
                shown->reject();
        });
        box.exec();
        QVERIFY(closedByReturn);
        // The run may already have ended while the box was open; otherwise wait for its end.
        QVERIFY(ended.count() == 1 || ended.wait(20000));
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);
    }

    // The source folder is listed and sorted on the worker: the status bar says so at once, and
    // the event loop goes on until the first count of files placed, which comes after the listing.
    void interfaceIsServedWhileTheFolderIsListed()
    {
        PrepareFolders();
        // Ten thousand empty files make the listing and sorting take long enough to see the loop
        // turn meanwhile.
        constexpr int kFiles = 10000;
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(QFile(source + QStringLiteral("/many-%1").arg(i)).open(QIODevice::WriteOnly));
        // Moves are renames within one file system, which are quick.
        form->RadioButton7->click();  // moves, which are quick
        int ticks = 0;
        int ticksBeforeCount = -1;
        // A zero-interval timer fires each time the event loop has nothing else to do, so ticks
        // counts the loop's turns.
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        // The tick count is noted at the first line with a count of files placed, which comes only
        // after the listing.
        connect(form->StatusBar1, &QStatusBar::messageChanged, [&](const QString& text) {
            if (ticksBeforeCount < 0 && text.contains(QStringLiteral(" files placed")))
                ticksBeforeCount = ticks;
        });
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        form->Button5->click();
        // The line is shown at once, before the listing has begun.
        QCOMPARE(Plain(form->StatusBar1->currentMessage()),
                 QStringLiteral("Splitting: reading the source folder..."));
        // Started after the click, so only turns during the run are counted.
        ticker.start(0);
        QVERIFY(ended.wait(20000));
        // At least one turn before the first count: the loop served the interface while the worker
        // listed.
        QVERIFY2(ticksBeforeCount > 0, "the interface waited for the listing");
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(),
                 kFiles + 3);
    }

    // Undo Last Split: offered once a run has placed something, confirmed in a box naming the run,
    // done on the worker, its outcome in a box; then no longer offered.
    void undoLastSplitPutsBackTheLastRun()
    {
        PrepareFolders();
        // Move, so the undo has files to move back.
        form->RadioButton7->click();  // move
        Split();
        // The item is offered once a run has placed files.
        QVERIFY(form->UndoLastSplit1->isEnabled());
        QCOMPARE(QDir(source).entryList(QDir::Files).size(), 0);

        // Answered No: nothing happens.
        {
            // Cleared, so the comparison below counts only this step's events.
            desktop->events.clear();
            // The only answer is No.
            desktop->answers = {false};
            form->UndoLastSplit1->trigger();
            QCOMPARE(desktop->events, QStringList{QStringLiteral("ask")});
            const TestDesktop::Question& asked = desktop->questions.back();
            QCOMPARE(asked.caption, QStringLiteral("Confirmation"));
            QCOMPARE(asked.yes, QStringLiteral("Yes"));
            QCOMPARE(asked.no, QStringLiteral("No"));
            QVERIFY2(Plain(asked.text).startsWith(QStringLiteral("Undo the last split?\r\r")),
                     qPrintable(Plain(asked.text)));
            // The arrow stays on one line with the paths' ends beside it.
            QVERIFY2(Plain(asked.text)
                         .endsWith(QStringLiteral(", move by size\r") + source +
                                   QStringLiteral("\u00A0->\u00A0") + destination +
                                   QStringLiteral("\r3 files")),
                     qPrintable(Plain(asked.text)));
            // Nothing started: the window is idle and the placed files are still where the run put
            // them.
            QVERIFY(!form->IsSplitting());
            QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);
        }

        desktop->events.clear();
        QSignalSpy ended(form.get(), &TAppForm::UndoEnded);
        desktop->answers = {true};
        form->UndoLastSplit1->trigger();
        QCOMPARE(desktop->events, QStringList{QStringLiteral("ask")});
        desktop->events.clear();
        // The undo runs on the worker too, so the window is busy and the item is no longer
        // offered.
        QVERIFY(form->IsSplitting());
        QVERIFY(!form->UndoLastSplit1->isEnabled());
        QVERIFY(ended.wait(20000));
        QCOMPARE(QDir(source).entryList(QDir::Files),
                 QStringList(
                     {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
        // The run made the destination and the folder above it too.
        QVERIFY(!QDir(destination).exists());
        // "out" was made by the run too and is removed along with "split" and "1", the 3 folders
        // the box counts.
        QVERIFY(!QDir(temp->filePath(QStringLiteral("out"))).exists());
        // A beep, then the outcome box.
        QCOMPARE(desktop->events, QStringList({QStringLiteral("beep"), QStringLiteral("message")}));
        const QString outcome = Plain(desktop->messages.back().text);
        QVERIFY2(outcome.endsWith(QStringLiteral(
                     " undone: 3 files moved back, 0 copies deleted, 3 folders removed.")),
                 qPrintable(outcome));
        QCOMPARE(desktop->messages.back().icon, BoxIcon::Information);
        QCOMPARE(desktop->messages.back().caption, QStringLiteral("Plarion"));
        // The status line shows the same text as the box.
        QCOMPARE(Plain(form->StatusBar1->currentMessage()), outcome);
        QVERIFY(!form->UndoLastSplit1->isEnabled());
    }

    // Preview... runs the dry run and shows its plan and summary, touching nothing; Split there
    // runs the same split for real, Close leaves everything as it was.
    void previewShowsThePlan_data()
    {
        QTest::addColumn<bool>("split");
        // Split runs the planned split for real; Close leaves everything as it was.
        QTest::newRow("Split") << true;
        QTest::newRow("Close") << false;
    }

    void previewShowsThePlan()
    {
        QFETCH(bool, split);
        PrepareFolders();
        form->RadioButton7->click();  // move
        // The flags start at the wrong values, so a handler that never runs fails the checks
        // below.
        QStringList rows;
        QString summary;
        bool warned = true;
        bool destinationMade = true;
        // The handler reads the preview's list, summary, warning and the destination's state while
        // the window is open, then chooses Split or Close.
        WhenModal<TPreviewForm> answer([&](TPreviewForm* preview) {
            QAbstractItemModel* model = preview->List1->model();
            for (int row = 0; row < model->rowCount(); ++row)
                rows << Plain(model->index(row, 0).data().toString());
            summary = Plain(preview->Label1->text());
            warned = preview->Label2->isVisible();
            // The preview ran and made no destination folder.
            destinationMade = QDir(destination).exists();
            // Uniform item sizes let the list lay out many rows without measuring each one.
            QVERIFY(preview->List1->uniformItemSizes());
            QCOMPARE(preview->windowTitle(), QStringLiteral("Preview"));
            (split ? preview->Button1 : preview->Button2)->click();
        });
        QSignalSpy previewed(form.get(), &TAppForm::PreviewEnded);
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        form->Preview1->trigger();
        // The end of the preview may come before its window has been read, so QTRY waits for the
        // rows.
        QVERIFY(previewed.wait(20000));
        QTRY_VERIFY(!rows.isEmpty());
        QCOMPARE(
            rows,
            QStringList(
                {source + QStringLiteral("/a.txt -> ") + destination + QStringLiteral("/1/a.txt"),
                 source + QStringLiteral("/b.txt -> ") + destination + QStringLiteral("/1/b.txt"),
                 source + QStringLiteral("/c.txt -> ") + destination +
                     QStringLiteral("/1/c.txt")}));
        // The summary begins with the counts: 3 files, 30 bytes, 1 folder, new.
        QVERIFY2(summary.startsWith(
                     QStringLiteral("3 files, 30 bytes in 1 folder (1 new, 0 existing); ")),
                 qPrintable(summary));
        // No warning: the files fit.
        QVERIFY(!warned);
        QVERIFY(!destinationMade);
        // Split on the preview starts the run; its end signal is awaited next.
        if (split) {
            QVERIFY(ended.wait(20000));
            QCOMPARE(QDir(source).entryList(QDir::Files).size(), 0);
            QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files).size(), 3);
            QVERIFY(form->UndoLastSplit1->isEnabled());
            QCOMPARE(desktop->events, QStringList{QStringLiteral("beep")});
        } else {
            // A short wait, so a run started by mistake would have time to show.
            QTest::qWait(50);
            QVERIFY(ended.isEmpty());
            QCOMPARE(QDir(source).entryList(QDir::Files).size(), 3);
            QVERIFY(!QDir(destination).exists());
            QVERIFY(!form->UndoLastSplit1->isEnabled());  // nothing recorded
            QVERIFY(desktop->events.isEmpty());
        }
        QVERIFY(!form->IsSplitting());
        // The preview item is offered again in both cases.
        QVERIFY(form->Preview1->isEnabled());
    }

    // The preview checks the folders as SPLIT FOLDER does, before any run.
    void previewChecksTheFoldersFirst()
    {
        // With both fields still "[None]" the preview stops at the source check, as SPLIT FOLDER
        // does.
        form->Preview1->trigger();
        QCOMPARE(desktop->events, QStringList{QStringLiteral("message")});
        QCOMPARE(desktop->messages[0].caption, QStringLiteral("WARNING"));
        QCOMPARE(Plain(desktop->messages[0].text),
                 QStringLiteral("Directory not found!\r\r[None]"));
        QVERIFY(!form->IsSplitting());
    }

    // The preview shows where the run would stop, after what it would place first, and names
    // that are not UTF-8 as the command line shows them.
    void previewShowsTheStop()
    {
        PrepareFolders();
        // A name of bytes that are not UTF-8, made as the system takes it.
        std::FILE* odd = std::fopen((QFile::encodeName(source) + "/caf\xE9.txt").constData(), "w");
        // The file is made with fopen from raw bytes, so the name on disk is exactly those bytes.
        QVERIFY(odd);
        std::fclose(odd);
        QVERIFY(QDir().mkpath(destination + QStringLiteral("/1")));
        // An empty b.txt already in folder "1" is in the way of the run's b.txt.
        QFile taken(destination + QStringLiteral("/1/b.txt"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        QStringList rows;
        QString summary;
        WhenModal<TPreviewForm> answer([&](TPreviewForm* preview) {
            QAbstractItemModel* model = preview->List1->model();
            for (int row = 0; row < model->rowCount(); ++row)
                rows << Plain(model->index(row, 0).data().toString());
            summary = Plain(preview->Label1->text());
            preview->Button2->click();
        });
        QSignalSpy previewed(form.get(), &TAppForm::PreviewEnded);
        form->Preview1->trigger();
        QVERIFY(previewed.wait(20000));
        // Two rows: the placement of a.txt and the stop at b.txt; nothing after the stop is
        // planned.
        QTRY_COMPARE(rows.size(), 2);
        QCOMPARE(rows[0],
                 source + QStringLiteral("/a.txt -> ") + destination + QStringLiteral("/1/a.txt"));
        // The error is the system's text, quoted after the translated words.
        QVERIFY2(rows[1].startsWith(QStringLiteral("The split would stop here: \u201C")) &&
                     rows[1].contains(QStringLiteral("b.txt")) && rows[1].endsWith(u'\u201D'),
                 qPrintable(rows[1]));
        // The summary counts only what would be placed before the stop, in the singular for one
        // file.
        QCOMPARE(summary, QStringLiteral("1 file would be placed before the stop."));
        // The preview left the destination as it was: only the file in the way is there.
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files),
                 QStringList{QStringLiteral("b.txt")});

        // Without the file in the way the odd name comes last, escaped.
        QVERIFY(taken.remove());
        // The rows are collected again for the second preview.
        rows.clear();
        WhenModal<TPreviewForm> again([&](TPreviewForm* preview) {
            QAbstractItemModel* model = preview->List1->model();
            for (int row = 0; row < model->rowCount(); ++row)
                rows << Plain(model->index(row, 0).data().toString());
            preview->Button2->click();
        });
        form->Preview1->trigger();
        QVERIFY(previewed.wait(20000));
        // All four files are planned now: a, b and c, and the odd name, which sorts last.
        QTRY_COMPARE(rows.size(), 4);
        // The byte that is not UTF-8 is shown escaped as the text "\xE9", in both paths.
        QCOMPARE(rows[3], source + QStringLiteral("/caf\\xE9.txt -> ") + destination +
                              QStringLiteral("/1/caf\\xE9.txt"));
    }

    // A row of the preview longer than the first one is shown whole: the rows are as wide as the
    // widest, and the horizontal scroll bar reaches its end; so is the stop at the plan's end.
    void previewReachesTheEndOfEveryRow_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("longest");
        // A stop row naming a file of 300 letters, longer than any placement row.
        const QString stop = QStringLiteral("/photos/") + QString(300, u'w') +
                             QStringLiteral(".jpg: Permission denied");
        // Without a failure, row 500 with its long name is the widest.
        QTest::newRow("a later placement") << QString() << 500;
        // With a failure its row comes after the 1000 placements, at index 1000, and is the
        // widest.
        QTest::newRow("the stop") << stop << 1000;
    }

    void previewReachesTheEndOfEveryRow()
    {
        QFETCH(QString, failure);
        QFETCH(int, longest);
        auto plan = std::make_unique<PlanRecorder>();
        for (int i = 0; i < 1000; ++i) {
            // The file at index 500 has a 200-letter name, so the widest row is neither the first
            // nor the last placement.
            const QByteArray name = i == 500 ? "long-" + QByteArray(200, 'm') + ".jpg"
                                             : "f" + QByteArray::number(i) + ".jpg";
            // Each placement is recorded with a size of 1 byte.
            plan->Placed("/photos/" + name, "/sorted/1/" + name, 1);
        }
        // The preview is built directly from the plan and the failure text, with no parent window.
        TPreviewForm preview(std::move(plan), failure, nullptr);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QListView* list = preview.List1;
        const QModelIndex row = list->model()->index(longest, 0);
        // The width the row's full text needs in the list's font.
        const int textWidth = list->fontMetrics().horizontalAdvance(row.data().toString());
        // The row is at least as wide as its text, so nothing is cut off with an ellipsis.
        QVERIFY2(list->visualRect(row).width() >= textWidth,
                 qPrintable(
                     QStringLiteral("%1 < %2").arg(list->visualRect(row).width()).arg(textWidth)));
        QScrollBar* across = list->horizontalScrollBar();
        QVERIFY(across->isVisible());
        // The scroll range plus the visible width covers the whole text.
        QVERIFY(across->maximum() + list->viewport()->width() >= textWidth);
        // Scrolled to its end, the row's last characters show, not an ellipsis.
        list->scrollTo(row);
        // At the end of the scroll range the row's right edge is inside the visible area, so its
        // last characters show.
        across->setValue(across->maximum());
        const QRect shown = list->visualRect(row);
        QVERIFY(shown.right() <= list->viewport()->width() + 1);
        // When the environment variable names a folder, a picture of the scrolled window is saved
        // there for a person to look at.
        if (const QString pictures = qEnvironmentVariable("PLARION_WINDOW_PICTURES");
            !pictures.isEmpty())
            preview.grab().save(pictures + QStringLiteral("/preview-scrolled-") +
                                QString::number(longest) + QStringLiteral(".png"));
    }

    // Files that would not fit: the preview warns, and its Split is not offered.
    void previewWarnsWhenTheFilesDoNotFit()
    {
        auto plan = std::make_unique<PlanRecorder>();
        // 3 shifted left by 30 is 3 × 2^30 = 3221225472 bytes, three times the free space given
        // below.
        plan->Placed("/a/big.iso", "/b/1/big.iso", qint64(3) << 30);
        PlanSummary summary;
        summary.files = 1;
        summary.bytes = qint64(3) << 30;
        summary.newFolders = 1;
        // 1 shifted left by 30 is 2^30 = 1073741824 bytes free.
        summary.freeBytes = qint64(1) << 30;
        summary.neededBytes = qint64(3) << 30;
        plan->Summary(summary);
        // Built directly from the plan, with the main window as parent.
        TPreviewForm preview(std::move(plan), QString(), form.get());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY(preview.Label2->isVisible());
        // Sizes are given in GB with one decimal and in bytes with thousands grouping: 3221225472
        // bytes are 3.0 GB and 1073741824 bytes 1.0 GB.
        QCOMPARE(Plain(preview.Label2->text()),
                 QStringLiteral("The files do not fit: they need 3.0 GB (3,221,225,472 bytes), but "
                                "only 1.0 GB (1,073,741,824 bytes) are free on the destination's "
                                "disk."));
        // Split is not offered when the files do not fit.
        QVERIFY(!preview.Button1->isEnabled());
        // The summary label shows exactly what SummaryText makes of the recorded summary.
        QCOMPARE(Plain(preview.Label1->text()), SummaryText(summary));
        QCOMPARE(preview.List1->model()->rowCount(), 1);
    }

    // A long line in the status bar ends in an ellipsis, and its tooltip shows it whole.
    void statusBarElidesLongLines()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The window's status bar is taken as a StatusLine, whose ShownText is the possibly
        // shortened text on screen.
        auto* status = static_cast<StatusLine*>(form->StatusBar1);
        const QString shortLine = QStringLiteral("Done: 3 of 3 files placed.");
        // Over 200 characters, far wider than the 474-pixel window.
        const QString longLine =
            QStringLiteral("Splitting: 2 of 5 files placed - ") + QString(200, u'x') +
            QStringLiteral(".iso - the window closes when the split has ended");
        status->showMessage(longLine);
        // currentMessage keeps the whole line; only what is shown is shortened.
        QCOMPARE(status->currentMessage(), longLine);
        // The shown text ends in U+2026, the ellipsis, and fits the bar's width.
        QVERIFY(status->ShownText().endsWith(QChar(0x2026)));
        QVERIFY(status->fontMetrics().horizontalAdvance(status->ShownText()) <= status->width());
        // The tooltip carries the whole line.
        QCOMPARE(status->toolTip(), longLine);
        status->showMessage(shortLine);
        QCOMPARE(status->ShownText(), shortLine);
        // A line that fits has no tooltip; the long line's tooltip is cleared.
        QVERIFY(status->toolTip().isEmpty());
    }

    // In German every box and line about runs, undo and preview is German: no English text of
    // ours is left.
    void germanRunShowsNoEnglish()
    {
        // The German language file is loaded from the program's folder; cleanup loads again after
        // the test.
        LoadLanguageFrom(QStringLiteral(PLARION_PROGRAM_FOLDER), 0,
                         QStringLiteral("German.lang.txt"));
        QCOMPARE(CurrentLanguage(), QStringLiteral("German"));
        PrepareFolders();
        QString previewTitle;
        QString previewSummary;
        QStringList previewButtons;
        WhenModal<TPreviewForm> preview([&](TPreviewForm* window) {
            previewTitle = window->windowTitle();
            previewSummary = Plain(window->Label1->text());
            previewButtons = {window->Button1->text(), window->Button2->text()};
            // Split in the preview starts the run, so the end awaited is the split's.
            window->Button1->click();
        });
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        form->Preview1->trigger();
        QVERIFY(ended.wait(20000));
        QCOMPARE(previewTitle, QStringLiteral("Vorschau"));
        QCOMPARE(previewButtons,
                 QStringList({QStringLiteral("Aufteilen"), QStringLiteral("Schließen")}));
        QVERIFY2(previewSummary.startsWith(
                     QStringLiteral("3 Dateien, 30 Bytes in 1 Ordner (1 neu, 0 vorhanden); ")),
                 qPrintable(previewSummary));
        QCOMPARE(Plain(form->StatusBar1->currentMessage()),
                 QStringLiteral("Fertig: 3 von 3 Dateien abgelegt."));

        // Yes to the undo's confirmation.
        desktop->answers = {true};
        QSignalSpy undone(form.get(), &TAppForm::UndoEnded);
        form->UndoLastSplit1->trigger();
        QVERIFY(undone.wait(20000));
        const TestDesktop::Question& confirm = desktop->questions.back();
        QCOMPARE(confirm.caption, QStringLiteral("Bestätigung"));
        QVERIFY2(Plain(confirm.text)
                     .startsWith(QStringLiteral("Letzte Aufteilung rückgängig machen?\r\r")),
                 qPrintable(Plain(confirm.text)));
        // The run copied, so the confirmation names copying by size, and the outcome counts 0
        // files moved back and 3 copies deleted.
        QVERIFY2(Plain(confirm.text).contains(QStringLiteral(", kopieren nach Größe\r")) &&
                     Plain(confirm.text).endsWith(QStringLiteral("\r3 Dateien")),
                 qPrintable(Plain(confirm.text)));
        QCOMPARE(confirm.yes, QStringLiteral("Ja"));
        const TestDesktop::Message& result = desktop->messages.back();
        QCOMPARE(result.caption, QStringLiteral("Plarion"));
        QVERIFY2(Plain(result.text)
                     .endsWith(QStringLiteral(
                         " rückgängig gemacht: 0 Dateien zurückverschoben, 3 Kopien gelöscht, 3 "
                         "Ordner entfernt.")),
                 qPrintable(Plain(result.text)));

        // The box for a run that cannot be undone.
        form->UndoLastSplit1->setEnabled(true);
        // The item is enabled by hand, since the only run was undone; triggered, it shows the box
        // for a run that cannot be undone.
        form->UndoLastSplit1->trigger();
        QCOMPARE(desktop->messages.back().caption, QStringLiteral("Plarion"));
        QCOMPARE(Plain(desktop->messages.back().text),
                 QStringLiteral("Die letzte Aufteilung kann nicht rückgängig gemacht werden: sie "
                                "wurde bereits rückgängig gemacht."));
    }

    // After a run the focus is on SPLIT FOLDER, not in the source field with its text selected.
    void focusReturnsToSplitFolder()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        PrepareFolders();
        // The focus is on SPLIT FOLDER before the run, as after a click.
        form->Button5->setFocus();
        Split();
        // The focus is back on SPLIT FOLDER after the run, and the source field has no selection.
        QCOMPARE(QApplication::focusWidget(), form->Button5);
        QVERIFY(!form->Edit1->hasSelectedText());
    }

    // Closing during a run waits for its end, says so meanwhile, then closes.
    // A split stopped by Escape or by File > Stop ends after the file at hand: what it placed
    // stays placed, without an error box, the journal says it was stopped, and Undo Last Split
    // takes it back. While the run lasts only the menu bar takes input, with File > Stop alone in
    // it to choose.
    void stopEndsARunAfterTheFileAtHand_data()
    {
        QTest::addColumn<bool>("byMenu");
        // Escape stops the run through the keyboard; the other row stops it through the menu.
        QTest::newRow("Escape") << false;
        QTest::newRow("File > Stop") << true;
    }

    void stopEndsARunAfterTheFileAtHand()
    {
        QFETCH(bool, byMenu);
        ShowActive();
        PrepareFolders();
        // The run waits within its second file's copy until the stop has been asked for.
        QSemaphore reached;
        QSemaphore resume;
        // Atomic, since the hook runs on the worker thread while the test thread reads nothing of
        // it.
        std::atomic<int> copies = 0;
        // At the second file's DataCopied stage the hook releases reached and blocks on resume, so
        // the worker waits within b.txt until the test lets it go.
        platform::detail::copyStageHook = [&](platform::detail::CopyStage stage) {
            if (stage == platform::detail::CopyStage::DataCopied && ++copies == 2) {
                reached.release();
                resume.acquire();
            }
        };
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        // Return on SPLIT FOLDER starts the run, as a click does.
        QTest::keyClick(form->Button5, Qt::Key_Return, Qt::NoModifier);
        // QTRY keeps the event loop running until the worker has reached b.txt.
        QTRY_COMPARE(reached.available(), 1);
        QVERIFY(form->IsSplitting());
        QVERIFY(form->Stop1->isEnabled());
        // The menu is opened with the mouse; while the run lasts Preview, Undo and Exit are
        // disabled and the whole Help menu is too, leaving Stop the only item to choose.
        if (byMenu) {
            QMenuBar* bar = form->menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->actionGeometry(form->File1->menuAction()).center());
            QTRY_VERIFY(form->File1->isVisible());
            for (QAction* item : {form->Preview1, form->UndoLastSplit1, form->Exit1})
                QVERIFY2(!item->isEnabled(), qPrintable(item->text()));
            QVERIFY(!form->Help1->isEnabled());
            QTest::mouseClick(form->File1, Qt::LeftButton, {},
                              form->File1->actionGeometry(form->Stop1).center());
        } else {
            // Escape reaches the window from whatever has the focus, as the Stop item's shortcut.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        // Asked for once, Stop is no longer offered, and the status line tells the run will stop
        // after the file at hand.
        QVERIFY(!form->Stop1->isEnabled());
        QVERIFY2(form->StatusBar1->currentMessage().endsWith(
                     QStringLiteral(" - stopping after the file at hand")),
                 qPrintable(form->StatusBar1->currentMessage()));
        // Let go, the worker finishes b.txt and then stops, so 2 of 3 files are placed.
        resume.release();
        QVERIFY(ended.wait(20000));
        // The hook is cleared once the run has ended, so later tests copy without it.
        platform::detail::copyStageHook = nullptr;
        QCOMPARE(Plain(form->StatusBar1->currentMessage()),
                 QStringLiteral("Stopped: 2 of 3 files placed."));
        QCOMPARE(desktop->events, QStringList{QStringLiteral("beep")});
        QCOMPARE(QDir(destination + QStringLiteral("/1")).entryList(QDir::Files),
                 QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        // The journal's last run is read: stopped, with 2 files placed.
        const HistoryEntry run = FindRunToUndo();
        QCOMPARE(run.run.outcome, RunOutcome::Stopped);
        QCOMPARE(run.run.placed, 2);
        // Exit and Help are offered again; Stop is not, with nothing running.
        QVERIFY(form->Exit1->isEnabled() && form->Help1->isEnabled());
        QVERIFY(!form->Stop1->isEnabled());

        QVERIFY(form->UndoLastSplit1->isEnabled());
        QSignalSpy undone(form.get(), &TAppForm::UndoEnded);
        desktop->answers = {true};
        // The stopped run is undone: its copies are deleted and its folders removed, while the
        // sources were never touched.
        form->UndoLastSplit1->trigger();
        QVERIFY(undone.wait(20000));
        QVERIFY(!QDir(destination).exists());
        QCOMPARE(QDir(source).entryList(QDir::Files).size(), 3);
    }

    // A preview stops at once, by Escape or by closing the window, and shows no plan: the window
    // is idle again, or gone.
    void previewStopsAtOnce_data()
    {
        QTest::addColumn<bool>("byClosing");
        // Escape stops the preview and keeps the window; the other row closes the window.
        QTest::newRow("Escape") << false;
        QTest::newRow("closing the window") << true;
    }

    void previewStopsAtOnce()
    {
        QFETCH(bool, byClosing);
        ShowActive();
        PrepareFolders();
        bool asked = false;
        // The first line of the preview comes before its worker starts.
        connect(form->StatusBar1, &QStatusBar::messageChanged, form.get(),
                [&](const QString& text) {
                    // Acts once, on the preview's first line; close returns false while the
                    // preview runs, and the window goes only after the preview has ended.
                    if (asked || !text.startsWith(QStringLiteral("Preview: reading")))
                        return;
                    asked = true;
                    if (byClosing)
                        QVERIFY(!form->close());
                    else
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                });
        bool shown = false;
        // Any preview window that shows would set shown, which must stay false.
        WhenModal<TPreviewForm> answer([&](TPreviewForm* preview) {
            shown = true;
            preview->Button2->click();
        });
        QSignalSpy previewed(form.get(), &TAppForm::PreviewEnded);
        form->Preview1->trigger();
        QVERIFY(asked);
        QVERIFY(previewed.wait(20000));
        // A short wait, so a preview window that came late would have shown.
        QTest::qWait(50);
        QVERIFY(!shown);
        QVERIFY(!form->IsSplitting());
        // Closing leaves the window hidden after the preview's end; Escape leaves it shown.
        QCOMPARE(form->isVisible(), !byClosing);
        // Compared without Plain: the line carries no value set apart.
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("Preview stopped."));
        QVERIFY(desktop->events.isEmpty());
        QVERIFY(!QDir(destination).exists());
    }

    // A preview by the date taken tells the reading of the capture dates before it plans.
    void previewTellsTheReadingOfCaptureDates()
    {
        PrepareFolders();
        // A JPEG with a capture date, beside the three text files: 4 files whose dates must be
        // read.
        QFile photo(source + QStringLiteral("/photo.jpg"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write(mediatest::Jpeg({"2019:12:31 23:59:58"}));
        photo.close();
        form->PageControl1->setCurrentIndex(2);
        // Taken is chosen on the date page, so the preview reads capture dates before it plans.
        form->RadioButton4->click();
        QStringList lines;
        // Every status line is recorded in order, stripped of the marks.
        connect(form->StatusBar1, &QStatusBar::messageChanged, form.get(),
                [&](const QString& text) { lines << Plain(text); });
        WhenModal<TPreviewForm> answer([&](TPreviewForm* preview) { preview->Button2->click(); });
        QSignalSpy previewed(form.get(), &TAppForm::PreviewEnded);
        form->Preview1->trigger();
        QVERIFY(previewed.wait(20000));
        // Reading starts at 0 of 4; an index above 0 means it comes after the first line, which is
        // the reading of the folder.
        const qsizetype reading = lines.indexOf(QStringLiteral("Reading capture dates: 0 of 4"));
        QVERIFY2(reading > 0, qPrintable(lines.join(u'|')));
        QCOMPARE(lines.first(), QStringLiteral("Preview: reading the source folder..."));
        // The last line reports the 4 files planned.
        QCOMPARE(lines.last(), QStringLiteral("Preview: 4 files planned."));
    }

    void closeDuringARunClosesAfterIt()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        PrepareFolders();
        QSignalSpy ended(form.get(), &TAppForm::SplitEnded);
        form->Button5->click();
        // close returns false while the run lasts and the window stays visible.
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        QVERIFY2(Plain(form->StatusBar1->currentMessage())
                     .endsWith(QStringLiteral(" - the window closes when the split has ended")),
                 qPrintable(Plain(form->StatusBar1->currentMessage())));
        QVERIFY(ended.wait(20000));
        // After the run's end the window closed itself.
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
        // A file count of -1 means the folder is still being listed, and no count is shown.
        QTest::newRow("listing") << qint64(-1) << qint64(0) << QString() << qint64(0) << qint64(0)
                                 << QStringLiteral("Splitting: reading the source folder...");
        QTest::newRow("listed") << qint64(5) << qint64(0) << QString() << qint64(0) << qint64(0)
                                << QStringLiteral("Splitting: 0 of 5 files placed");
        QTest::newRow("placed") << qint64(5) << qint64(2) << QStringLiteral("b.txt") << qint64(0)
                                << qint64(0)
                                << QStringLiteral("Splitting: 2 of 5 files placed - b.txt");
        // 3 × 2^29 = 1610612736 bytes show as 1.5 GB, and 4 × 2^30 as 4.0 GB, each with one
        // decimal.
        QTest::newRow("within a large file")
            << qint64(5) << qint64(2) << QStringLiteral("big.iso") << (qint64(3) << 29)
            << (qint64(4) << 30)
            << QStringLiteral("Splitting: 2 of 5 files placed - big.iso (1.5 GB of 4.0 GB)");
        // Counts get thousands grouping, and a single byte is written in the singular.
        QTest::newRow("within a one-byte file")
            << qint64(100000) << qint64(99999) << QStringLiteral("z") << qint64(1) << qint64(1)
            << QStringLiteral("Splitting: 99,999 of 100,000 files placed - z (1 byte of 1 byte)");
    }

    void progressLines()
    {
        QFETCH(qint64, files);
        QFETCH(qint64, placed);
        QFETCH(QString, current);
        QFETCH(qint64, copied);
        QFETCH(qint64, size);
        QFETCH(QString, line);
        // The fields after size are the same for every row; the line depends on the five set from
        // the data.
        const QString text = ProgressText({files, placed, current, copied, size, 0, -1, false, {}});
        QCOMPARE(Plain(text), line);
        // The name is set apart from the line, and so is each figure.
        if (!current.isEmpty())
            QVERIFY(text.contains(QStringLiteral(" - ") + Isolated(current)));
        // The file count is set apart as a value, written with English grouping, as the expected
        // lines are.
        if (files >= 0)
            QVERIFY(text.contains(Isolated(QLocale(QLocale::English).toString(files))));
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
        // The picture drawn at 16 by 16 with device pixel ratio 1 equals the bundled file pixel by
        // pixel, both in one pixel format.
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
        // Controls are picked by their object name: one of the six prefixes and digits only, so
        // the tab widget and the widgets inside controls are left out.
        for (QWidget* widget : form->centralWidget()->findChildren<QWidget*>()) {
            if (widget->objectName().contains(QRegularExpression(
                    QStringLiteral("^(Label|Edit|Button|RadioButton|SpinEdit|GroupBox)\\d+$"))))
                controls << widget;
        }
        // 27 controls, the same set the design values list.
        QCOMPARE(controls.size(), 27);
        for (QWidget* control : std::as_const(controls)) {
            const QByteArray name = control->objectName().toLatin1();
            const QFontMetrics metrics = control->fontMetrics();
            if (auto* label = qobject_cast<QLabel*>(control)) {
                // A label's text fits the label's width.
                QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), name);
            } else if (auto* button = qobject_cast<QPushButton*>(control)) {
                QStyleOptionButton option;
                option.initFrom(button);
                // For a push button the style's content rectangle, without frame and margins, must
                // hold the text.
                const QRect contents =
                    button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                QVERIFY2(metrics.horizontalAdvance(button->text()) <= contents.width(), name);
            } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
                // A radio button must be at least as wide as it asks for, indicator and text
                // included.
                QVERIFY2(radio->sizeHint().width() <= radio->width(), name);
            } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
                // A group box's title gets 10 pixels beside it.
                QVERIFY2(metrics.horizontalAdvance(group->title()) + 10 <= group->width(), name);
            }
            const QWidget* parent = control->parentWidget();
            // Each control lies wholly inside its parent.
            QVERIFY2(parent->rect().contains(control->geometry()), name);
            // Only controls with the same parent are compared, so controls on different pages may
            // share a place.
            for (QWidget* other : std::as_const(controls)) {
                if (other != control && other->parentWidget() == parent)
                    QVERIFY2(!control->geometry().intersects(other->geometry()),
                             name + " runs into " + other->objectName().toLatin1());
            }
        }
        // Each tab is at least as wide as its text in the window's font.
        for (int tab = 0; tab < form->PageControl1->count(); ++tab) {
            QVERIFY(form->PageControl1->tabBar()->tabRect(tab).width() >=
                    form->fontMetrics().horizontalAdvance(form->PageControl1->tabText(tab)));
        }
    }

    // Without the design font another one stands in, and the panel grows as far as it needs.
    void fallbackFontStandsIn()
    {
        // Skipped where the design font is installed; this test only checks the fallback.
        if (QFontInfo(form->font()).family() == QStringLiteral("Tahoma"))
            QSKIP("The design font is installed; test-appform-fallback-font runs without it.");
        // The fallback family expected, still at 11 pixels.
        QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(form->font().pixelSize(), 11);
        // The panel may grow wider with the fallback font, but its height stays 319.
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
        // The pointer becomes null when the dialog object is destroyed, so it shows whether
        // closing freed the dialog.
        QPointer<QWidget> dialog;
        QString shownTitle;
        // A zero timer fires inside the modal loop the trigger starts, while the dialog is the
        // active modal widget.
        QTimer::singleShot(0, [&] {
            dialog = QApplication::activeModalWidget();
            if (dialog) {
                shownTitle = dialog->windowTitle();
                // A failing QCOMPARE here returns only from the lambda; the title check after the
                // trigger then fails the test.
                QCOMPARE(dialog->parentWidget(), form.get());
                dialog->close();
            }
        });
        form->findChild<QAction*>(item)->trigger();
        // The trigger returned once the dialog closed, and the title read was the expected one.
        QCOMPARE(shownTitle, title);
        // QTRY keeps the loop running until the dialog has been destroyed.
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(desktop->events.isEmpty());
    }

    void closeBoxEndsTheProgram()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // With nothing running, closing is accepted at once.
        QVERIFY(form->close());
        QVERIFY(!form->isVisible());
    }

    void exitEndsTheMessageLoop()
    {
        form->show();
        // Exit is queued for the event loop, so it acts inside exec below.
        QTimer::singleShot(0, form->Exit1, &QAction::trigger);
        QTimer guard;  // ends the loop with a failure should Exit not end it
        guard.setSingleShot(true);
        // The guard ends the loop with code 1, which fails the comparison below.
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(5000);
        // Exit ends the application's loop with code 0.
        QCOMPARE(QApplication::exec(), 0);
    }
};

// The test class runs through RunMainWindowTest: offscreen, with the application set-up, the
// update check kept local and the settings in a temporary folder.
int main(int argc, char* argv[])
{
    return RunMainWindowTest<TestAppForm>(argc, argv);
}

#include "test_appform.moc"
