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

namespace {

// Client area of the window and the font of its design, in pixels at 96 dots per inch.
constexpr int ClientWidth = 474;
constexpr int ClientHeight = 319;
constexpr int FontPixels = 11;       // 8 point
constexpr int SplitFontPixels = 13;  // 10 point

// A button whose picture sits at its left edge, 5 pixels in, with the text centred over the whole
// button; the picture's Disabled variant shows while the button is disabled.
class PictureButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QSize size = iconSize();
        const QRect place(QPoint(5, (height() - size.height()) / 2), size);
        icon().paint(&painter, place, Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
};

// A group box whose title sits in the top line of its frame, leaving the room below the title
// line to the contents, where the panel's design places them.
class GroupBox final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        const QRect label(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
        painter.setClipRegion(QRegion(rect()) - label);
        qDrawShadeRect(&painter, rect().adjusted(0, label.height() / 2, 0, 0), palette(), true, 1);
        painter.setClipping(false);
        painter.drawItemText(label, Qt::AlignCenter, palette(), isEnabled(), title(),
                             QPalette::WindowText);
    }
};

// Added to the status bar's line when a run was asked to stop: it ends after the file at hand.
QString StoppingNote()
{
    return QStringLiteral(" - ") + Translate(QStringLiteral("stopping after the file at hand"));
}

// Added to the status bar's line when the window was asked to close during a run.
QString ClosingNote()
{
    return QStringLiteral(" - ") +
           Translate(QStringLiteral("the window closes when the split has ended"));
}

// The caption of the boxes about runs, as of the split's error box.
QString RunBoxCaption()
{
    return QCoreApplication::applicationName();
}

QLabel* NewLabel(QWidget* parent, const char* name, int left, int top, const QString& text)
{
    auto* label = Named(new QLabel(text, parent), name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QRadioButton* NewRadioButton(QWidget* parent, const char* name, int left, int top,
                             const QString& text)
{
    auto* button = Named(new QRadioButton(text, parent), name);
    button->move(left, top);
    button->adjustSize();
    return button;
}

}  // namespace

void InitApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Plarion"));
    QApplication::setWindowIcon(ApplicationIcon());
    // Lets the desktop match the windows with the program's desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(PLARION_APP_ID));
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
    setFont(DesignFont(FontPixels));
    PaintInButtonFace(this);

    CreateMenu();
    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    CreatePanel(client);
    StatusBar1 = AtPlace(new StatusLine(client), "StatusBar1", 0, 300, ClientWidth, 19);
    StatusBar1->setSizeGripEnabled(false);
    client->ensurePolished();
    const PanelRows rows{
        .labels = {Label1, Label2, Label8, Label3},
        .fields = {Edit1, Edit2, RadioButton6},
        .pickers = {Button3, Button4},
        .secondChoice = RadioButton7,
        .limitLabels = {Label4, Label6},
        .limitFields = {SpinEdit1, SpinEdit2},
        .unit = Label5,
        .presets = {Button7, Button8, Button9, Button10},
        .dateKinds = {RadioButton1, RadioButton2, RadioButton3, RadioButton4},
        .dateGroups = {GroupBox1, GroupBox2},
        .pages = PageControl1,
        .fullWidth = {PageControl1, Button5, StatusBar1},
        .client = client,
    };
    client->setFixedSize(ClientWidth + FitPanelToFont(rows), ClientHeight);

    adjustSize();
    CentreOnScreen(this);
    CreateUpdateCheck();

    run_ = new SplitWorker(this);
    connect(run_, &SplitWorker::Progress, this, &TAppForm::RunProgressed);
    connect(run_, &SplitWorker::Finished, this, &TAppForm::RunFinished);
    undo_ = new UndoWorker(this);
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

void TAppForm::CreateMenu()
{
    File1 = Named(menuBar()->addMenu(QStringLiteral("File")), "File1");
    Preview1 = File1->addAction(QStringLiteral("Preview..."));
    connect(Preview1, &QAction::triggered, this, &TAppForm::Preview1Click);
    UndoLastSplit1 = File1->addAction(QStringLiteral("Undo Last Split"));
    connect(UndoLastSplit1, &QAction::triggered, this, &TAppForm::UndoLastSplit1Click);
    // Runs of plarion-cli count too: the state is looked at again whenever the menu opens.
    connect(File1, &QMenu::aboutToShow, this, &TAppForm::UpdateUndoItem);
    Stop1 = File1->addAction(QStringLiteral("Stop"));
    // The shortcut works while the window takes no other input: the busy window's way out.
    Stop1->setShortcut(Qt::Key_Escape);
    Stop1->setEnabled(false);
    connect(Stop1, &QAction::triggered, this, &TAppForm::Stop1Click);
    N2 = File1->addSeparator();
    // Its text in the chosen language once that is loaded (FormCreate), with the kept choice.
    KeepTogether1 = File1->addAction(QStringLiteral("Keep a Shot's Files Together"));
    KeepTogether1->setCheckable(true);
    connect(KeepTogether1, &QAction::triggered, this, &TAppForm::KeepTogether1Click);
    N1 = File1->addSeparator();
    Exit1 = File1->addAction(Picture(QStringLiteral("exit")), QStringLiteral("Exit"));
    connect(Exit1, &QAction::triggered, this, &TAppForm::Exit1Click);

    Help1 = Named(menuBar()->addMenu(QStringLiteral("Help")), "Help1");
    Help2 = Help1->addAction(Picture(QStringLiteral("help")), QStringLiteral("Online Help"));
    Help2->setShortcut(Qt::Key_F1);
    connect(Help2, &QAction::triggered, this, &TAppForm::Help2Click);
    N3 = Help1->addSeparator();
    // The update check enables it, and clears the mark when notices are switched off.
    UpdateNotifications1 = Help1->addAction(QStringLiteral("Update Notifications"));
    UpdateNotifications1->setCheckable(true);
    UpdateNotifications1->setChecked(true);
    UpdateNotifications1->setEnabled(false);
    UpdateNotificationsBar = Help1->addSeparator();
    Language1 = Help1->addAction(Picture(QStringLiteral("flag")), QStringLiteral("Language..."));
    connect(Language1, &QAction::triggered, this, &TAppForm::Language1Click);
    SendFeedback1 =
        Help1->addAction(Picture(QStringLiteral("feedback")), QStringLiteral("Send &Feedback..."));
    About1 = Help1->addAction(Picture(QStringLiteral("about")), QStringLiteral("&About..."));
    connect(SendFeedback1, &QAction::triggered, this, &TAppForm::SendFeedback1Click);
    connect(About1, &QAction::triggered, this, &TAppForm::About1Click);

    const std::pair<QAction*, const char*> names[] = {
        {Preview1, "Preview1"},
        {UndoLastSplit1, "UndoLastSplit1"},
        {Stop1, "Stop1"},
        {N2, "N2"},
        {KeepTogether1, "KeepTogether1"},
        {N1, "N1"},
        {Exit1, "Exit1"},
        {Help2, "Help2"},
        {N3, "N3"},
        {UpdateNotifications1, "UpdateNotifications1"},
        {UpdateNotificationsBar, "UpdateNotificationsBar"},
        {Language1, "Language1"},
        {SendFeedback1, "SendFeedback1"},
        {About1, "About1"}};
    for (const auto& [action, name] : names)
        Named(action, name);
}

void TAppForm::CreatePanel(QWidget* client)
{
    Label1 = NewLabel(client, "Label1", 8, 8, QStringLiteral("Source Folder:"));
    Edit1 = AtPlace(new QLineEdit(QStringLiteral("[None]"), client), "Edit1", 128, 5, 257, 21);
    Button3 =
        AtPlace(new QPushButton(QStringLiteral("Select..."), client), "Button3", 391, 3, 75, 25);
    Label2 = NewLabel(client, "Label2", 8, 37, QStringLiteral("Destination Location:"));
    Edit2 = AtPlace(new QLineEdit(QStringLiteral("[None]"), client), "Edit2", 128, 34, 257, 21);
    Button4 =
        AtPlace(new QPushButton(QStringLiteral("Select..."), client), "Button4", 391, 32, 75, 25);
    Label8 = NewLabel(client, "Label8", 8, 66, QStringLiteral("Mode:"));
    RadioButton6 = NewRadioButton(client, "RadioButton6", 128, 65, QStringLiteral("Copy"));
    RadioButton6->setChecked(true);
    RadioButton7 = NewRadioButton(client, "RadioButton7", 197, 65, QStringLiteral("Move"));
    Label3 = NewLabel(client, "Label3", 8, 95, QStringLiteral("Split Type:"));
    PageControl1 = AtPlace(new QTabWidget(client), "PageControl1", 8, 117, 458, 138);

    TabSheet1 = Named(new QWidget, "TabSheet1");
    PageControl1->addTab(TabSheet1, QStringLiteral("By Size"));
    Label4 = NewLabel(TabSheet1, "Label4", 3, 12, QStringLiteral("Folder Size Limit:"));
    SpinEdit1 = AtPlace(new SpinEdit(desktop_, TabSheet1), "SpinEdit1", 89, 9, 218, 22);
    SpinEdit1->setValue(DefaultLimit(SplitType::BySize));
    Label5 = NewLabel(TabSheet1, "Label5", 313, 12, QStringLiteral("(bytes)"));
    Button7 =
        AtPlace(new QPushButton(QStringLiteral("1 MB"), TabSheet1), "Button7", 89, 37, 50, 25);
    Button8 =
        AtPlace(new QPushButton(QStringLiteral("10 MB"), TabSheet1), "Button8", 145, 37, 50, 25);
    Button9 =
        AtPlace(new QPushButton(QStringLiteral("100 MB"), TabSheet1), "Button9", 201, 37, 50, 25);
    Button10 =
        AtPlace(new QPushButton(QStringLiteral("1 GB"), TabSheet1), "Button10", 257, 37, 50, 25);

    TabSheet2 = Named(new QWidget, "TabSheet2");
    PageControl1->addTab(TabSheet2, QStringLiteral("By Amount"));
    Label6 = NewLabel(TabSheet2, "Label6", 3, 12, QStringLiteral("How Many Files:"));
    SpinEdit2 = AtPlace(new SpinEdit(desktop_, TabSheet2), "SpinEdit2", 89, 9, 218, 22);
    SpinEdit2->setValue(DefaultLimit(SplitType::ByAmount));

    TabSheet3 = Named(new QWidget, "TabSheet3");
    PageControl1->addTab(TabSheet3, QStringLiteral("By Date"));
    GroupBox1 =
        AtPlace(new GroupBox(QStringLiteral("Date"), TabSheet3), "GroupBox1", 3, 3, 300, 46);
    RadioButton1 = NewRadioButton(GroupBox1, "RadioButton1", 8, 18, QStringLiteral("Created"));
    RadioButton2 = NewRadioButton(GroupBox1, "RadioButton2", 79, 18, QStringLiteral("Modified"));
    RadioButton2->setChecked(true);
    RadioButton3 = NewRadioButton(GroupBox1, "RadioButton3", 153, 18, QStringLiteral("Accessed"));
    RadioButton4 = NewRadioButton(GroupBox1, "RadioButton4", 230, 18, QStringLiteral("Taken"));
    GroupBox2 =
        AtPlace(new GroupBox(QStringLiteral("Format"), TabSheet3), "GroupBox2", 3, 55, 300, 46);
    Edit3 = AtPlace(new QLineEdit(Settings.dateFormat, GroupBox2), "Edit3", 8, 17, 121, 21);

    Button5 = AtPlace(new PictureButton(QStringLiteral("SPLIT FOLDER"), client), "Button5", 8, 261,
                      458, 30);
    QFont bold = DesignFont(SplitFontPixels);
    bold.setBold(true);
    Button5->setFont(bold);
    QIcon arrow = Picture(QStringLiteral("sign-right"));
    arrow.addFile(QStringLiteral(":/pictures/sign-right-gray.png"), QSize(), QIcon::Disabled);
    Button5->setIcon(arrow);

    // Each choice is a group of its own: the arrow keys move within it, and Tab enters it at its
    // checked button. Left to themselves the buttons would form one group with every radio button
    // below their parent, the date kinds on the hidden page included.
    for (const auto& buttons : {std::initializer_list<QRadioButton*>{RadioButton6, RadioButton7},
                                {RadioButton1, RadioButton2, RadioButton3, RadioButton4}}) {
        auto* group = new QButtonGroup(this);
        for (QRadioButton* button : buttons)
            group->addButton(button);
        const auto tabToChecked = [group] {
            for (QAbstractButton* button : group->buttons())
                button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        };
        tabToChecked();
        connect(group, &QButtonGroup::buttonToggled, group, tabToChecked);
    }
    AcceptFolderDrops(Edit1);
    AcceptFolderDrops(Edit2);
    // Enter presses the focused button, as in a dialog.
    for (QPushButton* button : {Button3, Button4, Button7, Button8, Button9, Button10, Button5})
        button->setAutoDefault(true);

    QWidget* const order[] = {Edit1,        Button3,      Edit2,     Button4,      RadioButton6,
                              RadioButton7, PageControl1, SpinEdit1, Button7,      Button8,
                              Button9,      Button10,     SpinEdit2, RadioButton1, RadioButton2,
                              RadioButton3, RadioButton4, Edit3,     Button5};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(Button3, &QPushButton::clicked, this, &TAppForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TAppForm::Button4Click);
    connect(RadioButton6, &QRadioButton::clicked, this, &TAppForm::RadioButton6Click);
    connect(RadioButton7, &QRadioButton::clicked, this, &TAppForm::RadioButton7Click);
    connect(Button7, &QPushButton::clicked, this, &TAppForm::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TAppForm::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TAppForm::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TAppForm::Button10Click);
    connect(Edit3, &QLineEdit::textChanged, this, &TAppForm::Edit3Change);
    connect(Button5, &QPushButton::clicked, this, &TAppForm::Button5Click);
}

void TAppForm::FormCreate()
{
    try {
        ReadIdentity(platform::ExecutablePath());
        setWindowTitle(AppTitle());
        ChooseDataFolder(platform::ExecutableFolder());
        OpenSettingsIni();
        LoadChosenLanguage();
        UseLanguageDirection();
    } catch (const std::exception& e) {
        ShowStandardError(desktop_, this, ExceptionText(e));
    }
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
    Settings.mode = PlacementMode::Copy;
}

void TAppForm::RadioButton7Click()
{
    Settings.mode = PlacementMode::Move;
}

void TAppForm::Edit3Change()
{
    Settings.dateFormat = Edit3->text();
}

void TAppForm::Button7Click()
{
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
    if (folder.isEmpty())
        return;
    LastFolder = folder;
    field->setText(LastFolder);
}

bool TAppForm::FoldersAccepted()
{
    const QString warning = SplitFolderWarning(
        QFile::encodeName(Edit1->text()), QFile::encodeName(Edit2->text()), InterfaceWording());
    if (!warning.isEmpty())
        ShowWarning(warning);
    return warning.isEmpty();
}

void TAppForm::Button5Click()
{
    if (FoldersAccepted())
        StartRun(CurrentJob());
}

void TAppForm::Preview1Click()
{
    if (!FoldersAccepted())
        return;
    SplitJob job = CurrentJob();
    job.request.dryRun = true;
    StartRun(job);
}

void TAppForm::StartRun(const SplitJob& job)
{
    previewing_ = job.request.dryRun;
    previewJob_ = job;
    BeginBusy();
    Stop1->setEnabled(true);
    run_->Start(job);
}

void TAppForm::Stop1Click()
{
    if (!IsSplitting() || stopRequested_)
        return;
    stopRequested_ = true;
    Stop1->setEnabled(false);
    run_->Stop();
    if (!previewing_)
        StatusBar1->showMessage(StatusBar1->currentMessage() + StoppingNote());
}

void TAppForm::BeginBusy()
{
    Button5->setEnabled(false);
    Preview1->setEnabled(false);
    UndoLastSplit1->setEnabled(false);
    // The menu bar stays open for File > Stop; nothing else of it is for a busy window.
    Exit1->setEnabled(false);
    Help1->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    inputBlocker_ = std::make_unique<InputBlocker>(this, menuBar());
}

void TAppForm::EndBusy(bool beep)
{
    inputBlocker_.reset();
    stopRequested_ = false;
    Stop1->setEnabled(false);
    Exit1->setEnabled(true);
    Help1->setEnabled(true);
    Button5->setEnabled(true);
    Preview1->setEnabled(true);
    // Disabling the button moved the focus on to the source field; it comes back here.
    Button5->setFocus();
    QApplication::restoreOverrideCursor();
    if (beep)
        desktop_.Beep();
    UpdateUndoItem();
}

void TAppForm::UpdateUndoItem()
{
    bool possible = false;
    try {
        // A newest run whose journal cannot be read or trusted is offered too: the item then says
        // why it cannot be undone.
        const HistoryEntry entry = FindRunToUndo();
        possible = !IsSplitting() && (CanUndo(entry) || !entry.damage.isEmpty());
    } catch (const Error&) {
        // No run recorded, or a state folder that cannot be read: nothing to undo.
    }
    UndoLastSplit1->setEnabled(possible);
}

namespace {

// Why the run of `entry` cannot be undone.
QString NotUndoable(const HistoryEntry& entry)
{
    if (!entry.damage.isEmpty()) {
        const Wording wording = InterfaceWording();
        return wording.Value(ShownPath(entry.path)) + QStringLiteral(": ") +
               wording.Quoted(entry.damage);
    }
    if (entry.going)
        return Translate(QStringLiteral("it is still going"));
    if (entry.run.undone)
        return Translate(QStringLiteral("it has already been undone"));
    return Translate(QStringLiteral("it placed no file"));
}

// The run of `entry` for the confirmation: when, how, from where to where and how many files,
// with the arrow kept on one line with the paths' ends beside it.
QString RunLines(const HistoryEntry& entry)
{
    const RecordedRequest& s = entry.run.request;
    // "copy by size", "move by date": the table's words, each combination a text to translate.
    const QString kind =
        QLatin1String(WordOf(s.mode)) + QStringLiteral(" by ") + QLatin1String(WordOf(s.type));
    const Wording wording = InterfaceWording();
    const QString files =
        entry.run.outcome == RunOutcome::Unfinished
            ? wording.Count(entry.run.planned, QStringLiteral("up to 1 file (interrupted)"),
                            QStringLiteral("up to %1 files (interrupted)"))
            : wording.Count(entry.run.placed, QStringLiteral("1 file"), QStringLiteral("%1 files"));
    return wording.Value(StartedText(s.startNs)) + QStringLiteral(", ") + Translate(kind) + u'\r' +
           wording.Value(ShownPath(s.source)) + QStringLiteral("\u00A0->\u00A0") +
           wording.Value(ShownPath(s.destination)) + u'\r' + files;
}

// The closing line of an undo, in the interface's language.
QString UndoOutcomeText(const QByteArray& id, const UndoOutcome& outcome)
{
    const Wording wording = InterfaceWording();
    const QString run = QString::fromLatin1(id);
    if (outcome.alreadyUndone)
        return wording.Sentence(QStringLiteral("Run %1 has already been undone; nothing to do."),
                                {run});
    QString text =
        wording.Sentence(QStringLiteral("Run %1 undone: %2, %3, %4"),
                         {run,
                          wording.Count(outcome.movedBack, QStringLiteral("1 file moved back"),
                                        QStringLiteral("%1 files moved back")),
                          wording.Count(outcome.copiesDeleted, QStringLiteral("1 copy deleted"),
                                        QStringLiteral("%1 copies deleted")),
                          wording.Count(outcome.foldersRemoved, QStringLiteral("1 folder removed"),
                                        QStringLiteral("%1 folders removed"))});
    if (outcome.kept > 0)
        text += QStringLiteral("; ") + wording.Count(outcome.kept,
                                                     QStringLiteral("1 kept where it was"),
                                                     QStringLiteral("%1 kept where they were"));
    return text + u'.';
}

// The most kept files an undo's box names; the rest are counted.
constexpr qsizetype ShownKept = 10;

}  // namespace

void TAppForm::UndoLastSplit1Click()
{
    HistoryEntry entry;
    try {
        entry = FindRunToUndo();
    } catch (const Error& e) {
        ShowStandardError(desktop_, this, e.text());
        UpdateUndoItem();
        return;
    }
    if (!CanUndo(entry)) {
        desktop_.ShowMessage(
            this, RunBoxCaption(),
            InterfaceWording().Sentence(QStringLiteral("The last split cannot be undone: %1."),
                                        {NotUndoable(entry)}),
            BoxIcon::Information);
        UpdateUndoItem();
        return;
    }
    if (!desktop_.Ask(this, Translate(QStringLiteral("Confirmation")),
                      Translate(QStringLiteral("Undo the last split?")) + QStringLiteral("\r\r") +
                          RunLines(entry),
                      Translate(QStringLiteral("Yes")), Translate(QStringLiteral("No"))))
        return;
    undoing_ = entry.id;
    BeginBusy();
    StatusBar1->showMessage(UndoProgressText({}));
    undo_->Start(entry);
}

void TAppForm::UndoFinished(const UndoOutcome& outcome, const QStringList& kept,
                            const QString& failure)
{
    EndBusy(true);
    if (!failure.isEmpty()) {
        StatusBar1->showMessage(Translate(QStringLiteral("Undo stopped.")));
        ShowStandardError(desktop_, this, failure);
    } else {
        const QString summary = UndoOutcomeText(undoing_, outcome);
        StatusBar1->showMessage(summary);
        QString text = summary;
        if (!kept.isEmpty()) {
            text += QStringLiteral("\r\r") + kept.mid(0, ShownKept).join(u'\r');
            if (kept.size() > ShownKept)
                text += u'\r' + InterfaceWording().Sentence(
                                    QStringLiteral("... and %1 more"),
                                    {InterfaceWording().Number(kept.size() - ShownKept)});
        }
        desktop_.ShowMessage(this, RunBoxCaption(), text,
                             kept.isEmpty() ? BoxIcon::Information : BoxIcon::Warning);
    }
    emit UndoEnded();
    if (closeRequested_)
        close();
}

SplitJob TAppForm::CurrentJob() const
{
    SplitJob job;
    // The texts go as they stand, untrimmed, as the system's file names.
    job.request = Settings;
    job.request.keepTogether = KeepTogether1->isChecked();
    job.request.source = QFile::encodeName(Edit1->text());
    job.request.destination = QFile::encodeName(Edit2->text());
    job.request.dateKind = RadioButton1->isChecked()   ? DateKind::Created
                           : RadioButton2->isChecked() ? DateKind::Modified
                           : RadioButton3->isChecked() ? DateKind::Accessed
                                                       : DateKind::Taken;
    // The pages in the order of their tabs, and the limit field of each page that takes one.
    const std::pair<SplitType, const SpinEdit*> pages[] = {{SplitType::BySize, SpinEdit1},
                                                           {SplitType::ByAmount, SpinEdit2},
                                                           {SplitType::ByDate, nullptr}};
    const auto& [type, limit] =
        pages[qBound(0, PageControl1->currentIndex(), int(std::size(pages)) - 1)];
    job.request.type = type;
    if (TakesLimit(type))
        job.limitText = limit->text();
    return job;
}

void TAppForm::RunProgressed(const SplitProgress& progress)
{
    QString text = previewing_ ? PreviewProgressText(progress) : ProgressText(progress);
    if (stopRequested_)
        text += StoppingNote();
    if (closeRequested_)
        text += ClosingNote();
    StatusBar1->showMessage(text);
}

void TAppForm::RunFinished(const SplitProgress& progress, bool completed, const QString& failure)
{
    if (previewing_) {
        PreviewFinished(progress, failure);
        return;
    }
    EndBusy(true);
    StatusBar1->showMessage(OutcomeText(progress, completed));
    // A stop that was asked for is no failure: the status line tells where the run ended.
    if (!completed && !progress.stopped)
        ShowStandardError(desktop_, this, failure);
    emit SplitEnded();
    if (closeRequested_)
        close();
}

void TAppForm::PreviewFinished(const SplitProgress& progress, const QString& failure)
{
    previewing_ = false;
    EndBusy(false);
    const Wording wording = InterfaceWording();
    StatusBar1->showMessage(progress.stopped
                                ? Translate(QStringLiteral("Preview stopped."))
                                : wording.Count(progress.placed,
                                                QStringLiteral("Preview: 1 file planned."),
                                                QStringLiteral("Preview: %1 files planned.")));
    emit PreviewEnded();
    if (closeRequested_) {
        close();
        return;
    }
    if (progress.stopped)
        return;
    // Freed when closed; a split from it runs what was previewed.
    auto* preview = new TPreviewForm(run_->TakePlan(), failure, this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    if (preview->exec() == QDialog::Accepted) {
        SplitJob job = previewJob_;
        job.request.dryRun = false;
        StartRun(job);
    }
}

void TAppForm::ShowWarning(const QString& text)
{
    desktop_.ShowMessage(this, Translate(QStringLiteral("WARNING")), text, BoxIcon::Warning);
}

bool TAppForm::IsSplitting() const
{
    return inputBlocker_ != nullptr;
}

void TAppForm::closeEvent(QCloseEvent* event)
{
    // A run in progress finishes first, so that no copy is cut off; the window closes after it.
    // A preview changes nothing: it stops at once, and the window closes then.
    if (IsSplitting()) {
        if (previewing_)
            run_->Stop();
        closeRequested_ = true;
        StatusBar1->showMessage(StatusBar1->currentMessage() + ClosingNote());
        event->ignore();
    }
}
