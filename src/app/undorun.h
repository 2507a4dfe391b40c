#pragma once

// The undo of a recorded run on a worker thread, reporting like a split run: queued progress and
// one end signal to the thread that started it.

#include "history/runstore.h"
#include "history/undo.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

struct UndoProgress {
    qint64 placements = 0;  // recorded placements of the run
    qint64 handled = 0;
    QString current;  // name of the file handled last
};

// The status bar's line for an undo under way: "Undoing: 2 of 5 placements - name".
QString UndoProgressText(const UndoProgress& progress);

class UndoRunner final : public QObject {
    Q_OBJECT

public:
    explicit UndoRunner(QObject* parent = nullptr);
    ~UndoRunner() override;  // waits for an undo that is still going

    // Starts undoing the run of `entry` on a new worker thread; one at a time.
    void Start(const RunEntry& entry);

signals:
    void Progress(const UndoProgress& progress);
    // Once, at the end. `kept` tells each file left where it was, and why; `failure` is the
    // error's text when the undo could not be made at all.
    void Finished(const UndoOutcome& outcome, const QStringList& kept, const QString& failure);

private:
    std::unique_ptr<QThread> worker_;
};
