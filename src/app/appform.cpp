/*
 * Sets up the application and drives the main window. The constructor builds the fixed design,
 * centres the window, starts the update check and connects the split and undo workers' progress
 * and end signals to the window. FormCreate is called after construction and runs the start-up
 * steps in order. A throw from any step skips the later ones and shows the error box, but the Keep
 * Together item is set up either way. The panel's handlers keep the chosen mode and date format in
 * Settings, the presets set the size limit, and both folder pickers share LastFolder.
 */
#include "app/appform.h"

#include "about/aboutbox.h"
#include "app/appicon.h"
#include "app/feedbackform.h"
#include "app/folderdrop.h"
#include "app/panelfit.h"
#include "app/previewform.h"
#include "app/qttexts.h"
#include "app/spinedit.h"
#include "app/splitworker.h"
#include "app/statusline.h"
#include "app/translateform.h"
#include "core/error.h"
#include "core/identity.h"
#include "core/numbers.h"
#include "core/text.h"
#include "desktop/designfont.h"
#include "desktop/desktop.h"
#include "desktop/inputblocker.h"
#include "desktop/pictures.h"
#include "desktop/placement.h"
#include "desktop/windowplace.h"
#include "history/runstore.h"
#include "history/undo.h"
#include "lang/language.h"
#include "platform/process.h"
#include "split/folderchecks.h"
#include "split/splitwords.h"
#include "startup/startup.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabWidget>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

void InitApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Plarion"));
    QApplication::setWindowIcon(ApplicationIcon());
    // Lets the desktop match the windows with the program's desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(PLARION_APP_ID));
    // Parented to the application object, the translator lasts as long as the application does.
    QCoreApplication::installTranslator(new QtTexts(QCoreApplication::instance()));
}

void UseLanguageDirection()
{
    QLocale::setDefault(InterfaceLocale());
}

TAppForm::TAppForm(Desktop& desktop) : RestartProgram(platform::ExecutablePath()), desktop_(desktop)
{
    setObjectName(QStringLiteral("AppForm"));
    // The caption stays empty until start-up reads the identity, and stays so without one. The
    // system shows the program's name in place of an empty title, but a blank as a blank.
    setWindowTitle(QStringLiteral(" "));
    // Fixed size: a title bar with system menu, minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // CreateControls ends by fixing the window's size, so the window is centred at its final size.
    CreateControls();
    CentreOnScreen(this);
    CreateUpdateCheck();

    run_ = new SplitWorker(this);
    connect(run_, &SplitWorker::Progress, this, &TAppForm::RunProgressed);
    connect(run_, &SplitWorker::Finished, this, &TAppForm::RunFinished);
    undo_ = new UndoWorker(this);
    // An undo's progress goes straight to the status line as text; a split's goes through
    // RunProgressed.
    connect(undo_, &UndoWorker::Progress, this, [this](const UndoProgress& progress) {
        StatusBar1->showMessage(UndoProgressText(progress));
    });
    connect(undo_, &UndoWorker::Finished, this, &TAppForm::UndoFinished);
    UpdateUndoItem();
}

TAppForm::~TAppForm()
{
    CloseImportantGate();
}

void TAppForm::FormCreate()
{
    try {
        ReadIdentity(platform::ExecutablePath());
        // The caption needs the identity just read; if ReadIdentity throws, the title stays the
        // blank set in the constructor.
        setWindowTitle(AppTitle());
        ChooseDataFolder(platform::ExecutableFolder());
        OpenSettingsIni();
        LoadChosenLanguage();
        UseLanguageDirection();
    } catch (const std::exception& e) {
        ShowStandardError(desktop_, this, ExceptionText(e));
    }
    // This runs after the catch too, so the item gets its text and kept mark even when start-up
    // stopped part way.
    KeepTogether1->setText(Translate(QStringLiteral("Keep a Shot's Files Together")));
    KeepTogether1->setChecked(ChosenKeepTogether());
}

void TAppForm::Exit1Click()
{
    QCoreApplication::quit();
}

void TAppForm::Help2Click()
{
    desktop_.OpenUrl(OnlineHelpUrl(AppProduct()));
}

void TAppForm::SendFeedback1Click()
{
    // The dialog frees itself when closed.
    (new TFeedbackForm(desktop_, this))->exec();
}

void TAppForm::About1Click()
{
    // The box frees itself when closed.
    (new TAboutBox(desktop_, platform::ExecutableFolder(), this))->exec();
}

void TAppForm::Language1Click()
{
    // Kept, hidden, until the main window goes.
    auto* dialog = new TTranslateForm(
        desktop_, [this](const QString& fileName) { SetLanguageFile(fileName); }, RestartProgram,
        this);
    dialog->exec();
}

void TAppForm::KeepTogether1Click(bool checked)
{
    try {
        // The action has already flipped the mark when this runs; if the choice cannot be kept,
        // the error box shows.
        KeepChosenKeepTogether(checked);
    } catch (const Error& e) {
        ShowStandardError(desktop_, this, e.text());
    }
}

void TAppForm::SetLanguageFile(const QString& Filename)
{
    KeepChosenLanguage(Filename);
}

void TAppForm::RadioButton6Click()
{
    // This is tied to clicked, which setChecked from code does not emit, so only the user's choice
    // reaches Settings.mode.
    Settings.mode = PlacementMode::Copy;
}

void TAppForm::RadioButton7Click()
{
    Settings.mode = PlacementMode::Move;
}

void TAppForm::Edit3Change()
{
    // This is tied to textChanged, so each edit, typed or set from code, is copied at once.
    Settings.dateFormat = Edit3->text();
}

void TAppForm::Button7Click()
{
    // 1048576 is 2^20 bytes, the 1 MB preset; 10485760 and 104857600 are 10 and 100 times it, and
    // 1073741824 is 2^30.
    SpinEdit1->setValue(1048576);
}

void TAppForm::Button8Click()
{
    SpinEdit1->setValue(10485760);
}

void TAppForm::Button9Click()
{
    SpinEdit1->setValue(104857600);
}

void TAppForm::Button10Click()
{
    SpinEdit1->setValue(1073741824);
}

void TAppForm::Button3Click()
{
    PickFolder(Edit1);
}

void TAppForm::Button4Click()
{
    PickFolder(Edit2);
}

void TAppForm::PickFolder(QLineEdit* field)
{
    const QString folder =
        desktop_.ChooseFolder(this, QStringLiteral("Select folder:"), LastFolder);
    // An empty answer, as from a cancelled dialog, leaves the field and LastFolder untouched.
    if (folder.isEmpty())
        return;
    LastFolder = folder;
    field->setText(LastFolder);
}

bool TAppForm::FoldersAccepted()
{
    // Both paths go as local file-name bytes through QFile::encodeName; an empty warning means the
    // folders pass.
    const QString warning = SplitFolderWarning(
        QFile::encodeName(Edit1->text()), QFile::encodeName(Edit2->text()), InterfaceWording());
    if (!warning.isEmpty())
        ShowWarning(warning);
    return warning.isEmpty();
}

void TAppForm::ShowWarning(const QString& text)
{
    desktop_.ShowMessage(this, Translate(QStringLiteral("WARNING")), text, BoxIcon::Warning);
}
