#pragma once

// The one way the windows work off the interface thread: a task runs on a thread of its own and
// reports back to the thread that made its Worker by queued signals, Progress any number of times
// and Finished once, last.
//
// The threading contract of every task: it runs on its own thread from Start until it returns. It
// may touch what it captured by value and what it owns, the files, and this Worker's SendProgress;
// nothing of a window. What it returns reaches the worker's thread in Finished, after every
// Progress it sent. The Worker waits for the task's end before it is destroyed, so a task may also
// read what the Worker's owner keeps unchanged until Finished.

#include <QObject>
#include <QThread>
#include <QVariant>

#include <functional>
#include <memory>

class Worker final : public QObject {
    Q_OBJECT

public:
    explicit Worker(QObject* parent = nullptr);
    ~Worker() override;  // waits for a task that is still going

    // Starts `task` on a new thread; one task at a time. What it returns, Finished carries.
    void Start(std::function<QVariant()> task);
    // Called by the task: sends `progress` on to the worker's thread.
    void SendProgress(const QVariant& progress);

signals:
    void Progress(const QVariant& progress);
    // Once per task, after its last Progress.
    void Finished(const QVariant& outcome);

private:
    std::unique_ptr<QThread> thread_;
};
