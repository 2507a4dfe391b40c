// The main window's runs: a split, its preview and the undo of the last one, from the question
// before them to the line after them.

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
