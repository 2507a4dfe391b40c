#pragma once

// The undo of a recorded run on a Worker (desktop/worker.h), reporting like the split: queued
// progress and one end signal to the thread that started it.

#include "desktop/worker.h"
#include "history/runstore.h"
#include "history/undo.h"

#include <QObject>
#include <QString>
#include <QStringList>

struct UndoProgress {
    qint64 placements = 0;  // recorded placements of the run
    qint64 handled = 0;
    QString current;  // name of the file handled last
};

// The status bar's line for an undo under way: "Undoing: 2 of 5 placements - name".
QString UndoProgressText(const UndoProgress& progress);

// How an undo ended.
struct UndoEnd {
    UndoOutcome outcome;
    QStringList kept;
    QString failure;
};

class UndoWorker final : public QObject {
    Q_OBJECT

public:
    explicit UndoWorker(QObject* parent = nullptr);

    // Starts undoing the run of `entry` on the worker's thread; one at a time.
    //
    // The undo's thread touches its own copy of `entry`, the files and the run's journal; it
    // reports only through the worker's queued signals, and is done when Finished arrives.
    // Destroying this waits for it.
    void Start(const HistoryEntry& entry);

signals:
    void Progress(const UndoProgress& progress);
    // Once, at the end. `kept` tells each file left where it was, and why; `failure` is the
    // error's text when the undo could not be made at all.
    void Finished(const UndoOutcome& outcome, const QStringList& kept, const QString& failure);

private:
    Worker<UndoEnd, UndoProgress> worker_;
};
