// The language dialog driven as a user would, on the offscreen platform: its languages come from a
// temporary "Languages" folder, the chosen one is kept in a temporary data folder, and a restart
// starts a stand-in program in place of this one. The recording desktop answers its question.

#include "app/appform.h"
#include "app/translateform.h"
#include "core/identity.h"
#include "desktop/modalanswer.h"
#include "desktop/testdesktop.h"
#include "lang/language.h"
#include "recorder.h"
#include "startup/startup.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The address that designValues expects as the link's tooltip and that linkOpensTheTranslationPage
// expects the desktop to be asked to open; its host comes from a compile-time macro.
const QString TranslationPage = u"https://" PLARION_WEB_HOST "/translation/"_s;

// Returns an empty array when the file cannot be opened, so a missing settings file reads as
// empty; tests that care whether the file exists use QFile::exists instead.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects every item text in list order, empty ones included, so a test can compare the whole
// list in one QCOMPARE.
QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// True when `drawn` shows the flag `name` in its first 16 x 16 pixels. Only the flag's own rows, 2
// to 13, are compared; they are opaque but for their faint edges, which let the background show
// through a little.
bool ShowsFlag(const QImage& drawn, const QString& name)
{
    const QImage flag =
        QImage(u":/flags/%1.png"_s.arg(name)).convertToFormat(QImage::Format_ARGB32);
    // Both images go to ARGB32 so that pixel() yields comparable RGB values whatever format the
    // grab came in.
    const QImage shown = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 2; y < 14; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb a = flag.pixel(x, y);
            const QRgb b = shown.pixel(x, y);
            // Each channel may differ by up to 8, which absorbs the faint edges; alpha is not
            // compared. For example, a flag red of 200 against a drawn 206 passes, but against 209
            // it fails.
            if (qAbs(qRed(a) - qRed(b)) > 8 || qAbs(qGreen(a) - qGreen(b)) > 8 ||
                qAbs(qBlue(a) - qBlue(b)) > 8)
                return false;
        }
    }
    return true;
}

}  // namespace

// init gives each test function a fresh temporary folder, recording desktop, parent window and
// data folder, and cleanup tears them down again, so no test sees another's files or answers.
class TestTranslateForm : public QObject {
    Q_OBJECT

private:
    // Holds "program/Languages" for the language files, "data/" for the kept choice, and the
    // folder of the program to restart.
    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<TestDesktop> desktop;
    std::unique_ptr<QWidget> parent;  // the window the dialog opens over
    // The dialog is a Qt child of parent, so cleanup must reset it first; deleting parent first
    // would delete the dialog under this pointer.
    std::unique_ptr<TTranslateForm> dialog;
    // The path each dialog is handed as the program to start again; init creates it.
    QString restartProgram;

    QString Languages() const { return temp->filePath(u"program/Languages"_s); }
    // Relies on DataFolder ending in a slash, as the "data/" that init publishes does.
    QString SettingsIni() const { return DataFolder() + u"settings.ini"_s; }

    // Creates the folder on demand. Empty contents give a file with no entries. A failed QVERIFY
    // here only leaves this helper, so the calling test goes on.
    void AddLanguage(const QString& fileName, const QByteArray& contents = {})
    {
        QVERIFY(QDir().mkpath(Languages()));
        QFile file(Languages() + u'/' + fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // Loads the language file `name` from the temporary folder ("" for none) and opens a dialog.
    void Open(const QString& name = {})
    {
        // The folder passed is the parent of Languages(), which is where the dialog's list is
        // drawn from in these tests.
        LoadLanguageFrom(temp->filePath(u"program/"_s), 0, name);
        dialog = std::make_unique<TTranslateForm>(*desktop, KeepChosenLanguage, restartProgram,
                                                  parent.get());
        dialog->show();
        // Waiting for exposure makes positions, sizes and painting real before a test reads them.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    void Choose(const QString& item)
    {
        // An exact, case-sensitive match keeps items such as "english" and "English" apart;
        // setCurrentIndex then acts like a user's pick, so the translators box follows it.
        const int index =
            dialog->ComboBox1->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
        QVERIFY(index >= 0);
        dialog->ComboBox1->setCurrentIndex(index);
    }

    // German and Albanian, each naming its translators.
    void AddTwoLanguages()
    {
        AddLanguage(u"German.lang.txt"_s, "{INFO:Translated By}Greta\n");
        AddLanguage(u"Albanian.lang.txt"_s, "{INFO:Translated By}Arben\n");
    }

private slots:
    void init()
    {
        temp = std::make_unique<QTemporaryDir>();
        QVERIFY(temp->isValid());
        desktop = std::make_unique<TestDesktop>();
        parent = std::make_unique<QWidget>();
        // The data folder is moved into the temporary folder before any dialog exists, so every
        // settings.ini write lands there.
        Identity identity = CurrentIdentity();
        identity.dataFolder = temp->filePath(u"data/"_s);
        PublishIdentity(identity);
        QVERIFY(QDir().mkpath(DataFolder()));
        // The name holds spaces, both kinds of quote, $HOME, backticks and a semicolon;
        // yesKeepsTheChoiceAndRestarts expects the started program to record exactly this path.
        restartProgram = temp->filePath(u"a b 'c' \"d\" $HOME `touch injected`; x/plarion"_s);
        QVERIFY(QDir().mkpath(QFileInfo(restartProgram).path()));
        // The restart tests depend on this file existing; two of them later remove its execute
        // permission.
        QVERIFY(MakeRecorder(restartProgram));
    }

    void cleanup()
    {
        // Reset in reverse order of creation: the dialog before its parent, and the desktop it
        // refers to before the folder.
        dialog.reset();
        parent.reset();
        desktop.reset();
        temp.reset();
    }

    void layoutAsDesigned_data()
    {
        // Positions are compared in each control's parent coordinates, not the dialog's.
        QTest::addColumn<QRect>("place");  // width and height 0: sized to the text
        QTest::newRow("Label1") << QRect(8, 8, 0, 0);
        QTest::newRow("Label2") << QRect(8, 45, 0, 0);
        QTest::newRow("ComboBox1") << QRect(263, 8, 350, 24);
        QTest::newRow("RichEdit1") << QRect(263, 42, 350, 130);
        QTest::newRow("Panel2") << QRect(0, 181, 622, 1);
        QTest::newRow("Panel1") << QRect(0, 182, 622, 45);
        QTest::newRow("Label3") << QRect(8, 3, 177, 39);
        QTest::newRow("BitBtn1") << QRect(263, 6, 165, 33);
        QTest::newRow("BitBtn2") << QRect(448, 6, 165, 33);
    }

    void layoutAsDesigned()
    {
        QFETCH(QRect, place);
        Open();
        // Each row's tag must equal the control's objectName, or findChild returns null and the
        // test fails.
        const auto* control = dialog->findChild<QWidget*>(QLatin1String(QTest::currentDataTag()));
        QVERIFY(control);
        QCOMPARE(control->pos(), place.topLeft());
        // A zero width means only the position is checked, since the text decides the size.
        if (place.width() > 0)
            QCOMPARE(control->size(), place.size());
    }

    void designValues()
    {
        Open();
        QCOMPARE(dialog->size(), QSize(622, 227));
        // Equal minimum and maximum sizes make the dialog fixed-size.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(!(dialog->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(dialog->windowFlags() & Qt::WindowMinimizeButtonHint));
        QCOMPARE(dialog->parentWidget(), parent.get());
        QCOMPARE(dialog->windowTitle(), u"Language"_s);
        QCOMPARE(dialog->Label1->text(), u"User Interface Language:"_s);
        QCOMPARE(dialog->Label2->text(), u"Translated by:"_s);
        QCOMPARE(dialog->Label3->text(), u"Contribute to Translation"_s);
        QCOMPARE(dialog->BitBtn1->text(), u"OK"_s);
        QCOMPARE(dialog->BitBtn2->text(), u"Cancel"_s);
        QVERIFY(dialog->BitBtn1->isDefault());
        QCOMPARE(dialog->font().pixelSize(), 16);
        QCOMPARE(dialog->ComboBox1->font().pixelSize(), 13);
        QVERIFY(dialog->RichEdit1->isReadOnly());
        QCOMPARE(dialog->RichEdit1->lineWrapMode(), QPlainTextEdit::NoWrap);
        // The read-only box takes the window colour for its base.
        QCOMPARE(dialog->RichEdit1->palette().color(QPalette::Base),
                 dialog->palette().color(QPalette::Window));
        QVERIFY(dialog->Label3->font().underline());
        QCOMPARE(dialog->Label3->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(dialog->Label3->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(dialog->Label3->toolTip(), TranslationPage);
        QCOMPARE(dialog->VirtualImageList1.size(), 28);
    }

    void captionsAreTranslated()
    {
        // The file also carries the confirmation question's caption, text and buttons, so the
        // question itself can be checked for translation.
        AddLanguage(u"German.lang.txt"_s,
                    "{Language}Sprache\n{User Interface Language:}Sprache der Oberfl\xC3\xA4"
                    "che:\n{Translated by:}\xC3\x9C"
                    "bersetzt von:\n{OK}Gut\n{Cancel}Abbrechen\n"
                    "{Contribute to Translation}Beim \xC3\x9C"
                    "bersetzen helfen\n{Restart Application?}Neu starten?\n"
                    "{Confirmation}Best\xC3\xA4tigung\n{Yes}Ja\n{No}Nein\n");
        Open(u"German.lang.txt"_s);
        QCOMPARE(dialog->windowTitle(), u"Sprache"_s);
        QCOMPARE(dialog->Label1->text(), u"Sprache der Oberfläche:"_s);
        QCOMPARE(dialog->Label2->text(), u"Übersetzt von:"_s);
        QCOMPARE(dialog->Label3->text(), u"Beim Übersetzen helfen"_s);
        QCOMPARE(dialog->BitBtn1->text(), u"Gut"_s);
        QCOMPARE(dialog->BitBtn2->text(), u"Abbrechen"_s);

        // English differs from the German that is loaded, so OK must ask.
        Choose(u"English"_s);
        dialog->BitBtn1->click();
        // Only one event means the dialog asked and showed nothing else.
        QCOMPARE(desktop->events, QStringList{u"ask"_s});
        const TestDesktop::Question& asked = desktop->questions[0];
        QCOMPARE(asked.caption, u"Bestätigung"_s);
        QCOMPARE(asked.text, u"Neu starten?"_s);
        QCOMPARE(asked.yes, u"Ja"_s);
        QCOMPARE(asked.no, u"Nein"_s);
    }

    // Without language files there is nothing to choose: OK asks nothing.
    void onlyEnglishWithoutLanguageFiles()
    {
        Open();
        QCOMPARE(Items(dialog->ComboBox1), QStringList{u"English"_s});
        QCOMPARE(dialog->ComboBox1->currentText(), u"English"_s);
        // With no language file, English's translators box is expected to show this text.
        QCOMPARE(dialog->RichEdit1->toPlainText(), u"Kestrix"_s);
        dialog->BitBtn1->click();
        // Choosing the language that is already current asks nothing and simply accepts.
        QVERIFY(desktop->questions.empty());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    void listSortedWithoutRegardToCase()
    {
        AddTwoLanguages();
        AddLanguage(u"bosnian.lang.txt"_s);
        AddLanguage(u"xlang.txt"_s);  // no ".lang.txt": an empty item
        Open();
        // The sort ignores case: "bosnian" comes before "English" because b precedes e, whereas a
        // case-sensitive sort would put "English" and "German" first. The empty item sorts ahead
        // of all.
        QCOMPARE(Items(dialog->ComboBox1),
                 (QStringList{u""_s, u"Albanian"_s, u"bosnian"_s, u"English"_s, u"German"_s}));
        QCOMPARE(dialog->ComboBox1->currentText(), u"English"_s);
    }

    void opensOnTheCurrentLanguage()
    {
        AddTwoLanguages();
        Open(u"German.lang.txt"_s);
        QCOMPARE(dialog->ComboBox1->currentText(), u"German"_s);
        QCOMPARE(dialog->RichEdit1->toPlainText(), u"Greta"_s);
        Choose(u"Albanian"_s);
        QCOMPARE(dialog->RichEdit1->toPlainText(), u"Arben"_s);
        Choose(u"German"_s);
        // Confirming the current language closes the dialog without a question and writes no
        // settings file.
        dialog->BitBtn1->click();
        QVERIFY(desktop->questions.empty());
        QVERIFY(!dialog->isVisible());
        QVERIFY(!QFile::exists(SettingsIni()));
    }

    void noLeavesTheDialogOpenAndKeepsNothing()
    {
        AddTwoLanguages();
        Open();
        Choose(u"German"_s);
        // The one queued answer is No.
        desktop->answers = {false};
        dialog->BitBtn1->click();
        QCOMPARE(desktop->events, QStringList{u"ask"_s});
        QCOMPARE(desktop->questions[0].caption, u"Confirmation"_s);
        QCOMPARE(desktop->questions[0].text, u"Restart Application?"_s);
        QCOMPARE(desktop->questions[0].yes, u"Yes"_s);
        QCOMPARE(desktop->questions[0].no, u"No"_s);
        // After No, the dialog is still open, the selection is unchanged and nothing is written.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->ComboBox1->currentText(), u"German"_s);
        QVERIFY(!QFile::exists(SettingsIni()));
    }

    // The translators entry is split at commas, each part is trimmed and the parts are joined with
    // newlines. For example, " Anna\t,, Ben " splits into "Anna", "" and "Ben", which shows as
    // "Anna\n\nBen". A missing entry shows the key itself.
    void translators_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two names") << "{INFO:Translated By}Anna, Ben\n"_ba << u"Anna\nBen"_s;
        QTest::newRow("trailing comma gives an empty line")
            << "{INFO:Translated By}Anna, Ben,\n"_ba << u"Anna\nBen\n"_s;
        QTest::newRow("parts trimmed, empty ones kept")
            << "{INFO:Translated By} Anna\t,, Ben \n"_ba << u"Anna\n\nBen"_s;
        QTest::newRow("no entry shows the key") << "{OK}Gut\n"_ba << u"INFO:Translated By"_s;
        QTest::newRow("empty entry shows nothing") << "{INFO:Translated By}\n"_ba << u""_s;
    }

    void translators()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, shown);
        AddLanguage(u"Tested.lang.txt"_s, contents);
        Open();
        Choose(u"Tested"_s);
        QCOMPARE(dialog->RichEdit1->toPlainText(), shown);
    }

    // The item "a" of a.lang.txt.lang.txt reads a.lang.txt, here a FIFO: it must not block.
    void translatorsOfAFileThatCannotBeReadAreEmpty()
    {
        AddLanguage(u"a.lang.txt.lang.txt"_s, "{INFO:Translated By}Anna\n");
        // A FIFO opened for reading blocks until a writer appears, so the test only finishes if
        // the dialog never waits on it.
        QCOMPARE(mkfifo(QFile::encodeName(Languages() + u"/a.lang.txt"_s).constData(), 0600), 0);
        Open();
        Choose(u"a"_s);
        QCOMPARE(dialog->RichEdit1->toPlainText(), u""_s);
    }

    // A flag is looked up by the exact, case-sensitive item name; an unknown name and a lower-case
    // "english" both fall back to "xx".
    void flags_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("flag");
        QTest::newRow("English") << u"English"_s << u"us"_s;
        QTest::newRow("German") << u"German"_s << u"de"_s;
        QTest::newRow("PortugueseBrazil") << u"PortugueseBrazil"_s << u"br"_s;
        QTest::newRow("a name not in the table") << u"Esperanto"_s << u"xx"_s;
        QTest::newRow("english in lower case") << u"english"_s << u"xx"_s;
    }

    // The open list draws each item's flag at its left edge, centred in the row.
    void flags()
    {
        QFETCH(QString, item);
        QFETCH(QString, flag);
        // English needs no file: it is always listed.
        for (const QString& name :
             {u"German"_s, u"PortugueseBrazil"_s, u"Esperanto"_s, u"english"_s})
            AddLanguage(name + u".lang.txt"_s);
        Open();
        dialog->ComboBox1->showPopup();
        QAbstractItemView* view = dialog->ComboBox1->view();
        // The popup is a window of its own, and it must be exposed before its viewport can be
        // grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QModelIndex index = view->model()->index(
            dialog->ComboBox1->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive), 0);
        // The row is scrolled into view so that visualRect and the grab cover pixels that are
        // actually drawn.
        view->scrollTo(index);
        const QRect place = view->visualRect(index);
        QCOMPARE(place.height(), 18);
        // The 16-pixel flag is centred in the 18-pixel row, at its left edge.
        QVERIFY(ShowsFlag(view->viewport()->grab(place.adjusted(0, 1, 0, -1)).toImage(), flag));
        dialog->ComboBox1->hidePopup();
    }

    void linkOpensTheTranslationPage()
    {
        Open();
        // The recording desktop only notes the address, so no browser starts.
        QTest::mouseClick(dialog->Label3, Qt::LeftButton);
        QCOMPARE(desktop->urls, QStringList{TranslationPage});
    }

    void cancelAndEscapeClose()
    {
        AddTwoLanguages();
        Open();
        Choose(u"German"_s);
        // Cancel hides the dialog with Rejected; the same dialog is then shown again to try
        // Escape.
        dialog->BitBtn2->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        dialog->show();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        // Neither way of closing writes the settings file.
        QVERIFY(!QFile::exists(SettingsIni()));
    }

    // Each command makes a new dialog; the closed ones stay with the main window.
    void menuOpensANewDialogEachTime()
    {
        TAppForm form(*desktop);
        QVERIFY(form.Language1->isVisible());
        for (int opened = 1; opened <= 2; ++opened) {
            bool shown = false;
            // The handler runs when a TTranslateForm opens modally, and it closes that form with
            // Cancel so trigger() can return.
            WhenModal<TTranslateForm> close([&](TTranslateForm* opening) {
                shown = true;
                opening->BitBtn2->click();
            });
            form.Language1->trigger();
            // Proves the trigger really opened a dialog modally.
            QVERIFY(shown);
            // The count grows by one with each command, because closed dialogs are not deleted and
            // remain children of the form.
            QCOMPARE(form.findChildren<TTranslateForm*>().size(), opened);
        }
    }

    // The whole road: the menu, a new language, Yes; the choice is kept, the program (a stand-in
    // at a path full of shell syntax) starts again a second later, and this one ends.
    void yesKeepsTheChoiceAndRestarts()
    {
        AddTwoLanguages();
        // Loading no language makes English current, so choosing German is a change and OK asks.
        LoadLanguageFrom(temp->filePath(u"program/"_s), 0, {});
        QFile settings(SettingsIni());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // The existing file uses CRLF line ends and a non-ASCII value; the expected result keeps
        // the Name entry, rewritten with LF line ends, and adds a Language section.
        settings.write("[Main]\r\nName=M\xC3\xBCller\r\n");
        settings.close();

        TAppForm form(*desktop);
        form.RestartProgram = restartProgram;
        desktop->answers = {true};
        WhenModal<TTranslateForm> choose([](TTranslateForm* opened) {
            const int german = opened->ComboBox1->findText(u"German"_s);
            opened->ComboBox1->setCurrentIndex(german);
            opened->BitBtn1->click();
        });
        QTimer guard;  // ends the loop with a failure should the program not end
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        QElapsedTimer clock;
        clock.start();
        // Queued with no delay so the trigger runs inside the event loop that exec starts; exec
        // must return 0, whereas the guard would make it return 1.
        QTimer::singleShot(0, form.Language1, &QAction::trigger);
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(desktop->events, QStringList{u"ask"_s});
        QCOMPARE(FileBytes(SettingsIni()),
                 "[Main]\nName=M\xC3\xBCller\n[Language]\nFile=German.lang.txt\n"_ba);

        const QString started = QFileInfo(restartProgram).path() + u"/started"_s;
        // The started file is written by the restarted program, so this waits for it for up to ten
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 10000);
        QTRY_COMPARE(FileBytes(started), QFile::encodeName(restartProgram));
        // At least 900 milliseconds since the trigger allows some slack for the one-second delay.
        QVERIFY(clock.elapsed() >= 900);
    }

    // A program that cannot be started again is reported; the dialog stays, and the kept choice
    // waits for the next start.
    void restartThatCannotStartIsReported()
    {
        AddTwoLanguages();
        Open();
        // Read and write for the owner only: the file is no longer executable.
        QFile::setPermissions(restartProgram, QFile::ReadOwner | QFile::WriteOwner);
        Choose(u"German"_s);
        desktop->answers = {true};
        dialog->BitBtn1->click();
        // The question and then an error message, in that order.
        QCOMPARE(desktop->events, (QStringList{u"ask"_s, u"message"_s}));
        QCOMPARE(desktop->messages[0].caption, u"Plarion"_s);
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Error);
        QCOMPARE(desktop->messages[0].text,
                 u"The program \"%1\" cannot be started again: it is not an executable file."_s.arg(
                     restartProgram));
        QVERIFY(dialog->isVisible());
        // The choice is written before the restart is tried, so it stays even when the restart
        // fails.
        QCOMPARE(FileBytes(SettingsIni()), "[Language]\nFile=German.lang.txt\n"_ba);
    }

    // Each language is listed by the name its file gives it, as its readers write it, and sorted
    // by that name; a file that gives none is listed by its file's name. Choosing a name keeps
    // its file.
    void languagesByTheirOwnNames()
    {
        AddLanguage(u"German.lang.txt"_s,
                    "{INFO:Language Name}Deutsch\n{INFO:Translated By}Greta\n");
        // The spaces around this name are trimmed away in the list.
        AddLanguage(u"ChineseSimplified.lang.txt"_s, "{INFO:Language Name} 简体中文 \n");
        // An empty name falls back to the file's own name, "Albanian".
        AddLanguage(u"Albanian.lang.txt"_s, "{INFO:Language Name}\n{INFO:Translated By}Arben\n");
        Open(u"German.lang.txt"_s);
        QCOMPARE(Items(dialog->ComboBox1),
                 (QStringList{u"Albanian"_s, u"Deutsch"_s, u"English"_s, u"简体中文"_s}));
        QCOMPARE(dialog->ComboBox1->currentText(), u"Deutsch"_s);
        QCOMPARE(dialog->RichEdit1->toPlainText(), u"Greta"_s);
        Choose(u"简体中文"_s);
        // LanguageAt maps a list position back to the file's base name.
        QCOMPARE(dialog->LanguageAt(dialog->ComboBox1->currentIndex()), u"ChineseSimplified"_s);
        // Removing the execute permission makes the restart fail after the choice is written, so
        // no program really starts.
        QFile::setPermissions(restartProgram, QFile::ReadOwner | QFile::WriteOwner);
        desktop->answers = {true};
        dialog->BitBtn1->click();
        QCOMPARE(FileBytes(SettingsIni()), "[Language]\nFile=ChineseSimplified.lang.txt\n"_ba);
    }

    // A choice that cannot be kept is reported, and there is no restart.
    void choiceThatCannotBeKeptIsReported()
    {
        AddTwoLanguages();
        Open();
        QFile blocker(temp->filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Identity identity = CurrentIdentity();
        // A path under a regular file cannot be a folder, so writing settings.ini there fails.
        identity.dataFolder = blocker.fileName() + u'/';  // a file is no folder
        PublishIdentity(identity);
        Choose(u"German"_s);
        desktop->answers = {true};
        dialog->BitBtn1->click();
        QCOMPARE(desktop->events, (QStringList{u"ask"_s, u"message"_s}));
        QCOMPARE(desktop->messages[0].icon, BoxIcon::Error);
        // Only the opening of the message is compared; the failure message prints the whole text.
        QVERIFY2(desktop->messages[0].text.startsWith(
                     u"The file \"%1\" cannot be written: "_s.arg(SettingsIni())),
                 qPrintable(desktop->messages[0].text));
        // With the choice unkept, no restart follows: the events stop at the message and the
        // dialog stays open.
        QVERIFY(dialog->isVisible());
    }
};

int main(int argc, char* argv[])
{
    // The platform must be set before QApplication is constructed, since it is chosen at
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitApplication();
    TestTranslateForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_translateform.moc"
