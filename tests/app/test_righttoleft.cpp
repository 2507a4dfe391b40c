// The windows in the languages written right to left, Persian, Hebrew and Arabic, as a user meets
// them: laid out from the right, each label on its field's right, the buttons of a row in the
// mirrored order, and every path, run id and amount in a sentence kept in its own order.
// PLARION_WINDOW_PICTURES names a folder to keep a picture of each window in, to look at; run as
// it is with the design font, and by test-righttoleft-fallback-font with a font set that lacks it.

#include "app/appform.h"
#include "app/previewform.h"
#include "app/spinedit.h"
#include "app/translateform.h"
#include "core/wording.h"
#include "desktop/desktop.h"
#include "desktop/modalanswer.h"
#include "lang/language.h"
#include "localonline.h"
#include "split/plantext.h"
#include "split/space.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString ProgramFolder = QStringLiteral(PLARION_PROGRAM_FOLDER);

// Keeps a picture of `window` where PLARION_WINDOW_PICTURES names a folder.
void KeepPicture(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("PLARION_WINDOW_PICTURES");
    if (!folder.isEmpty())
        QVERIFY(window->grab().save(folder + u'/' + name + u".png"_s));
}

// `left` lies wholly left of `right`, both in `window`'s coordinates.
bool LeftOf(const QWidget* left, const QWidget* right)
{
    const QWidget* window = left->window();
    return left->mapTo(window, QPoint(left->width() - 1, 0)).x() <
           right->mapTo(window, QPoint(0, 0)).x();
}

// The message box's push button that shows `text`.
QPushButton* ButtonShowing(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

}  // namespace

class TestRightToLeft : public QObject {
    Q_OBJECT

private:
    QtDesktop desktop;
    std::unique_ptr<QTemporaryDir> temp;

    void Load(const QString& language)
    {
        LoadLanguageFrom(ProgramFolder, 0, language + LanguageFileSuffix);
        QCOMPARE(CurrentLanguage(), language);
        UseLanguageDirection();
        QCOMPARE(QLocale().textDirection(), Qt::RightToLeft);
    }

private slots:
    void init()
    {
        temp = std::make_unique<QTemporaryDir>();
        QVERIFY(temp->isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(temp->filePath(u"state"_s)));
    }

    void cleanup()
    {
        LoadLanguageFrom(temp->path() + u'/', 0, QString());
        UseLanguageDirection();
        temp.reset();
    }

    void languages_data()
    {
        QTest::addColumn<QString>("language");
        for (const char* language : {"Persian", "Hebrew", "Arabic"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }

    // The main window keeps its English panel left to right, its status line speaks the language
    // from the right; its boxes are laid out right to left: a folder warning, and the undo's
    // question after a run, which names the run's folders on either side of the arrow.
    void mainWindowAndItsBoxes_data() { languages_data(); }

    void mainWindowAndItsBoxes()
    {
        QFETCH(QString, language);
        Load(language);
        TAppForm form(desktop);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.layoutDirection(), Qt::LeftToRight);
        QVERIFY(LeftOf(form.Label1, form.Edit1));
        QVERIFY(LeftOf(form.Edit1, form.Button3));
        QVERIFY(LeftOf(form.Label4, form.SpinEdit1));

        // SPLIT FOLDER without a source: the warning, its OK in the language.
        QString warning;
        const WhenModal<QMessageBox> warned([&](QMessageBox* box) {
            warning = box->text();
            QCOMPARE(box->layoutDirection(), Qt::RightToLeft);
            QVERIFY(ButtonShowing(box, Translate(u"OK"_s)) != nullptr);
            KeepPicture(box, language + u"-warning"_s);
            box->accept();
        });
        QTest::mouseClick(form.Button5, Qt::LeftButton);
        QTRY_VERIFY(!warning.isEmpty());
        QCOMPARE(warning, Translate(u"Directory not found!"_s) + u"\n\n"_s + Isolated(u"[None]"_s));

        // A run, then the undo's question, answered No.
        const QString source = temp->filePath(u"photos"_s);
        const QString destination = temp->filePath(u"sorted"_s);
        QVERIFY(QDir().mkpath(source));
        QFile file(source + u"/IMG_0005.jpg"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(9300000, 'x'));
        file.close();
        form.Edit1->setText(source);
        form.Edit2->setText(destination);
        QSignalSpy ended(&form, &TAppForm::SplitEnded);
        QTest::mouseClick(form.Button5, Qt::LeftButton);
        QVERIFY(ended.wait(20000));
        // The outcome is drawn from the status line's right end.
        const QImage line = form.StatusBar1->grab().toImage();
        const QRgb background = line.pixel(line.width() / 2, 1);
        int firstInk = line.width();
        for (int x = 0; x < line.width() && firstInk == line.width(); ++x) {
            for (int y = 2; y < line.height() - 2; ++y) {
                if (line.pixel(x, y) != background) {
                    firstInk = x;
                    break;
                }
            }
        }
        QVERIFY2(firstInk > line.width() / 3, qPrintable(QString::number(firstInk)));
        KeepPicture(&form, language + u"-main"_s);
        QString question;
        const WhenModal<QMessageBox> asked([&](QMessageBox* box) {
            question = box->text();
            QPushButton* yes = ButtonShowing(box, Translate(u"Yes"_s));
            QPushButton* no = ButtonShowing(box, Translate(u"No"_s));
            QVERIFY(yes != nullptr && no != nullptr);
            // The platform's order, mirrored: where it puts Yes first, Yes is rightmost.
            const int order = box->style()->styleHint(QStyle::SH_DialogButtonLayout);
            const bool yesFirst =
                order == QDialogButtonBox::WinLayout || order == QDialogButtonBox::KdeLayout;
            QVERIFY(yesFirst ? LeftOf(no, yes) : LeftOf(yes, no));
            KeepPicture(box, language + u"-undo"_s);
            no->click();
        });
        form.UndoLastSplit1->trigger();
        QTRY_VERIFY(!question.isEmpty());
        QVERIFY2(question.contains(Isolated(source) + u"\u00A0->\u00A0"_s + Isolated(destination)),
                 qPrintable(question));
        QVERIFY(QFile::exists(destination + u"/1/IMG_0005.jpg"_s));
    }

    // The preview: its amounts in the language's words and figures, Split right of Close.
    void preview_data() { languages_data(); }

    void preview()
    {
        QFETCH(QString, language);
        Load(language);
        auto plan = std::make_unique<PlanRecorder>();
        plan->Placed("/srv/photos/IMG_0005.jpg", "/srv/sorted/1/IMG_0005.jpg", 9300000);
        PlanSummary summary;
        summary.files = 100000;
        summary.bytes = 9300000;
        summary.newFolders = 1;
        summary.freeBytes = qint64(1) << 40;
        plan->Summary(summary);
        TPreviewForm preview(std::move(plan), QString(), nullptr);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.layoutDirection(), Qt::RightToLeft);
        QVERIFY(LeftOf(preview.Button2, preview.Button1));
        const Wording wording = InterfaceWording();
        const QString text = preview.Label1->text();
        for (const QString& part : {Isolated(wording.Count(100000, u"1 file"_s, u"%1 files"_s)),
                                    Isolated(ByteAmountText(9300000, wording)),
                                    ShortByteAmount(qint64(1) << 40, wording)})
            QVERIFY2(text.contains(part), qPrintable(text + u" lacks "_s + part));
        QVERIFY(!text.contains(u"bytes"_s) && !text.contains(u"MB"_s));
        KeepPicture(&preview, language + u"-preview"_s);
    }

    // The language dialog: the label right of the list, OK right of Cancel, and every language
    // by its own name.
    void languageDialog_data() { languages_data(); }

    void languageDialog()
    {
        QFETCH(QString, language);
        Load(language);
        TTranslateForm dialog(
            desktop, [](const QString&) {}, QString(), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(LeftOf(dialog.ComboBox1, dialog.Label1));
        QVERIFY(LeftOf(dialog.RichEdit1, dialog.Label2));
        QVERIFY(LeftOf(dialog.BitBtn2, dialog.BitBtn1));
        QVERIFY(LeftOf(dialog.BitBtn1, dialog.Label3));
        QVERIFY(dialog.geometry().width() <= 1024);
        KeepPicture(&dialog, language + u"-language"_s);
    }
};

int main(int argc, char* argv[])
{
    return RunMainWindowTest<TestRightToLeft>(argc, argv);
}

#include "test_righttoleft.moc"
