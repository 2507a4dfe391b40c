#pragma once

// The main window: the split panel in its client area, the status bar and the main menu.

#include "app/splitworker.h"
#include "app/undoworker.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class SpinEdit;
class TNewVer;
struct CheckSetup;
struct CheckState;
struct ImportantGate;

class Desktop;
class InputBlocker;

// Application-wide set-up that comes before the main window is made: the application title
// "Plarion", which captions the standard error box, the application icon, and Qt's own button
// captions in the interface language.
void InitApplication();

// Makes the loaded language's locale the default one, whose direction the translated windows, the
// boxes and the status line take: right to left for Persian, Hebrew and Arabic. The main window's
// panel and menu keep their English texts, and so the application's direction, left to right.
// FormCreate does so once it has loaded the language.
void UseLanguageDirection();

class TAppForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TAppForm(Desktop& desktop);
    ~TAppForm() override;

    // Start-up: identity, caption, data folder, settings.ini and the interface language. A failure
    // shows the standard error box and leaves the rest undone. Called once the window is made.
    void FormCreate();

    void Exit1Click();
    // Runs the split as a dry run on the worker, then shows what it would do; from there the same
    // split can run for real.
    void Preview1Click();
    // Undoes the last recorded run after the user confirms it, on a worker like a split.
    void UndoLastSplit1Click();
    // Stops the split or the preview under way: a split ends before its next file, and what it
    // placed stays placed, recorded and undoable; a preview ends at once.
    void Stop1Click();
    void Help2Click();
    void SendFeedback1Click();
    void About1Click();
    void Language1Click();
    // The language dialog hands over the chosen language file here, just before the restart; it
    // is kept for the next start. Throws Error when it cannot be kept.
    void SetLanguageFile(const QString& Filename);

    // The program a restart starts: this executable. Tests put a stand-in here.
    QString RestartProgram;

    void RadioButton6Click();
    void RadioButton7Click();
    void Edit3Change();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

    // The update check: the first tick starts it, a later one picks up its result.
    void TimerCheckerTimer();
    // Stores the choice the item's check mark shows; the action has flipped the mark already.
    void UpdateNotifications1Click();
    // Keeps the choice the item's check mark shows for the next start.
    void KeepTogether1Click(bool checked);

    QMenu* File1;             // File
    QAction* Preview1;        // File > Preview...
    QAction* UndoLastSplit1;  // File > Undo Last Split
    QAction* Stop1;           // File > Stop (Esc), while a split or a preview runs
    QAction* N2;              // the rule above Keep a Shot's Files Together
    // File > Keep a Shot's Files Together, checkable: the splits by size, amount and a file date
    // keep each shot's files together (by the date taken they always do)
    QAction* KeepTogether1;
    QAction* N1;                      // the rule above Exit
    QAction* Exit1;                   // File > Exit
    QMenu* Help1;                     // Help
    QAction* Help2;                   // Help > Online Help (F1)
    QAction* N3;                      // the rule below Online Help
    QAction* UpdateNotifications1;    // Help > Update Notifications, checkable
    QAction* UpdateNotificationsBar;  // the rule below Update Notifications
    QAction* Language1;               // Help > Language...
    QAction* SendFeedback1;           // Help > Send Feedback...
    QAction* About1;                  // Help > About...

    QStatusBar* StatusBar1;  // progress and outcome of a run
    QTimer* TimerChecker;    // polls the update check
    // The update notice, made at most once, when the check finds an update due.
    TNewVer* NewVer = nullptr;

    QLabel* Label1;              // "Source Folder:"
    QLineEdit* Edit1;            // the source folder
    QPushButton* Button3;        // the source's Select...
    QLabel* Label2;              // "Destination Location:"
    QLineEdit* Edit2;            // the destination folder
    QPushButton* Button4;        // the destination's Select...
    QLabel* Label8;              // "Mode:"
    QRadioButton* RadioButton6;  // Copy
    QRadioButton* RadioButton7;  // Move
    QLabel* Label3;              // "Split Type:"
    QTabWidget* PageControl1;    // the split types' pages
    QWidget* TabSheet1;          // By Size
    QLabel* Label4;              // "Folder Size Limit:"
    SpinEdit* SpinEdit1;         // the size limit in bytes
    QLabel* Label5;              // "(bytes)"
    QPushButton* Button7;        // the 1 MB preset
    QPushButton* Button8;        // the 10 MB preset
    QPushButton* Button9;        // the 100 MB preset
    QPushButton* Button10;       // the 1 GB preset
    QWidget* TabSheet2;          // By Amount
    QLabel* Label6;              // "How Many Files:"
    SpinEdit* SpinEdit2;         // files per folder
    QWidget* TabSheet3;          // By Date
    QGroupBox* GroupBox1;        // Date: which of the file's dates
    QRadioButton* RadioButton1;  // Created
    QRadioButton* RadioButton2;  // Modified
    QRadioButton* RadioButton3;  // Accessed
    QRadioButton* RadioButton4;  // Taken: the capture time in the file's own metadata
    QGroupBox* GroupBox2;        // Format
    QLineEdit* Edit3;            // the date folders' format
    QPushButton* Button5;        // SPLIT FOLDER

    // True from SPLIT FOLDER's start of a run (or an undo's) until its end.
    bool IsSplitting() const;
    // Enables "Undo Last Split" when the last recorded run can be undone.
    void UpdateUndoItem();

signals:
    // A run of SPLIT FOLDER has ended and the window is idle again.
    void SplitEnded();
    // An undo has ended and the window is idle again.
    void UndoEnded();
    // A preview's dry run has ended; its window, if any, comes next.
    void PreviewEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The fixed design: the menu, the panel and the status line, at their places.
    void CreateControls();
    void CreateMenu();
    // TimerChecker, running from now on, and the menu item's handler.
    void CreateUpdateCheck();
    void CreatePanel(QWidget* client);
    void PickFolder(QLineEdit* field);
    SplitJob CurrentJob() const;
    // The folder checks of SPLIT FOLDER, the same for a preview; a warning box when they fail.
    bool FoldersAccepted();
    void RunProgressed(const SplitProgress& progress);
    void RunFinished(const SplitProgress& progress, bool completed, const QString& failure);
    void PreviewFinished(const SplitProgress& progress, const QString& failure);
    // The window busy while a run or an undo lasts, and idle again after it.
    void BeginBusy();
    // `beep`: the end of a run that changed something, which the beep marks.
    void EndBusy(bool beep);
    void StartRun(const SplitJob& job);
    void UndoFinished(const UndoOutcome& outcome, const QStringList& kept, const QString& failure);
    void ShowWarning(const QString& text);
    CheckSetup UpdateCheckSetup();
    // The server's important message, in a warning box; the check's worker waits for its close.
    void ShowImportant(const QString& text);
    void CloseImportantGate();

    Desktop& desktop_;
    // SplitMode and DateFolderFormat as the panel last set them.
    SplitRequest Settings;
    // The folder last chosen in either picker; both start from it.
    QString LastFolder;
    SplitWorker* run_;
    UndoWorker* undo_;
    QByteArray undoing_;  // the id of the run being undone
    // Present while a run lasts.
    std::unique_ptr<InputBlocker> inputBlocker_;
    // The job last started, which a preview's Split runs for real.
    SplitJob previewJob_;
    // The run under way is a preview's dry run.
    bool previewing_ = false;
    // The window was asked to close during a run: it closes when the run ends.
    bool closeRequested_ = false;
    // The run under way was asked to stop.
    bool stopRequested_ = false;
    bool CheckerStarted = false;
    // Shared with the check's worker, which may outlive the window.
    std::shared_ptr<CheckState> check_;
    // How the check's worker reaches this window, closed when the window goes.
    std::shared_ptr<ImportantGate> importantGate_;
};
